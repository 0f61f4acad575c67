// Splitting a command line into the words of a program's argument vector.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Why a line cannot be split into words.
enum class CommandLineError {
    None,
    NullCharacter,
    UnquotedSpecialCharacter,  // | & ; < > ( ) { } or a line break
    UnsetVariable,
    CommandSubstitution,
    OutOfMemory,
    Unclosed,  // a quote or a bracket
    NoProgram,
    EmptyProgramName,
};

struct CommandLineWords {
    std::vector<std::string> words;
    CommandLineError error = CommandLineError::None;

    bool IsValid() const { return error == CommandLineError::None; }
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
