// The names under which copies of the program in one folder meet: one for the
// folder's path, one for the folder itself, the same in every copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// For a folder's absolute path as the system spells it for everyone (on
// Windows folded to one case first).
std::string PathInstanceName(std::string_view absolutePath);

// For the folder itself: its device or volume and its number on it.
std::string FolderInstanceName(std::uint64_t volume, std::uint64_t file);

// The most a launch's token may hold; startup notification ids and activation
// tokens are far shorter.
inline constexpr std::size_t kMaxLaunchToken = 1024;

// Whether `token` is one a running copy may take from a later launch: printable
// ASCII without blanks, within the bound. Any other is taken as none.
bool IsPlainLaunchToken(std::string_view token);

}  // namespace platform
