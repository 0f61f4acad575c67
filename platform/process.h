// Starting a program as a child process and watching it end.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/failure.h"
#include "platform/process_identity.h"
#include "platform/wake_event.h"

#ifdef _WIN32
#include "platform/win32/unique_handle.h"
#else
#include <sys/types.h>

#include "platform/posix/unique_fd.h"
#endif

namespace platform {

// A process we started, or one that runs and was opened by its identity. On
// POSIX it is held through a pidfd where one could be had and otherwise by its
// pid alone, which names a child until we reap it (one opened by its identity
// always has a pidfd: only a child's end can be awaited otherwise). Closing the
// handle never leaves a zombie: a child that has ended is reaped at once, and
// one that is still running is reaped whenever it ends, though nobody watches
// it any more. On Windows it is the one process handle that process creation,
// or the opening, returns; closing it leaves the process be.
class ProcessHandle {
  public:
    enum class State { Ended, Running };

    ProcessHandle() = default;
#ifdef _WIN32
    explicit ProcessHandle(UniqueHandle process);
#else
    // pidfdError: the system's error code when no pidfd could be had;
    // started: the process's start where it is known already, else 0.
    ProcessHandle(pid_t pid, UniqueFd pidfd, int pidfdError = 0, std::uint64_t started = 0);
#endif
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ~ProcessHandle();

#ifdef _WIN32
    bool IsOpen() const { return m_process.IsValid(); }
    void* NativeHandle() const { return m_process.Get(); }
#else
    bool IsOpen() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
#endif

    // Waits up to the time-out for the process to end, Running when it has
    // not; never reaps it. Failed (Wait) when there is no process or the wait
    // itself fails (interruptions are retried, other errors a few times): that
    // says nothing about whether the process runs.
    Result<State> Wait(std::chrono::milliseconds timeout) const;

    enum class EndOrWake { Ended, Woken, TimedOut };
    // Waits up to the time-out for the process to end or `wake` to be set,
    // Woken when both have. Failed (Wait), at once or when the wait fails,
    // where the end cannot be awaited so (no process, no event, a child
    // tracked by its pid alone; with EndCannotBeAwaited's code): the caller
    // then has to look at the process itself.
    Result<EndOrWake> WaitForEndOrWake(const WakeEvent& wake,
                                       std::chrono::milliseconds timeout) const;
    // Why WaitForEndOrWake cannot wait on the end with `wake`, as a Wait failure
    // with the code of what could not be made (the event, on POSIX the pidfd);
    // nothing when it can.
    std::optional<Failure> EndCannotBeAwaited(const WakeEvent& wake) const;

    // What names the process, so that it can be opened again by another
    // program, or a later run of this one (OpenRunningProcess). Failed (Wait)
    // when the system does not tell its start.
    Result<ProcessIdentity> Identity() const;

    void Close();

  private:
#ifdef _WIN32
    UniqueHandle m_process;
#else
    pid_t m_pid = 0;
    UniqueFd m_pidfd;
    int m_pidfdError = 0;
    // Known for a process opened by its identity, whose id another process may
    // have by the time it is asked for: only a child's id is ours until reaped.
    std::uint64_t m_started = 0;
#endif
};

// A command line made ready to start once, so that every launch passes the
// system the same thing whatever has changed since: on POSIX the words of the
// shell-like splitting, on Windows the line itself, which the program parses
// as it likes.
struct PreparedCommand {
    // The program as the system finds it in the line, to name it in texts:
    // the first word, or on Windows the first token as process creation reads
    // it (up to a blank, or between double quotes). Empty for a line of blanks.
    std::string program;
#ifdef _WIN32
    std::wstring line;
#else
    std::vector<std::string> words;
#endif
};

// The line's refusal when CheckCommandLineText (and on POSIX the splitting)
// refuses it, otherwise the command to start.
Result<PreparedCommand, CommandLineRefusal> PrepareCommand(const std::string& commandLine);

// Starts a prepared command; a program that was started always comes back as
// an open handle, and one that was not as a Spawn failure on the program (on
// Windows UnquotedPathWithBlanks where that is why none was found). On Windows the line goes whole
// to CreateProcessW, which finds the program in it, with our environment and working folder, no
// inherited handles, and the normal priority class whatever the caller's.
Result<ProcessHandle> SpawnProcess(const PreparedCommand& command);

// Opens the process that `identity` names while it runs, to be watched as if we
// had started it: an open handle, whose end can be awaited. A handle that is
// not open when that process has ended or its id names another process now; a
// failure (Wait) when the system cannot tell (no descriptor left, no right to
// look at the process).
Result<ProcessHandle> OpenRunningProcess(const ProcessIdentity& identity);

// Runs `change` while no program is being started, for a change of the
// environment that our programs inherit: a start on another thread reads it.
void WhileNoProgramStarts(const std::function<void()>& change);

#ifndef _WIN32
// Starts words[0], looked up on PATH when it has no slash, with words as its
// arguments. The child gets a session of its own, descriptors 0, 1 and 2 and no
// other, default signal dispositions, an empty signal mask, and our environment,
// working directory and priority. Failures to run the program (missing, not
// executable, not a program) come back as the error number, EISDIR for a
// directory named with a slash; no shell is ever involved. A program that was
// started always comes back as an open handle.
Result<ProcessHandle> SpawnProcess(const std::vector<std::string>& words);
#endif

}  // namespace platform
