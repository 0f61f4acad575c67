#include "platform/executable_path.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace platform {

namespace {

// What the kernel appends to the name of a file that no longer has that name.
constexpr std::string_view kDeletedMark = " (deleted)";

// readlink never tells how long the whole target is: an answer that fills the
// buffer may have been cut short, so ask again with a larger buffer until one fits.
int ReadLink(const char* link, std::string& target) {
    target.assign(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(link, target.data(), target.size());
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return 0;
        }
        target.resize(target.size() * 2);
    }
}

bool IsProgramFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

Result<std::string> ExecutablePath() {
    constexpr const char* kLink = "/proc/self/exe";
    std::string target;
    if (const int error = ReadLink(kLink, target); error != 0) {
        return Failure{Operation::FindOwnProgram, error, kLink};
    }
    // A file may really be called "... (deleted)": the name as it stands comes first.
    if (IsProgramFile(target)) return target;
    const std::string_view name(target);
    if (name.size() > kDeletedMark.size() && name.ends_with(kDeletedMark)) {
        std::string replaced(name.substr(0, name.size() - kDeletedMark.size()));
        if (IsProgramFile(replaced)) return replaced;
    }
    return Failure{Operation::FindOwnProgram, ENOENT, std::move(target)};
}

}  // namespace platform
