// Splitting a command line into the words of a program's argument vector.
#pragma once

#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/failure.h"

namespace platform {

using CommandLineWords = std::vector<std::string>;

// Splits by the shell's rules for words, after CheckCommandLineText: single and
// double quotes and backslashes quote, "~" at the start of a word and "$NAME"
// or "${NAME}" expand, and an unquoted expansion is split at blanks. Nothing is
// ever run and nothing else is expanded: file name patterns stay as written,
// and shell operators, command substitution, arithmetic, parameter expansions
// with operators, the shell's special parameters and variables that are not
// set are refused, as is a line with no word in it.
Result<CommandLineWords, CommandLineRefusal> SplitCommandLine(const std::string& commandLine);

}  // namespace platform
