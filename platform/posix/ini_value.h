// A value in the profile's INI file, in the form Qt's QSettings reads and
// writes it, so that a file either of us wrote reads the same to both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

bool IsUtf8(std::string_view text);

// The part of a line before a comment: a ';' outside quotes starts one; a
// backslash keeps the next byte from counting as either.
std::string_view IniLineContent(std::string_view line);

// Where the first '=' outside quotes is in a line's content, if it has one.
std::optional<std::size_t> IniEqualsSign(std::string_view content);

// The bytes stored for a UTF-8 text (bytes that are not UTF-8 are stored as
// U+FFFD): control characters, quotes and backslashes escaped, the whole put in
// quotes when it holds ',' ';' '=' or starts or ends with a blank; a leading
// '@' doubled, as it marks a typed value, and a text with NUL marked as text
// ("@String(...)").
std::string IniFormOfText(std::string_view text);

// What a stored value (the bytes after '=', comment removed) reads as.
struct IniReading {
    // A list (commas outside quotes), a byte array ("@ByteArray(...)"), or one
    // of the other typed values ("@Invalid()", "@Rect(1 2 3 4)", "@Variant(...)").
    enum class Kind { Text, ByteArray, List, Other };
    Kind kind = Kind::Text;
    std::string text;  // UTF-8, for Text and ByteArray
};
IniReading ReadIniValue(std::string_view stored);

// A stored value without escapes, quotes, commas or a type's mark, less its
// blanks at either end: it reads as these bytes where they are UTF-8, and
// otherwise as text no shorter. None for any other value.
std::optional<std::string_view> IniPlainValue(std::string_view stored);

// A stored value read as an integer, as QSettings' readers read one: blanks around
// it, a sign, decimal digits, within 64 bits. Nothing when it is not one.
std::optional<std::int64_t> IniInteger(const IniReading& reading);

}  // namespace platform
