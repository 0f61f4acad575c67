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

std::optional<Failure> Outcome(Operation attempted, int error) {
    if (error == ERROR_SUCCESS) return std::nullopt;
    return Failure{attempted, error, Utf8FromUtf16(kRunKeyPath)};
}

}  // namespace

// The Run value has no working folder: the profile keeps it.
std::optional<Failure> WriteAutostartEntry(const std::string& name,
                                           const std::string& executablePath, const std::string&) {
    int error = 0;
    // Created when missing, as a fresh profile may lack it.
    const RegistryKey run = RegistryKey::OpenCurrentUser(kRunKey, true, error);
    if (!run.IsOpen()) return Outcome(Operation::WriteAutostart, error);
    // Quoted, or a path with blanks would be read as a shorter program's.
    return Outcome(Operation::WriteAutostart,
                   run.WriteString(Utf16FromUtf8(name), "\"" + executablePath + "\" -auto"));
}

std::string AutostartWorkingFolder(const std::string&) { return {}; }

std::optional<Failure> DeleteAutostartEntry(const std::string& name) {
    int error = 0;
    const RegistryKey run = RegistryKey::OpenCurrentUser(kRunKey, false, error);
    // No key, no value: nothing starts us.
    if (!run.IsOpen())
        return Outcome(Operation::DeleteAutostart,
                       error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error);
    return Outcome(Operation::DeleteAutostart, run.DeleteValue(Utf16FromUtf8(name)));
}

}  // namespace platform
