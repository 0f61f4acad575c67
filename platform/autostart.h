// The per-user registration that starts the utility at logon with "-auto".
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A program path that the registration refuses before trying, because what it
// would register could not start the program.
enum class AutostartRefusal {
    None,
    // "%" needs env to start the program, and env takes a word with "=" for a
    // variable to set.
    PercentWithEquals,
    // Sessions that start their entries through systemd refuse or alter it.
    UnsafeForSystemd,
};

// What became of a change to the registration: true when it was made;
// otherwise the system's error code and the file, folder or key it was met at,
// and for a refused path why, with the path's characters that caused it (each
// once, in the order met).
struct AutostartResult {
    int error = 0;
    std::filesystem::path path;
    AutostartRefusal refusal = AutostartRefusal::None;
    std::string characters;
    explicit operator bool() const { return error == 0; }
};

// Registers executablePath under `name` to be started at logon with the one
// argument "-auto", replacing what was registered under that name before. It
// starts in workingFolder where the registration can say so (the desktop
// entry); elsewhere the profile keeps the folder. Empty: wherever the session
// starts it.
AutostartResult WriteAutostartEntry(const std::string& name, const std::string& executablePath,
                                    const std::string& workingFolder = {});

// The folder the registration under `name` starts the utility in (UTF-8), as
// WriteAutostartEntry wrote it; empty when it names none, or where the
// registration cannot say it (Windows).
std::string AutostartWorkingFolder(const std::string& name);

// Removes the registration; succeeds also when there was none to remove.
AutostartResult DeleteAutostartEntry(const std::string& name);

}  // namespace platform
