// Where the running program's own file is.
#pragma once

#include <string>

#include "platform/failure.h"

namespace platform {

// The full path of the running program's file, in UTF-8. On Windows as
// GetModuleFileNameW gives it, long paths included. On POSIX the resolved path
// as /proc/self/exe names it.
// Once that file has been removed or replaced (an upgrade renames the new file
// over the old one), the kernel's name for it ends in " (deleted)": the result
// is then the path without that mark when a program file is there again, and
// not found when none is.
// Failed (FindOwnProgram) on POSIX with ENOENT when no program file is there
// any more (it was removed, or replaced by something that is not a program),
// otherwise with the error of asking the system.
Result<std::string> ExecutablePath();

}  // namespace platform
