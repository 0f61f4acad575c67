// The per-user entry that starts the utility at logon, in the XDG autostart
// folder, written by the desktop entry format's rules.
#pragma once

#include <filesystem>
#include <string>

#include "platform/autostart.h"
#include "platform/posix/user_home.h"

namespace platform {

// UserConfigHome()/autostart/<name>.desktop
std::filesystem::path AutostartEntryPath(const std::string& name);

// One argument of an Exec line, quoted so that every launcher hands it to the
// program unchanged, in the form it takes in the file (string escapes applied).
std::string DesktopExecArgument(const std::string& argument);

// The whole entry, which starts executablePath with the one argument "-auto".
// It names the program's theme icon, and is skipped while executablePath is
// missing.
// With a workingFolder, the entry starts the program there (Path).
std::string AutostartEntryText(const std::string& executablePath,
                               const std::string& workingFolder = {});

// WriteAutostartEntry creates or replaces the entry in one step, creating the
// folders it needs. It fails when the entry could not be written; nothing
// half-written is ever left behind. Refused (EINVAL) are a name that is empty
// or holds a "/", a config folder that is not an absolute path, the program
// paths CheckAutostartProgramPath refuses and the folders
// CheckAutostartWorkingFolder refuses; refused (EILSEQ, PathNotUtf8, with the
// path as its subject) is a path that is not UTF-8: no entry can hold it.

}  // namespace platform
