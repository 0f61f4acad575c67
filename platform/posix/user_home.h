// Where a user's home folder is, by the user database.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The home folder of the user with that login name, or of the user running us
// for an empty name; empty when the user database does not say.
std::optional<std::string> HomeOfUser(const std::string& login);

}  // namespace platform
