// Where the running program's own file is.
#pragma once

#include <string>

namespace platform {

struct ExecutablePathResult {
    // Empty when there is no such file.
    std::string path;
    // Why there is none: on POSIX ENOENT when no program file is there any
    // more (it was removed, or replaced by something that is not a program),
    // otherwise the error of asking the system.
    int error = 0;

    bool Found() const { return !path.empty(); }
};

// The full path of the running program's file, in UTF-8. On Windows as
// GetModuleFileNameW gives it, long paths included. On POSIX the resolved path
// as /proc/self/exe names it.
// Once that file has been removed or replaced (an upgrade renames the new file
// over the old one), the kernel's name for it ends in " (deleted)": the result
// is then the path without that mark when a program file is there again, and
// not found when none is.
ExecutablePathResult ExecutablePath();

}  // namespace platform
