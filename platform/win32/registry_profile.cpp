#include "platform/win32/registry_profile.h"

#include <windows.h>

#include <utility>

#include "platform/win32/registry_key.h"
#include "platform/win32/utf16.h"

namespace platform {

namespace {

const std::wstring kCommandLineValue = L"CmdLine";
const std::wstring kAutoStartValue = L"AutoStart";
const std::wstring kAutoStartFolderValue = L"AutoStartFolder";

}  // namespace

RegistryProfile::RegistryProfile(std::string applicationName)
    : m_applicationName(std::move(applicationName)) {}

std::wstring RegistryProfile::SubKey() const {
    return L"Software\\Fenwyk\\" + Utf16FromUtf8(m_applicationName) + L"\\Boltmender";
}

std::string RegistryProfile::Location() const {
    return "HKEY_CURRENT_USER\\" + Utf8FromUtf16(SubKey());
}

ProfileSettings RegistryProfile::Load() {
    ProfileSettings settings;
    int error = 0;
    const RegistryKey key = RegistryKey::OpenCurrentUser(SubKey(), false, error);
    if (!key.IsOpen()) return settings;
    settings.commandLine = key.ReadString(kCommandLineValue).value_or(std::string());
    settings.autoStart = key.ReadDword(kAutoStartValue).value_or(0) != 0;
    settings.autoStartFolder = key.ReadString(kAutoStartFolderValue).value_or(std::string());
    return settings;
}

ProfileSaveResult RegistryProfile::Save(const ProfileSettings& settings) {
    ProfileSaveResult result;
    int error = 0;
    const RegistryKey key = RegistryKey::OpenCurrentUser(SubKey(), true, error);
    if (key.IsOpen()) error = key.WriteString(kCommandLineValue, settings.commandLine);
    if (error == ERROR_SUCCESS) error = key.WriteDword(kAutoStartValue, settings.autoStart ? 1 : 0);
    // Only beside a checked choice: nothing else starts us with "-auto".
    if (error == ERROR_SUCCESS) {
        error = settings.autoStart && !settings.autoStartFolder.empty()
                    ? key.WriteString(kAutoStartFolderValue, settings.autoStartFolder)
                    : key.DeleteValue(kAutoStartFolderValue);
    }
    if (error != ERROR_SUCCESS) {
        result.error = error;
        result.location = Location();
    }
    return result;
}

}  // namespace platform
