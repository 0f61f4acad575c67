// The checks every command line passes before it is started, and the quoting
// of one word of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Why a line cannot be started; the errors after ControlCharacter are those
// of the shell-like splitting, which only POSIX does.
enum class CommandLineError {
    TooLong,  // longer than the system allows for a program's command line
    NullCharacter,
    ControlCharacter,          // a line break or another control character but the tab
    ExpandedControlCharacter,  // one that a variable or "~" puts into the program's name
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
    CommandLineError error;
    // What the error is about: the variable or parameter as written ("$HOME",
    // "${1}", also for ExpandedControlCharacter, or "~"), the start of an
    // expansion ("${X:="), the control character, or
    // for TooLong the limit, in the units CommandLineLimit counts. Empty where
    // the error says it all.
    std::string detail = {};
};

// The refusals that need no splitting: a line longer than the system allows
// for a program's arguments, or one that holds a null or other control
// character. A tab is allowed: it is a blank between words, and inside quotes
// part of a word. Every command is checked so before it is prepared.
std::optional<CommandLineRefusal> CheckCommandLineText(std::string_view commandLine);

// A line with nothing but blanks (spaces and tabs) in it, or nothing at all.
bool IsBlankCommandLine(std::string_view commandLine);

// A character no line may hold and no entry may carry: the controls but the tab.
bool IsRefusedControlCharacter(char c);

// The longest command line the system takes, and a line's length, both in the
// units the system counts: bytes of the arguments on POSIX, UTF-16 units of
// the whole line on Windows.
std::size_t CommandLineLimit();
std::size_t CommandLineLength(std::string_view commandLine);
enum class CommandLineUnit { Bytes, Utf16Units };
CommandLineUnit CommandLineLengthUnit();

// Quotes one word (a program's path) so that the system reads it back as one
// word: by the shell's rules on POSIX, in double quotes when it holds a blank
// on Windows. A word with nothing to quote is returned as it is.
std::string QuoteCommandWord(const std::string& word);

}  // namespace platform
