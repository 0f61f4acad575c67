#include "platform/command_line.h"

namespace platform {

std::optional<CommandLineRefusal> CheckCommandLineText(std::string_view commandLine) {
    // No program could be given more, so the line is not even read.
    if (const std::size_t limit = CommandLineLimit(); CommandLineLength(commandLine) > limit) {
        return CommandLineRefusal{CommandLineError::TooLong, std::to_string(limit)};
    }
    if (commandLine.find('\0') != std::string_view::npos) {
        return CommandLineRefusal{CommandLineError::NullCharacter};
    }
    // A line break would let the line forge entries where it is logged.
    for (const char c : commandLine) {
        if (IsRefusedControlCharacter(c)) {
            return CommandLineRefusal{CommandLineError::ControlCharacter, std::string(1, c)};
        }
    }
    return std::nullopt;
}

bool IsBlankCommandLine(std::string_view commandLine) {
    return commandLine.find_first_not_of(" \t") == std::string_view::npos;
}

bool IsRefusedControlCharacter(char c) {
    const auto code = static_cast<unsigned char>(c);
    return (code < 0x20 && c != '\t') || code == 0x7f;
}

}  // namespace platform
