#include "platform/posix/runtime_folder.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Result<std::string> PrivateRuntimeFolder() {
    const char* runtime = ::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime != nullptr && runtime[0] == '/'
                                   ? std::string(runtime) + "/Boltmender"
                                   : "/tmp/Boltmender-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Failure{Operation::LockFolder, errno, folder};
    // Not followed if a link: in /tmp another user may have made the name first.
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) return Failure{Operation::LockFolder, errno, folder};
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid() || (status.st_mode & 077) != 0)
        return Failure{Operation::LockFolder, EPERM, folder};
    return folder;
}

}  // namespace platform
