#include "platform/system_error.h"

#include <windows.h>

#include <memory>

#include "platform/utf16.h"

namespace platform {

namespace {

struct LocalFreer {
    void operator()(wchar_t* text) const { ::LocalFree(text); }
};

}  // namespace

std::string SystemErrorDescription(int error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreer> owned(buffer);
    if (length == 0 || buffer == nullptr) return {};
    // The system's texts end in a full stop and CR LF; the sentences that take
    // a description add both where they end, as they do for POSIX's bare ones.
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    if (text.ends_with(L'.')) text.remove_suffix(1);
    return Utf8FromUtf16(text);
}

}  // namespace platform
