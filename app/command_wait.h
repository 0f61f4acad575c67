// A command's wait as the window's logic holds it: the call that runs on a
// thread of its own, and the rest of the command, which runs once after the
// call has returned, in whichever frame of the user-interface thread comes to
// it first: the command's own once the wait's loop is over, or the end of the
// session from inside that loop, where the program may be ended as soon as
// the end returns.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

class CommandWait {
  public:
    // `rest` gets what the call threw, if anything.
    explicit CommandWait(std::function<void(std::exception_ptr)> rest) : m_rest(std::move(rest)) {}
    CommandWait(const CommandWait&) = delete;
    CommandWait& operator=(const CommandWait&) = delete;

    // Runs `call` here, on the call's thread, and tells the wait its end.
    void RunCall(const std::function<void()>& call) noexcept;
    // Waits up to `limit` for the call to return; false when it has not.
    bool WaitForCall(std::chrono::milliseconds limit);
    // Runs the rest, once the call has returned, unless it has run or been dropped.
    void Finish();
    // The rest will never run: the program ends without it.
    void Drop() { m_restDone = true; }

  private:
    std::function<void(std::exception_ptr)> m_rest;
    bool m_restDone = false;  // the user-interface thread's
    std::mutex m_mutex;
    std::condition_variable m_returned;
    bool m_callReturned = false;   // guarded by m_mutex
    std::exception_ptr m_failure;  // guarded by m_mutex
};
