#include "platform/folder_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <utility>

namespace platform {

std::optional<Failure> FolderLock::Acquire(const std::string& folder) {
    Release();
    // Close-on-exec, so that no program we start keeps the folder locked
    // after we have ended.
    UniqueFd fd;
    do {
        fd.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } while (!fd.IsValid() && errno == EINTR);
    if (!fd.IsValid()) return Failure{Operation::LockFolder, errno, folder};
    // Advisory, so it binds only another instance of ours; the folder stays
    // open to everyone else.
    int locked;
    do {
        locked = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return Failure{Operation::LockFolder, errno, folder};
    m_folder = std::move(fd);
    return std::nullopt;
}

bool FolderLock::IsHeld() const { return m_folder.IsValid(); }

void FolderLock::Release() { m_folder.Reset(); }

bool FolderLock::HeldElsewhere(const Failure& failure) {
    return failure.code == EWOULDBLOCK || failure.code == EAGAIN;
}

void FolderLock::Follow(const std::string& folder) {
    if (!IsHeld()) return;
    struct stat held {};
    struct stat named {};
    if (::fstat(m_folder.Get(), &held) != 0 || ::stat(folder.c_str(), &named) != 0) return;
    if (held.st_dev == named.st_dev && held.st_ino == named.st_ino) return;
    FolderLock replacement;
    if (!replacement.Acquire(folder)) *this = std::move(replacement);
}

}  // namespace platform
