// Splitting a command line into the words of a program's argument vector.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why a line cannot be split into words.
enum class CommandLineError {
    None,
    TooLong,  // longer than the system allows for a program's arguments
    NullCharacter,
    ControlCharacter,          // a line break or another control character but the tab
    UnquotedSpecialCharacter,  // | & ; < > ( ) { }
    UnsetVariable,
    SpecialParameter,      // $0 to $9, $#, $@, $*, $$, $!, $?, $-, also in braces
    UnsupportedExpansion,  // ${...} with an operator, $((...))
    CommandSubstitution,
    OutOfMemory,
    Unclosed,  // a quote or a bracket
    NoProgram,
    EmptyProgramName,
};

struct CommandLineRefusal {
    CommandLineError error = CommandLineError::None;
    // What the error is about: the variable or parameter as written ("$HOME",
    // "${1}"), the start of an expansion ("${X:="), the control character, or
    // the limit in bytes for TooLong. Empty where the error says it all.
    std::string detail;

    bool IsValid() const { return error == CommandLineError::None; }
};

struct CommandLineWords : CommandLineRefusal {
    std::vector<std::string> words;
};

// The refusals that need no splitting: a line longer than the system allows
// for a program's arguments, or one that holds a null or other control
// character. A tab is allowed: it is a blank between words, and inside quotes
// part of a word. SplitCommandLine makes these checks first.
CommandLineRefusal CheckCommandLineText(std::string_view commandLine);

// Splits by the shell's rules for words: single and double quotes and
// backslashes quote, "~" at the start of a word and "$NAME" or "${NAME}"
// expand, and an unquoted expansion is split at blanks. Nothing is ever run and
// nothing else is expanded: file name patterns stay as written, and shell
// operators, command substitution, arithmetic, parameter expansions with
// operators, the shell's special parameters and variables that are not set are
// refused, as is a line with no word in it.
CommandLineWords SplitCommandLine(const std::string& commandLine);

// Quotes one word so that SplitCommandLine gives it back unchanged; a word with
// no character the rules treat specially is returned as it is.
std::string QuoteCommandWord(const std::string& word);

}  // namespace platform
