// The one-instance-per-folder rule, held on the working folder itself: a log
// rotation replaces the log but never the folder it is in.
#pragma once

#include <optional>
#include <string>

#ifdef _WIN32
#include "platform/win32/unique_handle.h"
#else
#include "platform/posix/unique_fd.h"
#endif
#include "platform/failure.h"

namespace platform {

class FolderLock {
  public:
    // Takes the lock on `folder` (UTF-8) for as long as this object holds it.
    // A lock held before is let go first.
    [[nodiscard]] std::optional<Failure> Acquire(const std::string& folder);
    bool IsHeld() const;
    void Release();

    // Whether a failed Acquire met the lock of another holder.
    static bool HeldElsewhere(const Failure& failure);

    // When `folder` is no longer the folder held (removed and made again),
    // tries to hold the one there now; a failure keeps the old lock.
    void Follow(const std::string& folder);

  private:
#ifdef _WIN32
    UniqueHandle m_folder;
#else
    UniqueFd m_folder;
#endif
};

}  // namespace platform
