// Where a user's home folder is, and the configuration folder in it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The home folder of the user with that login name, or of the user running us
// for an empty name; empty when the user database does not say.
std::optional<std::string> HomeOfUser(const std::string& login);

// Our home folder: $HOME unless it is unset or empty, else the user database's.
// Empty when neither says.
std::string UserHomeFolder();

// Where the user's settings go, the profile and the autostart entry alike:
// $XDG_CONFIG_HOME when it is set to an absolute path; otherwise
// UserHomeFolder()/.config. Empty when no home folder is known at all.
std::filesystem::path UserConfigHome();

}  // namespace platform
