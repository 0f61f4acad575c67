// Settings: the command line and the autostart choice in the per-user profile,
// and the logon autostart entry that matches the choice.
#include <QCoreApplication>
#include <QSettings>

#include <errno.h>

#include <filesystem>
#include <vector>

#include "boltmender_dlg.h"
#include "message_box.h"
#include "platform/autostart.h"
#include "platform/executable_path.h"
#include "platform/posix/write_probe.h"
#include "profile_raw_value.h"
#include "res/messages.h"

namespace {

const QString kCommandLineKey = QStringLiteral("Boltmender/CmdLine");
const QString kAutoStartKey = QStringLiteral("Boltmender/AutoStart");
// The entry's name stays the same whatever the executable is called.
const std::string kAutostartEntryName = "Boltmender";

QSettings OpenProfile() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

}  // namespace

void CBoltmenderDlg::LoadSettings() {
    const QSettings profile = OpenProfile();
    const QVariant stored = profile.value(kCommandLineKey, QString());
    QString commandLine = stored.toString();
    m_commandLineBytes.reset();
    // A hand-written line that the reader took apart (a list at its commas, a
    // comment from a semicolon on, quotes dropped) is shown as written. Its
    // escapes, and lines the writer wrote, are read as the reader reads them.
    if (const std::optional<QByteArray> raw = RawIniValue(
            profile.fileName(), QStringLiteral("Boltmender"), QStringLiteral("CmdLine"))) {
        const bool takenApart =
            stored.typeId() != QMetaType::QString ||
            ((raw->contains(';') || raw->contains('"')) && IniFormOf(commandLine) != *raw);
        if (!QUtf8StringView(*raw).isValidUtf8()) {
            // Shown as well as it can be, but never saved over unless edited.
            commandLine = QString::fromUtf8(*raw);
            m_commandLineBytes = *raw;
        } else if (takenApart) {
            commandLine = QString::fromUtf8(*raw);
        }
    }
    m_strLoadedCommandLine = commandLine;
    m_editCommandLine->setText(commandLine);
    // Any value that reads as a non-zero integer counts as checked.
    bool isInteger = false;
    const qlonglong autoStart = profile.value(kAutoStartKey, 0).toLongLong(&isInteger);
    m_chkAutoStart->setChecked(isInteger && autoStart != 0);
}

void CBoltmenderDlg::SaveSettings() {
    QSettings profile = OpenProfile();
    const bool keepStoredBytes =
        m_commandLineBytes && m_editCommandLine->text() == m_strLoadedCommandLine;
    if (!keepStoredBytes) profile.setValue(kCommandLineKey, m_editCommandLine->text());
    const bool checked = m_chkAutoStart->isChecked();
    profile.setValue(kAutoStartKey, checked ? 1 : 0);
    profile.sync();
    // The writer stores every entry anew, as text: bytes that were not text
    // would come back changed.
    const bool storedBytesKept =
        !keepStoredBytes || RestoreRawIniValue(profile.fileName(), QStringLiteral("Boltmender"),
                                               QStringLiteral("CmdLine"), *m_commandLineBytes);
    std::vector<std::string> failures;
    // The writer reports a failed write as an access error and gives no cause;
    // the folder and file in its way tell it. Some obstacles it does not even
    // report. A format error is one of reading: a damaged profile, now replaced.
    const std::filesystem::path file = profile.fileName().toStdString();
    const int obstacle = platform::FileReplaceError(file);
    if (obstacle != 0 || profile.status() == QSettings::AccessError || !storedBytesKept) {
        failures.push_back(ProfileNotWrittenText(file.string(), obstacle != 0 ? obstacle : EIO));
    }
    if (std::optional<std::string> failure =
            SaveAutostartEntry(checked, platform::ExecutablePath().path))
        failures.push_back(*failure);
    if (!failures.empty()) ReportSaveFailure(failures);
}

std::optional<std::string> CBoltmenderDlg::SaveAutostartEntry(bool checked,
                                                              const std::string& executablePath) {
    // An entry without a program to start would start nothing at logon, unseen.
    if (checked && executablePath.empty()) return ComposeMessage(MessageId::ExecutableNotFound);
    const platform::AutostartResult result =
        checked ? platform::WriteAutostartEntry(kAutostartEntryName, executablePath)
                : platform::DeleteAutostartEntry(kAutostartEntryName);
    if (result) return std::nullopt;
    return AutostartNotSavedText(checked, result.path.string(), result.error);
}

void CBoltmenderDlg::ReportSaveFailure(const std::vector<std::string>& failures) {
    std::string text;
    for (const std::string& failure : failures) text += (text.empty() ? "" : "\r\n") + failure;
    LogError(text);
    AppMessageBox(isVisible() ? this : nullptr, QString::fromStdString(text), MessageIcon::Warning,
                  MessageButtons::Ok);
}
