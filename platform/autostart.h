// The per-user registration that starts the utility at logon with "-auto".
#pragma once

#include <optional>
#include <string>

#include "platform/failure.h"

namespace platform {

// A change to the registration fails with the file, folder or key it was met
// at as its subject. A program path that what it would register could not
// start is refused before trying (EINVAL), saying why and with which of the
// path's characters.

// Registers executablePath under `name` to be started at logon with the one
// argument "-auto", replacing what was registered under that name before. It
// starts in workingFolder where the registration can say so (the desktop
// entry); elsewhere the profile keeps the folder. Empty: wherever the session
// starts it.
std::optional<Failure> WriteAutostartEntry(const std::string& name,
                                           const std::string& executablePath,
                                           const std::string& workingFolder = {});

// The folder the registration under `name` starts the utility in (UTF-8), as
// WriteAutostartEntry wrote it; empty when it names none, or where the
// registration cannot say it (Windows).
std::string AutostartWorkingFolder(const std::string& name);

// Removes the registration; succeeds also when there was none to remove.
std::optional<Failure> DeleteAutostartEntry(const std::string& name);

}  // namespace platform
