// The logon registration on Windows: a value under the user's Run key.
#include <windows.h>

#include "platform/autostart.h"
#include "platform/utf16.h"
#include "platform/win32/registry_key.h"

namespace platform {

namespace {

const std::wstring kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The key as the report names it.
const std::wstring kRunKeyPath = L"HKEY_CURRENT_USER\\" + kRunKey;

AutostartResult Result(int error) {
    AutostartResult result;
    if (error != ERROR_SUCCESS) {
        result.error = error;
        result.path = kRunKeyPath;
    }
    return result;
}

}  // namespace

// The Run value has no working folder: the profile keeps it.
AutostartResult WriteAutostartEntry(const std::string& name, const std::string& executablePath,
                                    const std::string&) {
    int error = 0;
    // Created when missing, as a fresh profile may lack it.
    const RegistryKey run = RegistryKey::OpenCurrentUser(kRunKey, true, error);
    if (!run.IsOpen()) return Result(error);
    // Quoted, or a path with blanks would be read as a shorter program's.
    return Result(run.WriteString(Utf16FromUtf8(name), "\"" + executablePath + "\" -auto"));
}

std::string AutostartWorkingFolder(const std::string&) { return {}; }

AutostartResult DeleteAutostartEntry(const std::string& name) {
    int error = 0;
    const RegistryKey run = RegistryKey::OpenCurrentUser(kRunKey, false, error);
    // No key, no value: nothing starts us.
    if (!run.IsOpen()) return Result(error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error);
    return Result(run.DeleteValue(Utf16FromUtf8(name)));
}

}  // namespace platform
