// The one-instance-per-folder rule, held on the working folder itself, so a
// log rotation (which replaces the log but never its folder) and a second
// path to the folder (a link, a bind mount) never let a second instance in,
// and on the folder's path, so neither does a folder removed and made again
// under the same name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/win32/unique_handle.h"
#else
#include "platform/posix/unique_fd.h"
#endif
#include "platform/failure.h"

namespace platform {

class FolderLock {
  public:
    // Takes the lock on `folder` (UTF-8) for as long as this object holds it;
    // the path's lock where `folder` is absolute. A lock held before is let go
    // first. A path's lock that cannot be had for another reason than its
    // holder (no private folder for it) leaves the folder's own to keep the rule.
    [[nodiscard]] std::optional<Failure> Acquire(const std::string& folder);
    bool IsHeld() const;
    void Release();

    // Whether a failed Acquire met the lock of another holder.
    static bool HeldElsewhere(const Failure& failure);

    // When `folder` is no longer the folder held (removed and made again),
    // tries to hold the one there now; a failure keeps the old lock.
    void Follow(const std::string& folder);

    // The names of what this lock holds (platform/instance_names.h): the
    // path's where it holds the path, and the folder's.
    std::vector<std::string> HeldNames() const;
    // The names a holder of `folder` would hold, those that can be told.
    static std::vector<std::string> NamesOf(const std::string& folder);

  private:
#ifdef _WIN32
    UniqueHandle m_folder;
    UniqueHandle m_path;
#else
    UniqueFd m_folder;
    UniqueFd m_path;
#endif
    std::string m_pathName;
};

}  // namespace platform
