#include "command_line.h"

#include <wordexp.h>

#include <string_view>

namespace platform {

namespace {

class WordExpansion {
  public:
    WordExpansion() = default;
    WordExpansion(const WordExpansion&) = delete;
    WordExpansion& operator=(const WordExpansion&) = delete;
    ~WordExpansion() {
        if (m_filled) ::wordfree(&m_words);
    }

    int Expand(const std::string& line) {
        const int result = ::wordexp(line.c_str(), &m_words, WRDE_NOCMD | WRDE_UNDEF);
        // On WRDE_NOSPACE the result may be partly allocated and must still be freed.
        m_filled = result == 0 || result == WRDE_NOSPACE;
        return result;
    }
    const wordexp_t& Words() const { return m_words; }

  private:
    wordexp_t m_words{};
    bool m_filled = false;
};

CommandLineError ExpansionError(int result) {
    switch (result) {
        case WRDE_BADCHAR:
            return CommandLineError::UnquotedSpecialCharacter;
        case WRDE_BADVAL:
            return CommandLineError::UnsetVariable;
        case WRDE_CMDSUB:
            return CommandLineError::CommandSubstitution;
        case WRDE_NOSPACE:
            return CommandLineError::OutOfMemory;
        case WRDE_SYNTAX:
        default:
            return CommandLineError::Unclosed;
    }
}

}  // namespace

CommandLineWords SplitCommandLine(const std::string& commandLine) {
    CommandLineWords result;
    if (commandLine.find('\0') != std::string::npos) {
        result.error = CommandLineError::NullCharacter;
        return result;
    }
    WordExpansion expansion;
    if (const int status = expansion.Expand(commandLine); status != 0) {
        result.error = ExpansionError(status);
        return result;
    }
    const wordexp_t& words = expansion.Words();
    result.words.assign(words.we_wordv, words.we_wordv + words.we_wordc);
    if (result.words.empty()) {
        result.error = CommandLineError::NoProgram;
    } else if (result.words.front().empty()) {
        result.error = CommandLineError::EmptyProgramName;
    }
    return result;
}

std::string QuoteCommandWord(const std::string& word) {
    constexpr std::string_view kSpecial = " \t\n\r\"'\\|&;<>(){}$`*?[]~#";
    if (!word.empty() && word.find_first_of(kSpecial) == std::string::npos) return word;
    // Inside single quotes every character stands for itself; a single quote
    // itself closes the quotes, is written escaped, and opens them again.
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

}  // namespace platform
