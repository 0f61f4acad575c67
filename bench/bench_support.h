// What the benchmarks that start real processes share: ending a run when asked
// without leaving children behind, reading their options and printing.
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace bench_support {

// A folder of our own under the temporary folder, removed with what it holds;
// the working folder leaves it first.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& prefix);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};

using Clock = std::chrono::steady_clock;

// Thrown when the run is asked to end, so that the scopes unwind through the
// guards that stop the monitor and kill the children.
struct Interrupted {};

// Called before any thread exists. Ending at once on Ctrl-C (on POSIX also
// SIGTERM and SIGHUP; on Windows also closing the console, logging off and
// shutting down) would leave the children running, so the request waits for
// Pause or ThrowIfInterrupted to take it. On POSIX the signals are blocked, so
// that every thread inherits the mask; the children get an empty mask from
// SpawnProcess. On Windows a console control handler notes the request; when
// the system would end the process right after it (closing the console,
// logging off), it holds that end off for the system's grace period, in which
// the run unwinds and kills the children.
void HoldEndRequests();

// Waits for the duration; throws Interrupted when an end is asked meanwhile.
void Pause(Clock::duration duration);
void ThrowIfInterrupted();

// Runs the measuring and printing of a benchmark, then prints how many
// children are left as its last line and returns 0. Should an end be asked
// meanwhile, it says on stderr how many are left behind and returns 130.
int RunThenCountChildren(const std::function<void()>& run);

#ifdef _WIN32
using ProcessId = unsigned long;  // DWORD, without <windows.h> and its macros
#else
using ProcessId = pid_t;
#endif

struct Child {
    ProcessId pid = 0;
    // A zombie on POSIX; on Windows one that has ended while somebody still
    // holds a handle to it.
    bool ended = false;
};

// Our children, running or ended and not reaped yet. Found through the system's
// list of processes (/proc, or a Toolhelp snapshot on Windows), so that those
// the monitor started, whose ids it keeps to itself, are found too.
std::vector<Child> ListChildren();

// Ends the process at once (SIGKILL, TerminateProcess) and leaves the reaping
// to whoever started it.
void KillProcess(ProcessId pid);

// Waits for each to end but leaves the reaping to the process handle that holds
// it: on POSIX a pid reaped behind the handle's back could be reused by a
// stranger before the handle goes.
void KillChildren();

// Declared after the monitor or process handle it guards, so that it goes
// first and the handle then reaps a child that has already ended. Finding the
// children afresh also covers one that a failed Start left behind.
class ChildKiller {
  public:
    ChildKiller() = default;
    ChildKiller(const ChildKiller&) = delete;
    ChildKiller& operator=(const ChildKiller&) = delete;
    ~ChildKiller() { KillChildren(); }
};

// An option "--name N" that sets a whole number of at least `least`.
struct NumberOption {
    std::string_view name;
    int* value;
    int least;
};

// Reads the options "--name N" given. For a name it does not know, a missing or
// malformed number, or one below its least, it prints "Usage: <program> " and
// `usage` to stderr and returns false.
bool ReadOptions(int argc, char** argv, std::initializer_list<NumberOption> options,
                 const char* usage);

#ifdef __MINGW_PRINTF_FORMAT
// MinGW's printf family is the C99 one (%zu, %lld), which plain "printf" would
// check as the system's older one.
#define BENCH_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define BENCH_PRINTF_FORMAT printf
#endif
// As long as the text needs, so that a long failure message is never cut off.
std::string Format(const char* format, ...) __attribute__((format(BENCH_PRINTF_FORMAT, 1, 2)));

// A line on stderr at once, so that a long run shows where it is.
void Progress(const std::string& text);

// The median of figures (of the middle two, where they are even in number),
// the best (lowest) and the worst (highest); none may be asked of no figures.
struct Spread {
    double median = 0;
    double best = 0;
    double worst = 0;
};
Spread SpreadOf(std::vector<double> figures);
double Median(std::vector<double> figures);

}  // namespace bench_support
