// The text of a profile entry as it stands in the file, for values the
// profile's reader would take apart: commas make a list of it, a semicolon
// starts a comment, quotes are dropped.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The bytes after "key=" on the last line for the key in [section], blanks
// at either end removed; nothing when the file has no such line.
std::optional<QByteArray> RawIniValue(const QString& fileName, const QString& section,
                                      const QString& key);

// The bytes the profile's writer stores for the text.
QByteArray IniFormOf(const QString& value);

// Puts the bytes back as the key's value in a file the profile's writer has
// just written, for a value the writer cannot store unchanged. False when the
// file could not be rewritten or holds no such line.
bool RestoreRawIniValue(const QString& fileName, const QString& section, const QString& key,
                        const QByteArray& raw);
