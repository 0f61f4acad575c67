/*
 * Reads and replaces single values of an INI file as raw bytes, without the decoding QSettings
 * applies. Both directions walk the lines, track the current section and compare keys as written.
 * The escaped form of a new value is had by letting QSettings write it to a scratch file and
 * reading it back.
 */
#include "profile_raw_value.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

QByteArray Trimmed(QByteArray bytes) {
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && (bytes[begin] == ' ' || bytes[begin] == '\t')) ++begin;
    while (end > begin && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t')) --end;
    return bytes.mid(begin, end - begin);
}

}  // namespace

// Gives nullopt both for a file that does not open and for a key that is not found; a key with
// nothing after its "=" gives an empty array instead.
std::optional<QByteArray> RawIniValue(const QString& fileName, const QString& section,
                                      const QString& key) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray content = file.readAll();
    // The reader ends a line at a CR as at an LF.
    content.replace('\r', '\n');
    const QByteArray header = '[' + section.toUtf8() + ']';
    std::optional<QByteArray> value;
    bool inSection = false;
    for (const QByteArray& line : content.split('\n')) {
        const QByteArray trimmed = Trimmed(line);
        if (trimmed.startsWith('[')) {
            inSection = trimmed == header;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSection || equals < 0 || Trimmed(line.left(equals)) != key.toUtf8()) continue;
        // No early return, so the last of several equal keys wins. Only the first "=" separates:
        // "k = a=b" gives "a=b".
        value = Trimmed(line.mid(equals + 1));
    }
    return value;
}

QByteArray IniFormOf(const QString& value) {
    const QTemporaryDir folder;
    if (!folder.isValid()) return {};
    const QString fileName = folder.filePath(QStringLiteral("form.ini"));
    {
        // Lives in its own block because its destructor writes the file, which must be on disk
        // before it is read below.
        QSettings form(fileName, QSettings::IniFormat);
        form.setValue(QStringLiteral("Form/Value"), value);
    }
    return RawIniValue(fileName, QStringLiteral("Form"), QStringLiteral("Value"))
        .value_or(QByteArray());
}

bool RestoreRawIniValue(const QString& fileName, const QString& section, const QString& key,
                        const QByteArray& raw) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    const QByteArray header = '[' + section.toUtf8() + ']';
    bool inSection = false;
    bool restored = false;
    for (QByteArray& line : lines) {
        const QByteArray trimmed = Trimmed(line);
        if (trimmed.startsWith('[')) {
            inSection = trimmed == header;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSection || equals < 0 || Trimmed(line.left(equals)) != key.toUtf8()) continue;
        // Rebuilds the whole line, so blanks around the key go; `raw` must already be in the
        // file's escaped form.
        line = key.toUtf8() + '=' + raw;
        restored = true;
    }
    if (!restored) return false;
    // Writes to a temporary file that takes the old one's place only on commit, so a failed write
    // leaves the settings as they were.
    QSaveFile replacement(fileName);
    if (!replacement.open(QIODevice::WriteOnly)) return false;
    replacement.write(lines.join('\n'));
    return replacement.commit();
}
