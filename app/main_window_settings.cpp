// Settings: the command line and the autostart choice in the per-user profile,
// and the logon autostart entry that matches the choice.
#include <filesystem>

#include "main_window_logic.h"
#include "platform/autostart.h"
#include "platform/executable_path.h"
#include "res/messages.h"

namespace {

// The entry's name stays the same whatever the executable is called.
const std::string kAutostartEntryName = "Boltmender";

// Where "-auto" starts as stored: the profile keeps it where the logon entry
// cannot (Windows); the entry itself says it where it can. Empty when neither does.
std::string StoredAutoStartFolder(const platform::ProfileSettings& stored) {
    if (!stored.autoStartFolder.empty()) return stored.autoStartFolder;
    return platform::AutostartWorkingFolder(kAutostartEntryName);
}

// What is kept of the stored settings: where autostart stands. The command
// line is the field's, and a long one kept twice would cost its bytes again.
platform::ProfileSettings WithoutCommandLine(const platform::ProfileSettings& settings) {
    return {{}, settings.autoStart, settings.autoStartFolder};
}

}  // namespace

void MainWindowLogic::LoadSettings() {
    const platform::Result<platform::ProfileSettings> loaded = m_profile->Load();
    const platform::ProfileSettings settings = loaded.ValueOr({});
    m_view.SetCommandLineText(settings.commandLine);
    m_view.SetAutoStartChecked(settings.autoStart);
    if (loaded) {
        m_storedSettings = WithoutCommandLine(*loaded);
    } else {
        // Shown empty, but kept for the user to mend: a close saves nothing over it.
        LogError(ProfileNotReadText(loaded.Failure()));
    }
    // Shown empty, but not gone: the log says which value and why.
    for (const platform::UnreadProfileValue& value : m_profile->UnreadValues()) {
        LogError(UnreadProfileValueText(value));
    }
}

void MainWindowLogic::SaveSettings(SettingsSave save) {
    const bool onClose = save == SettingsSave::OnClose;
    // Nobody has seen what it holds: a close replaces neither it nor the
    // logon entry that goes with it.
    if (onClose && !m_storedSettings) return;
    const bool checked = m_view.IsAutoStartChecked();
    // Closing a copy opened elsewhere must not move where the next logon logs.
    std::string folder = onClose && checked && m_storedSettings->autoStart
                             ? StoredAutoStartFolder(*m_storedSettings)
                             : std::string();
    if (folder.empty()) folder = m_logFile.Folder();
    const platform::ProfileSettings settings{m_view.CommandLineText(), checked, folder};
    std::vector<std::string> failures;
    if (const std::optional<platform::Failure> failure = m_profile->Save(settings)) {
        failures.push_back(ProfileNotWrittenText(*failure));
    } else {
        m_storedSettings = WithoutCommandLine(settings);
    }
    if (const std::optional<platform::Failure> failure =
            SaveAutostartEntry(checked, platform::ExecutablePath(), folder))
        failures.push_back(AutostartNotSavedText(*failure));
    if (!failures.empty()) ReportSaveFailure(failures);
}

std::optional<platform::Failure> MainWindowLogic::SaveAutostartEntry(
    bool checked, const platform::Result<std::string>& executablePath, const std::string& folder) {
    if (!checked) return platform::DeleteAutostartEntry(kAutostartEntryName);
    // An entry without a program to start would start nothing at logon, unseen.
    if (!executablePath) return executablePath.Failure();
    return platform::WriteAutostartEntry(kAutostartEntryName, *executablePath, folder);
}

std::string MainWindowLogic::EnterAutoStartFolder() {
    if (!HasAutoSwitch()) return kLogFileName;
    // Where the logon entry starts us already, entering it changes nothing.
    const std::string folder = StoredAutoStartFolder(m_profile->Load().ValueOr({}));
    if (folder.empty()) return kLogFileName;
    const std::filesystem::path path(reinterpret_cast<const char8_t*>(folder.c_str()));
    std::error_code error;
    std::filesystem::current_path(path, error);
    if (!error) return kLogFileName;
    // Opened there all the same, so that the failure names the folder that is gone.
    const std::u8string name = (path / kLogFileName).u8string();
    return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

void MainWindowLogic::ReportSaveFailure(const std::vector<std::string>& failures) {
    std::string text;
    for (const std::string& failure : failures) text += (text.empty() ? "" : "\r\n") + failure;
    LogError(text);
    ShowMessageBox(text, MessageIcon::Warning, MessageButtons::Ok);
}
