#include "platform/posix/ini_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "platform/posix/byte_scanner.h"
#include "platform/utf8_sequence.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// What ends a plain run of a stored value: an escape, a quote, a list's comma.
constexpr std::string_view kValueMarks = "\\\",";

bool IsHexDigit(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code point at `at`, moving past it: U+FFFD for what is not UTF-8.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const Utf8Sequence sequence = ReadUtf8Sequence(text, at, Surrogates::Refused);
    at += sequence.length;
    return sequence.complete ? sequence.code : kReplacement;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t code = NextCodePoint(utf8, at);
        if (code >= 0x10000) {
            out += char16_t(0xD800 + ((code - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += char16_t(code);
        }
    }
}

// Escapes can make any UTF-16 unit; one half of a pair alone becomes '?', as
// Qt's conversion to UTF-8 makes it.
std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[at + 1] - 0xDC00));
            ++at;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out += '?';
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

bool StartsWith(std::u16string_view text, std::string_view ascii) {
    if (text.size() < ascii.size()) return false;
    for (std::size_t index = 0; index < ascii.size(); ++index) {
        if (text[index] != char16_t(ascii[index])) return false;
    }
    return true;
}

// How many blank-separated arguments "@Name(...)" holds.
std::size_t ArgumentCount(std::u16string_view text) {
    std::size_t count = 1;
    for (const char16_t unit : text.substr(text.find(u'('))) count += unit == u' ';
    return count;
}

IniReading Classified(std::u16string text) {
    if (text.empty() || text.front() != u'@') return {IniReading::Kind::Text, Utf8FromUtf16(text)};
    if (text.back() == u')') {
        if (StartsWith(text, "@ByteArray(")) {
            return {IniReading::Kind::ByteArray,
                    Utf8FromUtf16(std::u16string_view(text).substr(11, text.size() - 12))};
        }
        if (StartsWith(text, "@String(")) {
            return {IniReading::Kind::Text,
                    Utf8FromUtf16(std::u16string_view(text).substr(8, text.size() - 9))};
        }
        const bool other = StartsWith(text, "@Variant(") || StartsWith(text, "@DateTime(") ||
                           (StartsWith(text, "@Rect(") && ArgumentCount(text) == 4) ||
                           (StartsWith(text, "@Size(") && ArgumentCount(text) == 2) ||
                           (StartsWith(text, "@Point(") && ArgumentCount(text) == 2) ||
                           text == u"@Invalid()";
        if (other) return {IniReading::Kind::Other, {}};
    }
    if (StartsWith(text, "@@")) text.erase(0, 1);
    return {IniReading::Kind::Text, Utf8FromUtf16(text)};
}

void ChopBlanks(std::u16string& text, std::size_t keep) {
    while (text.size() > keep && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
}

// The stored form of a text whose marks, if any, are in place.
std::string EscapedForm(std::string_view text) {
    std::string form;
    form.reserve(text.size() + 2);
    bool needsQuotes = false;
    // After a numeric escape a digit would read as part of it.
    bool escapeDigits = false;
    const auto hex = [](char32_t code) {
        std::array<char, 8> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                       static_cast<unsigned>(code), 16)
                             .ptr;
        return "\\x" + std::string(digits.data(), end);
    };
    for (std::size_t at = 0; at < text.size();) {
        const char32_t code = NextCodePoint(text, at);
        if (code == ';' || code == ',' || code == '=') needsQuotes = true;
        if (escapeDigits && IsHexDigit(code)) {
            form += hex(code);
            continue;
        }
        escapeDigits = false;
        switch (code) {
            case U'\0':
                form += "\\0";
                escapeDigits = true;
                break;
            case U'\a':
                form += "\\a";
                break;
            case U'\b':
                form += "\\b";
                break;
            case U'\f':
                form += "\\f";
                break;
            case U'\n':
                form += "\\n";
                break;
            case U'\r':
                form += "\\r";
                break;
            case U'\t':
                form += "\\t";
                break;
            case U'\v':
                form += "\\v";
                break;
            case U'"':
            case U'\\':
                form += '\\';
                form += char(code);
                break;
            default:
                if (code <= 0x1F) {
                    form += hex(code);
                    escapeDigits = true;
                } else {
                    AppendUtf8(form, code);
                }
        }
    }
    if (needsQuotes || (!form.empty() && (form.front() == ' ' || form.back() == ' '))) {
        form = '"' + form + '"';
    }
    return form;
}

// The character that a backslash and `letter` stand for, if they name one.
std::optional<char16_t> NamedEscape(char letter) {
    static constexpr std::pair<char, char16_t> kNamed[] = {
        {'a', u'\a'}, {'b', u'\b'}, {'f', u'\f'}, {'n', u'\n'},  {'r', u'\r'},  {'t', u'\t'},
        {'v', u'\v'}, {'"', u'"'},  {'?', u'?'},  {'\'', u'\''}, {'\\', u'\\'},
    };
    for (const auto& [name, value] : kNamed) {
        if (name == letter) return value;
    }
    return std::nullopt;
}

// Reads a stored value as QSettings reads it, a piece at a time: an escape, a
// quote, a comma between list items, or a run of other bytes.
class StoredValueReader {
  public:
    explicit StoredValueReader(std::string_view stored)
        : m_stored(stored), m_marks(stored, kValueMarks) {}

    IniReading Read() {
        SkipBlanks();
        // Stopped inside an escape: no blanks are dropped then.
        bool ended = false;
        while (!AtEnd() && !ended) {
            const char c = m_stored[m_at];
            if (c == '\\') {
                ended = !ReadEscape();
            } else if (c == '"') {
                ReadQuote();
            } else if (c == ',' && !m_inQuotes) {
                ReadComma();
            } else {
                ReadRun();
            }
        }
        if (!ended && !m_quoted) ChopBlanks(m_text, m_keep);
        if (m_isList) return {IniReading::Kind::List, {}};
        return Classified(std::move(m_text));
    }

  private:
    bool AtEnd() const { return m_at >= m_stored.size(); }

    void SkipBlanks() {
        while (!AtEnd() && (m_stored[m_at] == ' ' || m_stored[m_at] == '\t')) ++m_at;
    }

    // False when the value ends inside the escape.
    bool ReadEscape() {
        if (++m_at >= m_stored.size()) return false;
        const char escaped = m_stored[m_at++];
        bool complete = true;
        if (const std::optional<char16_t> named = NamedEscape(escaped)) {
            m_text += *named;
        } else if (escaped == 'x') {
            if (AtEnd()) return false;
            if (HexValue(m_stored[m_at]) >= 0) complete = ReadNumber(16, 0);
        } else if (escaped >= '0' && escaped <= '7') {
            complete = ReadNumber(8, char16_t(escaped - '0'));
        }
        // Any other escaped byte is dropped with its backslash.
        m_keep = m_text.size();
        return complete;
    }

    // A numeric escape's digits, in 16 bits as QSettings keeps them; false
    // when the value ends in them.
    bool ReadNumber(int base, char16_t value) {
        for (; !AtEnd(); ++m_at) {
            const int digit = HexValue(m_stored[m_at]);
            if (digit < 0 || digit >= base) {
                m_text += value;
                return true;
            }
            value = char16_t(value * base + digit);
        }
        m_text += value;
        return false;
    }

    void ReadQuote() {
        ++m_at;
        m_quoted = true;
        m_inQuotes = !m_inQuotes;
        if (!m_inQuotes) {
            SkipBlanks();
            m_keep = m_text.size();
        }
    }

    // Only whether there is a list matters: the items are not kept.
    void ReadComma() {
        m_isList = true;
        m_text.clear();
        m_quoted = false;
        ++m_at;
        SkipBlanks();
        m_keep = 0;
    }

    void ReadRun() {
        const std::size_t end = std::min(m_marks.NextFrom(m_at + 1), m_stored.size());
        AppendUtf16(m_text, m_stored.substr(m_at, end - m_at));
        m_at = end;
    }

    std::string_view m_stored;
    ByteScanner m_marks;
    std::size_t m_at = 0;
    std::u16string m_text;
    // Blanks at the end of an item are dropped, but not those an escape made
    // or a closing quote kept: the text up to here stays.
    std::size_t m_keep = 0;
    bool m_isList = false;
    bool m_inQuotes = false;
    bool m_quoted = false;  // the current item had a quote: its blanks stay
};

}  // namespace

bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const Utf8Sequence sequence = ReadUtf8Sequence(text, at, Surrogates::Refused);
        if (!sequence.complete) return false;
        at += sequence.length;
    }
    return true;
}

namespace {

// Where the first `mark` outside quotes is; a backslash keeps the next byte
// from counting as either.
std::optional<std::size_t> UnquotedMark(std::string_view text, char mark) {
    const char bytes[] = {'\\', '"', mark};
    ByteScanner scanner(text, std::string_view(bytes, sizeof bytes));
    bool quoted = false;
    for (std::size_t at = scanner.NextFrom(0); at < text.size(); at = scanner.NextFrom(at + 1)) {
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            return at;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view IniLineContent(std::string_view line) {
    return line.substr(0, UnquotedMark(line, ';').value_or(line.size()));
}

std::optional<std::size_t> IniEqualsSign(std::string_view content) {
    return UnquotedMark(content, '=');
}

std::string IniFormOfText(std::string_view text) {
    // A NUL would end the text for readers that take it as a C string.
    if (text.find('\0') != std::string_view::npos) {
        return EscapedForm("@String(" + std::string(text) + ')');
    }
    return EscapedForm(text.starts_with('@') ? '@' + std::string(text) : std::string(text));
}

std::optional<std::string_view> IniPlainValue(std::string_view stored) {
    if (ByteScanner(stored, kValueMarks).NextFrom(0) != std::string_view::npos) return std::nullopt;
    while (!stored.empty() && (stored.front() == ' ' || stored.front() == '\t'))
        stored.remove_prefix(1);
    while (!stored.empty() && (stored.back() == ' ' || stored.back() == '\t'))
        stored.remove_suffix(1);
    if (stored.starts_with('@')) return std::nullopt;
    return stored;
}

IniReading ReadIniValue(std::string_view stored) {
    // A line of megabytes need not go through UTF-16.
    if (const std::optional<std::string_view> plain = IniPlainValue(stored);
        plain && IsUtf8(*plain)) {
        return {IniReading::Kind::Text, std::string(*plain)};
    }
    return StoredValueReader(stored).Read();
}

std::optional<std::int64_t> IniInteger(const IniReading& reading) {
    if (reading.kind != IniReading::Kind::Text && reading.kind != IniReading::Kind::ByteArray) {
        return std::nullopt;
    }
    std::string_view text = reading.text;
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars takes a '-' but no '+'.
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && (text.front() < '0' || text.front() > '9'))) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace platform
