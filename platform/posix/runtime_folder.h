// The user's own folder for the program's locks and sockets, which no other
// user can reach.
#pragma once

#include <string>

#include "platform/failure.h"

namespace platform {

// "Boltmender" in $XDG_RUNTIME_DIR (an absolute path), else "Boltmender-<uid>"
// in /tmp; made with mode 0700 when missing, and refused (EPERM) unless it is
// a folder of this user's that nobody else may enter.
Result<std::string> PrivateRuntimeFolder();

}  // namespace platform
