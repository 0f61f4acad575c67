#include "platform/folder_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <utility>

#include "platform/instance_names.h"
#include "platform/posix/runtime_folder.h"

namespace platform {

namespace {

// Advisory, so it binds only another instance of ours; what it is taken on
// stays open to everyone else.
std::optional<Failure> LockExclusively(const UniqueFd& fd, const std::string& subject) {
    int locked;
    do {
        locked = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return Failure{Operation::LockFolder, errno, subject};
    return std::nullopt;
}

// Close-on-exec, so that no program we start keeps a lock after we have ended.
Result<UniqueFd> OpenForLock(const std::string& name, int flags) {
    UniqueFd fd;
    do {
        fd.Reset(::open(name.c_str(), flags | O_CLOEXEC, 0600));
    } while (!fd.IsValid() && errno == EINTR);
    if (!fd.IsValid()) return Failure{Operation::LockFolder, errno, name};
    return fd;
}

Result<UniqueFd> LockFolderItself(const std::string& folder) {
    Result<UniqueFd> fd = OpenForLock(folder, O_RDONLY | O_DIRECTORY);
    if (!fd) return fd.Failure();
    if (std::optional<Failure> failure = LockExclusively(*fd, folder)) return *failure;
    return std::move(*fd);
}

// A file of ours named after the path, in the user's private folder: one
// user's copies meet there whatever folder the path leads to now.
Result<UniqueFd> LockPath(const std::string& folder) {
    const Result<std::string> runtime = PrivateRuntimeFolder();
    if (!runtime) return runtime.Failure();
    Result<UniqueFd> fd = OpenForLock(*runtime + "/" + PathInstanceName(folder) + ".lock",
                                      O_RDWR | O_CREAT | O_NOFOLLOW);
    if (!fd) return fd.Failure();
    // Reported with the folder, which is what the user knows.
    if (std::optional<Failure> failure = LockExclusively(*fd, folder)) return *failure;
    return std::move(*fd);
}

std::string NameOfFolder(const struct stat& status) {
    return FolderInstanceName(status.st_dev, status.st_ino);
}

}  // namespace

std::optional<Failure> FolderLock::Acquire(const std::string& folder) {
    Release();
    Result<UniqueFd> held = LockFolderItself(folder);
    if (!held) return held.Failure();
    UniqueFd path;
    if (!folder.empty() && folder.front() == '/') {
        Result<UniqueFd> locked = LockPath(folder);
        if (locked) {
            path = std::move(*locked);
        } else if (HeldElsewhere(locked.Failure())) {
            return locked.Failure();
        }
    }
    m_folder = std::move(*held);
    m_path = std::move(path);
    m_pathName = m_path.IsValid() ? PathInstanceName(folder) : std::string();
    return std::nullopt;
}

bool FolderLock::IsHeld() const { return m_folder.IsValid(); }

void FolderLock::Release() {
    m_folder.Reset();
    m_path.Reset();
    m_pathName.clear();
}

bool FolderLock::HeldElsewhere(const Failure& failure) {
    return failure.code == EWOULDBLOCK || failure.code == EAGAIN;
}

void FolderLock::Follow(const std::string& folder) {
    if (!IsHeld()) return;
    struct stat held {};
    struct stat named {};
    if (::fstat(m_folder.Get(), &held) != 0 || ::stat(folder.c_str(), &named) != 0) return;
    if (held.st_dev == named.st_dev && held.st_ino == named.st_ino) return;
    // The path's lock is ours already; only the folder there now is new.
    if (Result<UniqueFd> replacement = LockFolderItself(folder)) m_folder = std::move(*replacement);
}

std::vector<std::string> FolderLock::HeldNames() const {
    std::vector<std::string> names;
    if (!m_pathName.empty()) names.push_back(m_pathName);
    struct stat held {};
    if (IsHeld() && ::fstat(m_folder.Get(), &held) == 0) names.push_back(NameOfFolder(held));
    return names;
}

std::vector<std::string> FolderLock::NamesOf(const std::string& folder) {
    std::vector<std::string> names;
    if (!folder.empty() && folder.front() == '/') names.push_back(PathInstanceName(folder));
    struct stat named {};
    if (::stat(folder.c_str(), &named) == 0) names.push_back(NameOfFolder(named));
    return names;
}

}  // namespace platform
