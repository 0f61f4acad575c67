// Splitting a command line into the words of a program's argument vector.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct CommandLineWords {
    std::vector<std::string> words;
    // Why the line cannot be split: a text of ours ending with CR LF, or empty.
    std::string error;

    bool IsValid() const { return error.empty(); }
};

// Splits by the shell's rules for words: single and double quotes and
// backslashes quote, "~" and "$VAR" expand, file name patterns are matched.
// Nothing is ever run: command substitution, shell operators and variables that
// are not set are refused, as is a line with no word in it.
CommandLineWords SplitCommandLine(const std::string& commandLine);

// Quotes one word so that SplitCommandLine gives it back unchanged; a word with
// no character the rules treat specially is returned as it is.
std::string QuoteCommandWord(const std::string& word);

}  // namespace platform
