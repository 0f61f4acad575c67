// Settings: the command line and the autostart choice in the per-user profile,
// and the logon autostart entry that matches the choice.
#include <QCoreApplication>
#include <QSettings>

#include "boltmender_dlg.h"
#include "platform/autostart_entry.h"
#include "platform/executable_path.h"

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
    m_editCommandLine->setText(profile.value(kCommandLineKey, QString()).toString());
    // Any value that reads as a non-zero integer counts as checked.
    bool isInteger = false;
    const qlonglong autoStart = profile.value(kAutoStartKey, 0).toLongLong(&isInteger);
    m_chkAutoStart->setChecked(isInteger && autoStart != 0);
}

void CBoltmenderDlg::SaveSettings() {
    // Failures to write are not reported: the save still counts as done.
    QSettings profile = OpenProfile();
    profile.setValue(kCommandLineKey, m_editCommandLine->text());
    const bool checked = m_chkAutoStart->isChecked();
    profile.setValue(kAutoStartKey, checked ? 1 : 0);
    profile.sync();
    if (checked) {
        const std::string executable = platform::ExecutablePath().path;
        if (!executable.empty()) platform::WriteAutostartEntry(kAutostartEntryName, executable);
    } else {
        platform::DeleteAutostartEntry(kAutostartEntryName);
    }
}
