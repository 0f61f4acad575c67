#include "platform/win32/registry_profile.h"

#include <windows.h>

#include <utility>

#include "platform/command_line.h"
#include "platform/utf16.h"
#include "platform/win32/registry_key.h"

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

Result<ProfileSettings> RegistryProfile::Load() {
    ProfileSettings settings;
    m_unread.clear();
    m_keptCommandLine.reset();
    m_keptAutoStart.reset();
    const Result<RegistryKey> opened =
        RegistryKey::OpenCurrentUser(SubKey(), RegistryKey::Access::Read, Operation::ReadProfile);
    if (!opened) {
        // Nothing saved yet.
        if (opened.Failure().code == ERROR_FILE_NOT_FOUND) return settings;
        return opened.Failure();
    }
    const RegistryKey& key = *opened;
    if (const std::optional<std::uint32_t> type = key.ValueType(kCommandLineValue)) {
        std::optional<std::string> text = key.ReadString(kCommandLineValue);
        if (text && CommandLineLength(*text) > CommandLineLimit()) {
            // No program could be given it; held in the field it would only
            // cost the window its memory. Kept while the field stays empty.
            text.reset();
            m_keptCommandLine = std::string();
            m_unread.push_back(
                {"CmdLine", RegistryTypeName(*type), Location(), CommandLineLimit()});
        } else {
            settings.commandLine = text.value_or(std::string());
            // Saved back as it was shown, the expanded line would lose its variables.
            if (*type != REG_SZ) m_keptCommandLine = settings.commandLine;
            if (!text) m_unread.push_back({"CmdLine", RegistryTypeName(*type), Location()});
        }
    }
    if (const std::optional<std::uint32_t> type = key.ValueType(kAutoStartValue)) {
        const std::optional<std::uint32_t> value = key.ReadDword(kAutoStartValue);
        settings.autoStart = value.value_or(0) != 0;
        if (!value) {
            m_keptAutoStart = false;
            m_unread.push_back({"AutoStart", RegistryTypeName(*type), Location()});
        }
    }
    // One of another type reads as none: "-auto" starts as before the value existed.
    settings.autoStartFolder = key.ReadString(kAutoStartFolderValue).value_or(std::string());
    return settings;
}

std::optional<Failure> RegistryProfile::Save(const ProfileSettings& settings) {
    const Result<RegistryKey> key = RegistryKey::OpenCurrentUser(
        SubKey(), RegistryKey::Access::Create, Operation::WriteProfile);
    if (!key) return key.Failure();
    if (m_keptCommandLine != settings.commandLine) {
        if (std::optional<Failure> failed =
                key->WriteString(kCommandLineValue, settings.commandLine))
            return failed;
        m_keptCommandLine.reset();
    }
    if (m_keptAutoStart != settings.autoStart) {
        if (std::optional<Failure> failed =
                key->WriteDword(kAutoStartValue, settings.autoStart ? 1 : 0))
            return failed;
        m_keptAutoStart.reset();
    }
    // Only beside a checked choice: nothing else starts us with "-auto".
    return settings.autoStart && !settings.autoStartFolder.empty()
               ? key->WriteString(kAutoStartFolderValue, settings.autoStartFolder)
               : key->DeleteValue(kAutoStartFolderValue);
}

std::unique_ptr<UserProfile> MakeUserProfile(const std::string& applicationName) {
    return std::make_unique<RegistryProfile>(applicationName);
}

}  // namespace platform
