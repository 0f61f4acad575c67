// Settings: the command line and the autostart choice in the per-user profile,
// and the logon autostart entry that matches the choice.
#include "main_window_logic.h"
#include "platform/autostart.h"
#include "platform/executable_path.h"
#include "res/messages.h"

namespace {

// The entry's name stays the same whatever the executable is called.
const std::string kAutostartEntryName = "Boltmender";

}  // namespace

void MainWindowLogic::LoadSettings() {
    const platform::ProfileSettings settings = m_profile->Load();
    SetCommandLineText(settings.commandLine);
    SetAutoStartChecked(settings.autoStart);
    // Shown empty, but not gone: the log says which value and why.
    for (const platform::UnreadProfileValue& value : m_profile->UnreadValues()) {
        LogError(UnreadProfileValueText(value));
    }
}

void MainWindowLogic::SaveSettings() {
    const bool checked = IsAutoStartChecked();
    std::vector<std::string> failures;
    if (const platform::ProfileSaveResult saved = m_profile->Save({CommandLineText(), checked});
        !saved) {
        failures.push_back(ProfileNotWrittenText(saved.location, saved.error));
    }
    if (std::optional<std::string> failure =
            SaveAutostartEntry(checked, platform::ExecutablePath().path))
        failures.push_back(*failure);
    if (!failures.empty()) ReportSaveFailure(failures);
}

std::optional<std::string> MainWindowLogic::SaveAutostartEntry(bool checked,
                                                               const std::string& executablePath) {
    // An entry without a program to start would start nothing at logon, unseen.
    if (checked && executablePath.empty()) return ComposeMessage(MessageId::ExecutableNotFound);
    const platform::AutostartResult result =
        checked ? platform::WriteAutostartEntry(kAutostartEntryName, executablePath)
                : platform::DeleteAutostartEntry(kAutostartEntryName);
    if (result) return std::nullopt;
    return AutostartNotSavedText(checked, result.path.string(), result.error);
}

void MainWindowLogic::ReportSaveFailure(const std::vector<std::string>& failures) {
    std::string text;
    for (const std::string& failure : failures) text += (text.empty() ? "" : "\r\n") + failure;
    LogError(text);
    ShowMessageBox(text, MessageIcon::Warning, MessageButtons::Ok);
}
