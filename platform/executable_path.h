// Where the running program's own file is.
#pragma once

#include <string>

namespace platform {

// The resolved path of the running program, as /proc/self/exe names it; empty
// when the system will not say. A program whose file was removed while it runs
// gets the name the kernel gives it then, ending in " (deleted)".
std::string ExecutablePath();

}  // namespace platform
