// The program paths an autostart entry cannot start, found before it is written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/failure.h"

namespace platform {

// Refused (EINVAL, with the reason and the characters, at `entry`) is a path
// with both "%" and "=", which no launcher can start, and one that sessions
// starting their entries through systemd would refuse or alter.
std::optional<Failure> CheckAutostartProgramPath(const std::string& executablePath,
                                                 const std::filesystem::path& entry);

}  // namespace platform
