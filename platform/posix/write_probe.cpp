/*
 * Finds out why a file could not be replaced by walking its folder path from the top down, then
 * creating and removing a scratch file there.
 */
#include "platform/posix/write_probe.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/unique_fd.h"

namespace platform {

namespace fs = std::filesystem;

int FileReplaceError(const fs::path& file) {
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    fs::path partial;
    for (const fs::path& part : folder) {
        // For "a/b" the parents are "." and then "a".
        const fs::path parent = partial.empty() ? fs::path(".") : partial;
        partial /= part;
        struct stat status {};
        if (::stat(partial.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) return ENOTDIR;
            continue;
        }
        if (errno != ENOENT) return errno;
        // Missing: the writer could not make it, for the reason its parent gives.
        return ::access(parent.c_str(), W_OK) != 0 ? errno : ENOENT;
    }
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return EISDIR;

    std::string probe = (folder / ".write-probe-XXXXXX").string();
    // mkostemp writes the name it chose into probe, which is the name to unlink; the descriptor
    // closes on return.
    UniqueFd fd(::mkostemp(probe.data(), O_CLOEXEC));
    if (!fd.IsValid()) return errno;
    ::unlink(probe.c_str());
    return 0;
}

}  // namespace platform
