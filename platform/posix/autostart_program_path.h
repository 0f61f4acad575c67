// The program paths an autostart entry cannot start, and the folders it cannot
// start one in, found before it is written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/failure.h"

namespace platform {

// Refused (EINVAL, with the reason and the characters, at `entry`) is a path
// with "%", which no entry passes to every launcher unchanged, and one that
// sessions starting their entries through systemd would refuse or alter.
std::optional<Failure> CheckAutostartProgramPath(const std::string& executablePath,
                                                 const std::filesystem::path& entry);

// Refused (EINVAL, with the reason and the characters, at the folder) is a
// working folder that a launcher would not start the program in as it is.
std::optional<Failure> CheckAutostartWorkingFolder(const std::string& workingFolder);

}  // namespace platform
