#include "platform/executable_path.h"

#include <windows.h>

#include "platform/utf16.h"

namespace platform {

ExecutablePathResult ExecutablePath() {
    ExecutablePathResult result;
    // A path longer than MAX_PATH comes back cut to the buffer, so ask again
    // with a larger one until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            result.error = static_cast<int>(::GetLastError());
            return result;
        }
        if (length < path.size()) {
            path.resize(length);
            result.path = Utf8FromUtf16(path);
            return result;
        }
        if (path.size() >= 32768) {
            result.error = ERROR_INSUFFICIENT_BUFFER;
            return result;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace platform
