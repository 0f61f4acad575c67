// The logon registration on Windows: a value under the user's Run key.
#include <windows.h>

#include "platform/autostart.h"
#include "platform/utf16.h"
#include "platform/win32/registry_key.h"

namespace platform {

namespace {

const std::wstring kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace

// The Run value has no working folder: the profile keeps it.
std::optional<Failure> WriteAutostartEntry(const std::string& name,
                                           const std::string& executablePath, const std::string&) {
    // Created when missing, as a fresh profile may lack it.
    const Result<RegistryKey> run = RegistryKey::OpenCurrentUser(
        kRunKey, RegistryKey::Access::Create, Operation::WriteAutostart);
    if (!run) return run.Failure();
    // Quoted, or a path with blanks would be read as a shorter program's.
    return run->WriteString(Utf16FromUtf8(name), "\"" + executablePath + "\" -auto");
}

std::string AutostartWorkingFolder(const std::string&) { return {}; }

std::optional<Failure> DeleteAutostartEntry(const std::string& name) {
    const Result<RegistryKey> run = RegistryKey::OpenCurrentUser(
        kRunKey, RegistryKey::Access::Change, Operation::DeleteAutostart);
    // No key, no value: nothing starts us.
    if (!run) {
        if (run.Failure().code == ERROR_FILE_NOT_FOUND) return std::nullopt;
        return run.Failure();
    }
    return run->DeleteValue(Utf16FromUtf8(name));
}

}  // namespace platform
