// Starting a program as a child process and watching it end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "unique_fd.h"

namespace platform {

// A child process of ours, held through a pidfd where one could be had and
// otherwise by its pid alone, which names it until we reap it. Closing the
// handle never leaves a zombie: a child that has ended is reaped at once, and
// one that is still running is reaped whenever it ends, though nobody watches
// it any more.
class ProcessHandle {
  public:
    enum class WaitResult { Ended, TimedOut, Failed };

    ProcessHandle() = default;
    ProcessHandle(pid_t pid, UniqueFd pidfd);
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ~ProcessHandle();

    bool IsOpen() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // Waits up to the time-out for the process to end; never reaps it. Failed
    // when there is no process or the wait itself fails (interruptions are
    // retried, other errors a few times): that says nothing about whether the
    // process runs, and *error, when given, says why.
    WaitResult Wait(std::chrono::milliseconds timeout, int* error = nullptr) const;

    void Close();

  private:
    pid_t m_pid = 0;
    UniqueFd m_pidfd;
};

struct SpawnResult {
    ProcessHandle process;
    int error = 0;  // errno of the failure, 0 on success
};

// Starts words[0], looked up on PATH when it has no slash, with words as its
// arguments. The child gets a session of its own, descriptors 0, 1 and 2 and no
// other, default signal dispositions, an empty signal mask, and our environment,
// working directory and priority. Failures to run the program (missing, not
// executable, not a program) come back as the error number, EISDIR for a
// directory named with a slash; no shell is ever involved. A program that was
// started always comes back as an open handle.
SpawnResult SpawnProcess(const std::vector<std::string>& words);

}  // namespace platform
