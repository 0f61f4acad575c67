// How a later launch in a folder reaches the copy of the program that holds
// it: the holder opens a door under its folder lock's names, and a copy that
// the lock refused asks through it for the running copy's window. Only the
// same user's programs reach a door, and neither side waits on the other
// longer than a few seconds.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace platform {

class InstanceDoor {
  public:
    InstanceDoor();
    InstanceDoor(const InstanceDoor&) = delete;
    InstanceDoor& operator=(const InstanceDoor&) = delete;
    ~InstanceDoor();

    // Opens the door under `names` (FolderLock::HeldNames), closing one open
    // before. Each request that comes is posted to the calling thread's queue
    // as `message`, its text the launch's token (empty when it had none), and
    // answered as soon as it is posted.
    [[nodiscard]] std::optional<Failure> Open(const std::vector<std::string>& names,
                                              unsigned message);
    void Close();

    // What the system's side of the door holds, shared with whatever answers it.
    struct State;

  private:
    std::shared_ptr<State> m_state;
};

// Asks the copy whose door is under one of `names` (FolderLock::NamesOf) to
// bring its window to the front, passing `launchToken` (the startup
// notification's id or the activation token this launch was given). A
// failure (ReachRunningCopy) when no door answered.
[[nodiscard]] std::optional<Failure> AskRunningCopyToShow(const std::vector<std::string>& names,
                                                          const std::string& launchToken);

}  // namespace platform
