#include "platform/posix/command_words.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>

#include "platform/posix/user_home.h"

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t";
// The shell's default IFS: how the value of an unquoted expansion is split.
constexpr std::string_view kFieldSeparators = " \t\n";
constexpr std::string_view kOperators = "|&;<>(){}";
constexpr std::string_view kSpecialParameters = "0123456789#@*$!?-";

bool IsOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

bool IsNameStart(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsNameCharacter(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The characters of a login name that a tilde prefix may hold unquoted.
bool IsLoginNameCharacter(char c) { return IsNameCharacter(c) || c == '.' || c == '-'; }

// One pass over the line, left to right, without recursion: every construct
// that would nest is refused where it begins.
class Splitter {
  public:
    explicit Splitter(std::string_view line) : m_line(line) {}

    Result<CommandLineWords, CommandLineRefusal> Split() {
        while (!m_refusal && m_pos < m_line.size()) Step();
        if (!m_refusal) {
            EndWord();
            if (m_words.empty()) {
                Refuse(CommandLineError::NoProgram);
            } else if (m_words.front().empty()) {
                Refuse(CommandLineError::EmptyProgramName);
            }
        }
        if (m_refusal) return std::move(*m_refusal);
        return std::move(m_words);
    }

  private:
    void Step() {
        const char c = m_line[m_pos];
        // Only where a word starts as written: a field that an expansion began,
        // or one after a blank in a value or a quoted blank, keeps its "~".
        const bool wordStartsHere = m_wordStartsHere;
        m_wordStartsHere = IsOneOf(c, kBlanks);
        if (IsOneOf(c, kBlanks)) {
            EndWord();
            ++m_pos;
        } else if (c == '~' && wordStartsHere) {
            Tilde();
        } else if (c == '\'') {
            SingleQuoted();
        } else if (c == '"') {
            DoubleQuoted();
        } else if (c == '\\') {
            // A backslash that ends the line quotes nothing and stands for itself.
            Append(m_pos + 1 == m_line.size() ? c : m_line[m_pos + 1]);
            m_pos = std::min(m_pos + 2, m_line.size());
        } else if (c == '`') {
            Refuse(CommandLineError::CommandSubstitution);
        } else if (c == '$') {
            Dollar(false);
        } else if (IsOneOf(c, kOperators)) {
            Refuse(CommandLineError::UnquotedSpecialCharacter);
        } else {
            // Pattern characters among them: matched against no file, kept as written.
            Append(c);
            ++m_pos;
        }
    }

    void SingleQuoted() {
        const std::size_t end = m_line.find('\'', m_pos + 1);
        if (end == std::string_view::npos) return Refuse(CommandLineError::Unclosed);
        m_word.append(m_line.substr(m_pos + 1, end - m_pos - 1));
        // Needed for '', which adds no characters but is still an argument. The word stays open,
        // so a'b c'd becomes the single word "ab cd".
        m_inWord = true;
        m_pos = end + 1;
    }

    void DoubleQuoted() {
        m_inWord = true;
        ++m_pos;
        while (!m_refusal) {
            if (m_pos == m_line.size()) return Refuse(CommandLineError::Unclosed);
            const char c = m_line[m_pos];
            if (c == '"') {
                ++m_pos;
                return;
            }
            if (c == '\\' && m_pos + 1 < m_line.size() && IsOneOf(m_line[m_pos + 1], "$`\"\\")) {
                Append(m_line[m_pos + 1]);
                m_pos += 2;
            } else if (c == '`') {
                Refuse(CommandLineError::CommandSubstitution);
            } else if (c == '$') {
                Dollar(true);
            } else {
                Append(c);
                ++m_pos;
            }
        }
    }

    // At a "$": a variable, something refused, or a "$" that stands for itself.
    void Dollar(bool quoted) {
        const std::size_t next = m_pos + 1;
        if (next == m_line.size()) {
            Append('$');
            ++m_pos;
            return;
        }
        const char c = m_line[next];
        if (c == '{') return Braced(quoted);
        if (c == '(') {
            if (next + 1 < m_line.size() && m_line[next + 1] == '(') {
                return Refuse(CommandLineError::UnsupportedExpansion, "$((");
            }
            return Refuse(CommandLineError::CommandSubstitution);
        }
        if (IsOneOf(c, kSpecialParameters)) {
            return Refuse(CommandLineError::SpecialParameter, std::string(m_line.substr(m_pos, 2)));
        }
        // Only the "$" is consumed here; the character after it, perhaps a blank or the closing
        // quote, gets its usual meaning in the next step.
        if (!IsNameStart(c)) {
            Append('$');
            ++m_pos;
            return;
        }
        // The longest run of name characters counts: $HOMEx asks for HOMEx, not HOME.
        std::size_t end = next;
        while (end < m_line.size() && IsNameCharacter(m_line[end])) ++end;
        Variable(m_line.substr(next, end - next), end, quoted);
    }

    // At "${": only "${NAME}" expands.
    void Braced(bool quoted) {
        // Finds where the name stops, then judges what stands there. ${HOME} goes on to Variable,
        // ${1} and ${?} are special parameters, ${#X} and ${} are unsupported, and ${HOME with no
        // brace after it is unclosed.
        const std::size_t inside = m_pos + 2;
        std::size_t end = inside;
        if (end < m_line.size() && IsNameStart(m_line[end])) {
            while (end < m_line.size() && IsNameCharacter(m_line[end])) ++end;
        } else if (end < m_line.size() && m_line[end] >= '0' && m_line[end] <= '9') {
            while (end < m_line.size() && m_line[end] >= '0' && m_line[end] <= '9') ++end;
        } else if (end + 1 < m_line.size() && IsOneOf(m_line[end], kSpecialParameters) &&
                   m_line[end + 1] == '}') {
            ++end;
        }
        if (end == m_line.size()) return Refuse(CommandLineError::Unclosed);
        if (m_line[end] != '}') {
            // Named by its start only: the rest may be any length.
            std::size_t shown = end + 1;
            // For ${X:=a} at position 0, end is 3 and shown becomes 5, which gives the detail
            // "${X:=".
            if (m_line[end] == ':' && shown < m_line.size()) ++shown;
            return Refuse(CommandLineError::UnsupportedExpansion,
                          std::string(m_line.substr(m_pos, shown - m_pos)));
        }
        const std::string_view name = m_line.substr(inside, end - inside);
        if (name.empty()) {
            return Refuse(CommandLineError::UnsupportedExpansion,
                          std::string(m_line.substr(m_pos, end + 1 - m_pos)));
        }
        if (!IsNameStart(name.front())) {
            return Refuse(CommandLineError::SpecialParameter,
                          std::string(m_line.substr(m_pos, end + 1 - m_pos)));
        }
        Variable(name, end + 1, quoted);
    }

    // The variable written from m_pos up to `end`.
    void Variable(std::string_view name, std::size_t end, bool quoted) {
        const char* value = ::getenv(std::string(name).c_str());
        if (value == nullptr) {
            return Refuse(CommandLineError::UnsetVariable,
                          std::string(m_line.substr(m_pos, end - m_pos)));
        }
        const std::string_view written = m_line.substr(m_pos, end - m_pos);
        m_pos = end;
        for (const char* c = value; *c != '\0'; ++c) {
            if (!quoted && IsOneOf(*c, kFieldSeparators)) {
                EndWord();
            } else {
                if (!AppendExpanded(*c, written)) return;
            }
        }
        if (quoted) m_inWord = true;
    }

    // At a "~" that starts a word: "~" and "~login" up to the first "/" or the
    // end of the word name a home folder; anything else in that prefix, a
    // quote or a "$" for example, leaves the "~" as it is, as does an unknown login.
    void Tilde() {
        std::size_t end = m_pos + 1;
        while (end < m_line.size() && m_line[end] != '/' && !IsOneOf(m_line[end], kBlanks) &&
               IsLoginNameCharacter(m_line[end])) {
            ++end;
        }
        const bool prefixEnds =
            end == m_line.size() || m_line[end] == '/' || IsOneOf(m_line[end], kBlanks);
        const std::string login(m_line.substr(m_pos + 1, end - m_pos - 1));
        std::optional<std::string> home;
        if (prefixEnds) {
            const char* variable = login.empty() ? ::getenv("HOME") : nullptr;
            home = variable ? std::optional<std::string>(variable) : HomeOfUser(login);
        }
        if (!home) {
            Append('~');
            ++m_pos;
            return;
        }
        const std::string_view written = m_line.substr(m_pos, end - m_pos);
        for (const char c : *home) {
            if (!AppendExpanded(c, written)) return;
        }
        m_inWord = true;
        m_pos = end;
    }

    void Append(char c) {
        m_word += c;
        m_inWord = true;
    }

    // A character of an expansion's value. The program's name is logged when
    // it cannot be started, so a control character there could forge entries;
    // in the arguments it is the program's business. False when refused.
    bool AppendExpanded(char c, std::string_view written) {
        if (m_words.empty() && IsRefusedControlCharacter(c)) {
            Refuse(CommandLineError::ExpandedControlCharacter, std::string(written));
            return false;
        }
        Append(c);
        return true;
    }

    void EndWord() {
        if (!m_inWord) return;
        m_words.push_back(std::move(m_word));
        m_word.clear();
        m_inWord = false;
    }

    void Refuse(CommandLineError error, std::string detail = {}) {
        m_refusal = CommandLineRefusal{error, std::move(detail)};
    }

    std::string_view m_line;
    std::size_t m_pos = 0;
    std::string m_word;
    bool m_inWord = false;         // a word has begun, even an empty one such as ""
    bool m_wordStartsHere = true;  // after an unquoted blank or at the start of the line
    CommandLineWords m_words;
    std::optional<CommandLineRefusal> m_refusal;
};

}  // namespace

std::size_t CommandLineLimit() {
    const long limit = ::sysconf(_SC_ARG_MAX);
    // sysconf gives -1 when there is no fixed limit; SIZE_MAX then lets a line of any length pass
    // the check.
    return limit > 0 ? static_cast<std::size_t>(limit) : SIZE_MAX;
}

std::size_t CommandLineLength(std::string_view commandLine) { return commandLine.size(); }

CommandLineUnit CommandLineLengthUnit() { return CommandLineUnit::Bytes; }

Result<CommandLineWords, CommandLineRefusal> SplitCommandLine(const std::string& commandLine) {
    if (std::optional<CommandLineRefusal> refusal = CheckCommandLineText(commandLine)) {
        return std::move(*refusal);
    }
    try {
        return Splitter(commandLine).Split();
    } catch (const std::bad_alloc&) {
        return CommandLineRefusal{CommandLineError::OutOfMemory};
    }
}

std::string QuoteCommandWord(const std::string& word) {
    constexpr std::string_view kSpecial = " \t\n\r\"'\\|&;<>(){}$`*?[]~#";
    // An empty word has to be quoted as '', or it would vanish from the line.
    if (!word.empty() && word.find_first_of(kSpecial) == std::string::npos) return word;
    // Inside single quotes every character stands for itself; a single quote
    // itself closes the quotes, is written escaped, and opens them again.
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            // The word it's is written 'it'\''s', which the splitter joins back into one word.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

}  // namespace platform
