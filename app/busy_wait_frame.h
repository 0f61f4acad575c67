// The frame of a command's wait, for every front end: the blocking call runs
// on a thread of its own while the user-interface thread runs a local loop of
// the front end's.
#pragma once

#include <exception>
#include <functional>

// The front end's part of a wait.
class BusyLoop {
  public:
    virtual ~BusyLoop() = default;
    // False when the loop cannot be had (no event to wait on): the call then
    // blocks, as a plain call would.
    virtual bool IsReady() const { return true; }
    // Runs on the calling thread until Done has been called; windows stay
    // alive, the user's input to them is dropped.
    virtual void RunUntilDone() = 0;
    // Runs on the call's thread once the call has returned; must touch nothing
    // that thread made.
    virtual void Done() = 0;
};

// Runs `call` on a thread of its own and returns once it has returned, with
// `loop` running meanwhile; what it threw, if anything. `call` must not touch
// windows, nor anything the user-interface thread uses meanwhile.
std::exception_ptr RunWithLoop(const std::function<void()>& call, BusyLoop& loop);
