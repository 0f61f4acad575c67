/*
 * Reads and rewrites single entries of an INI file as bytes, without going through QSettings'
 * parsing. RawIniValue and RestoreRawIniValue both find their lines with KeyLines, so they agree
 * on which lines belong to a key. IniFormOf learns the stored form of a text by letting QSettings
 * write it to a temporary file and reading it back with RawIniValue.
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

// The places in `lines` of the lines that set `key` in `section`, in order; the
// reader takes the last one's value.
QList<qsizetype> KeyLines(const QList<QByteArray>& lines, const QString& section,
                          const QString& key) {
    const QByteArray header = '[' + section.toUtf8() + ']';
    QList<qsizetype> found;
    bool inSection = false;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QByteArray& line = lines[index];
        const QByteArray trimmed = Trimmed(line);
        if (trimmed.startsWith('[')) {
            // Every header line switches the state, so a section that appears twice in the file is
            // searched in both places. The comparison is exact, including case.
            inSection = trimmed == header;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inSection && equals >= 0 && Trimmed(line.left(equals)) == key.toUtf8()) {
            found.append(index);
        }
    }
    return found;
}

}  // namespace

std::optional<QByteArray> RawIniValue(const QString& fileName, const QString& section,
                                      const QString& key) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray content = file.readAll();
    // The reader ends a line at a CR as at an LF.
    content.replace('\r', '\n');
    const QList<QByteArray> lines = content.split('\n');
    const QList<qsizetype> found = KeyLines(lines, section, key);
    if (found.isEmpty()) return std::nullopt;
    const QByteArray& line = lines[found.last()];
    // Only the first equals sign separates: "Key=a=b" gives "a=b", and "Key=" gives an empty
    // value, which differs from no value at all.
    return Trimmed(line.mid(line.indexOf('=') + 1));
}

QByteArray IniFormOf(const QString& value) {
    const QTemporaryDir folder;
    if (!folder.isValid()) return {};
    const QString fileName = folder.filePath(QStringLiteral("form.ini"));
    {
        // The inner scope matters: QSettings writes its pending changes when destroyed, so the
        // file is complete before it is read below.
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
    const QList<qsizetype> found = KeyLines(lines, section, key);
    if (found.isEmpty()) return false;
    // Every duplicate gets the value, so the result does not depend on which of them a reader
    // picks.
    for (const qsizetype index : found) lines[index] = key.toUtf8() + '=' + raw;
    QSaveFile replacement(fileName);
    if (!replacement.open(QIODevice::WriteOnly)) return false;
    replacement.write(lines.join('\n'));
    // QSaveFile collects the new content in a temporary file and replaces the original only here,
    // so a failed write leaves the old profile intact.
    return replacement.commit();
}
