// The per-user entry that starts the utility at logon, in the XDG autostart
// folder, written by the Desktop Entry Specification's rules.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// $XDG_CONFIG_HOME when it is set to an absolute path; otherwise $HOME/.config,
// with the home folder from the user database when HOME is unset or empty.
// Empty when no home folder is known at all.
std::filesystem::path UserConfigHome();

// UserConfigHome()/autostart/<name>.desktop
std::filesystem::path AutostartEntryPath(const std::string& name);

// One argument of an Exec line, quoted so that every launcher hands it to the
// program unchanged, in the form it takes in the file (string escapes applied).
std::string DesktopExecArgument(const std::string& argument);

// The whole entry, which starts executablePath with the one argument "-auto",
// names the program's theme icon, and is skipped while executablePath is missing.
std::string AutostartEntryText(const std::string& executablePath);

// Creates or replaces the entry in one step, creating the folders it needs.
// False when it could not be written; nothing half-written is ever left behind.
// A name that is empty or holds a "/" is refused, as is a config folder that is
// not an absolute path.
bool WriteAutostartEntry(const std::string& name, const std::string& executablePath);

// Removes the entry; true also when there was none to remove.
bool DeleteAutostartEntry(const std::string& name);

}  // namespace platform
