#include "platform/executable_path.h"

#include <windows.h>

#include "platform/utf16.h"

namespace platform {

Result<std::string> ExecutablePath() {
    // A path longer than MAX_PATH comes back cut to the buffer, so ask again
    // with a larger one until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return Failure{Operation::FindOwnProgram, static_cast<int>(::GetLastError())};
        }
        if (length < path.size()) {
            path.resize(length);
            return Utf8FromUtf16(path);
        }
        if (path.size() >= 32768)
            return Failure{Operation::FindOwnProgram, ERROR_INSUFFICIENT_BUFFER};
        path.resize(path.size() * 2);
    }
}

}  // namespace platform
