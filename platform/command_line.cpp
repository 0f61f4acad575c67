#include "platform/command_line.h"

namespace platform {

CommandLineRefusal CheckCommandLineText(std::string_view commandLine) {
    CommandLineRefusal refusal;
    // No program could be given more, so the line is not even read.
    if (const std::size_t limit = CommandLineLimit(); CommandLineLength(commandLine) > limit) {
        refusal.error = CommandLineError::TooLong;
        refusal.detail = std::to_string(limit);
        return refusal;
    }
    if (commandLine.find('\0') != std::string_view::npos) {
        refusal.error = CommandLineError::NullCharacter;
        return refusal;
    }
    // A line break would let the line forge entries where it is logged.
    for (const char c : commandLine) {
        if (IsRefusedControlCharacter(c)) {
            refusal.error = CommandLineError::ControlCharacter;
            refusal.detail = std::string(1, c);
            return refusal;
        }
    }
    return refusal;
}

bool IsBlankCommandLine(std::string_view commandLine) {
    return commandLine.find_first_not_of(" \t") == std::string_view::npos;
}

bool IsRefusedControlCharacter(char c) {
    const auto code = static_cast<unsigned char>(c);
    return (code < 0x20 && c != '\t') || code == 0x7f;
}

}  // namespace platform
