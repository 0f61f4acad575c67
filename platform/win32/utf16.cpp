#include "platform/utf16.h"

#include <windows.h>

#include <climits>

namespace platform {

namespace {

// The API counts in int; no command line, path or log entry of ours comes
// near that, so a longer text is cut rather than converted in pieces.
int CheckedLength(std::size_t length) {
    return length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

std::wstring WideFrom(UINT codePage, std::string_view text) {
    if (text.empty()) return {};
    const int length = CheckedLength(text.size());
    const int units = ::MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), units);
    return wide;
}

std::string NarrowFrom(UINT codePage, std::wstring_view text) {
    if (text.empty()) return {};
    const int length = CheckedLength(text.size());
    const int bytes =
        ::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

}  // namespace

std::wstring Utf16FromUtf8(std::string_view text) { return WideFrom(CP_UTF8, text); }

std::string Utf8FromUtf16(std::wstring_view text) { return NarrowFrom(CP_UTF8, text); }

std::string AnsiFromUtf8(std::string_view text) { return NarrowFrom(CP_ACP, Utf16FromUtf8(text)); }

}  // namespace platform
