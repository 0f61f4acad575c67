#include "platform/command_line.h"

#include "platform/utf16.h"

namespace platform {

namespace {

// CreateProcessW takes 32767 UTF-16 units with the terminating zero.
constexpr std::size_t kLongestCommandLine = 32767 - 1;

}  // namespace

std::size_t CommandLineLimit() { return kLongestCommandLine; }

std::size_t CommandLineLength(std::string_view commandLine) {
    return Utf16FromUtf8(commandLine).size();
}

CommandLineUnit CommandLineLengthUnit() { return CommandLineUnit::Utf16Units; }

std::string QuoteCommandWord(const std::string& word) {
    // Process creation takes the program's path up to the first blank unless quoted.
    if (word.find_first_of(" \t") == std::string::npos) return word;
    return "\"" + word + "\"";
}

}  // namespace platform
