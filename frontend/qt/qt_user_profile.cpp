#include "qt_user_profile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include <errno.h>

#include <filesystem>

#include "platform/posix/user_home.h"
#include "platform/posix/write_probe.h"
#include "profile_raw_value.h"

namespace {

const QString kSection = QStringLiteral("Boltmender");
const QString kCommandLineEntry = QStringLiteral("CmdLine");
const QString kCommandLineKey = QStringLiteral("Boltmender/CmdLine");
const QString kAutoStartKey = QStringLiteral("Boltmender/AutoStart");

// The file in the folder the autostart entry goes to, by the same lookup (Qt's
// own would take "/" for the home when HOME is unset). Relative when no home
// folder is known: then there is no profile to read, and none can be written.
std::filesystem::path ProfileFile() {
    return platform::UserConfigHome() / QCoreApplication::organizationName().toStdString() /
           (QCoreApplication::applicationName().toStdString() + ".conf");
}

QSettings OpenProfile() {
    return QSettings(QFile::decodeName(ProfileFile().c_str()), QSettings::IniFormat);
}

}  // namespace

platform::ProfileSettings QtUserProfile::Load() {
    m_commandLineBytes.reset();
    m_strLoadedCommandLine.clear();
    if (!ProfileFile().is_absolute()) return {};
    const QSettings profile = OpenProfile();
    const QVariant stored = profile.value(kCommandLineKey, QString());
    QString commandLine = stored.toString();
    // A hand-written line that the reader took apart (a list at its commas, a
    // comment from a semicolon on, quotes dropped) is shown as written. Its
    // escapes, and lines the writer wrote, are read as the reader reads them.
    if (const std::optional<QByteArray> raw =
            RawIniValue(profile.fileName(), kSection, kCommandLineEntry)) {
        const bool takenApart =
            stored.typeId() != QMetaType::QString ||
            ((raw->contains(';') || raw->contains('"')) && IniFormOf(commandLine) != *raw);
        if (!QUtf8StringView(*raw).isValidUtf8()) {
            // Bytes that are not text pass on to the program as they are, and
            // are never saved over unless the line is edited.
            m_commandLineBytes = *raw;
        } else if (takenApart) {
            commandLine = QString::fromUtf8(*raw);
        }
    }
    m_strLoadedCommandLine =
        m_commandLineBytes ? m_commandLineBytes->toStdString() : commandLine.toStdString();
    // Any value that reads as a non-zero integer counts as checked.
    bool isInteger = false;
    const qlonglong autoStart = profile.value(kAutoStartKey, 0).toLongLong(&isInteger);
    return {m_strLoadedCommandLine, isInteger && autoStart != 0};
}

platform::ProfileSaveResult QtUserProfile::Save(const platform::ProfileSettings& settings) {
    if (!ProfileFile().is_absolute()) return {ENOENT, ProfileFile().string()};
    QSettings profile = OpenProfile();
    const bool keepStoredBytes =
        m_commandLineBytes && settings.commandLine == m_strLoadedCommandLine;
    if (!keepStoredBytes) {
        profile.setValue(kCommandLineKey, QString::fromStdString(settings.commandLine));
    }
    profile.setValue(kAutoStartKey, settings.autoStart ? 1 : 0);
    profile.sync();
    // The writer stores every entry anew, as text: bytes that were not text
    // would come back changed.
    const bool storedBytesKept =
        !keepStoredBytes ||
        RestoreRawIniValue(profile.fileName(), kSection, kCommandLineEntry, *m_commandLineBytes);
    // The writer reports a failed write as an access error and gives no cause;
    // the folder and file in its way tell it. Some obstacles it does not even
    // report. A format error is one of reading: a damaged profile, now replaced.
    const std::filesystem::path file = profile.fileName().toStdString();
    const int obstacle = platform::FileReplaceError(file);
    if (obstacle != 0 || profile.status() == QSettings::AccessError || !storedBytesKept) {
        return {obstacle != 0 ? obstacle : EIO, file.string()};
    }
    return {0, file.string()};
}
