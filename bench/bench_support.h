// What the benchmarks that start real processes share: ending a run when asked
// without leaving children behind, reading their options and printing.
#pragma once

#include <sys/types.h>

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

// Blocked before any thread exists, so that every thread inherits the mask and
// the signals wait for Pause or ThrowIfInterrupted to take them: dying of one
// would leave the children running. The children get an empty mask from
// SpawnProcess.
void BlockEndRequestSignals();

// Waits for the duration; throws Interrupted when an end is asked meanwhile.
void Pause(Clock::duration duration);
void ThrowIfInterrupted();

// Runs the measuring and printing of a benchmark, then prints how many
// children are left as its last line and returns 0. Should an end be asked
// meanwhile, it says on stderr how many are left behind and returns 130.
int RunThenCountChildren(const std::function<void()>& run);

struct Child {
    pid_t pid = 0;
    // The letter of /proc/<pid>/stat: 'Z' for one that has ended.
    char state = 0;
};

// Our children, running or ended and not reaped yet. Found through /proc, so
// that those the monitor started, whose pids it keeps to itself, are found too.
std::vector<Child> ListChildren();

// Waits for each to end but leaves the reaping to the process handle that holds
// it: a pid reaped behind the handle's back could be reused by a stranger
// before the handle goes.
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

// As long as the text needs, so that a long failure message is never cut off.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line on stderr at once, so that a long run shows where it is.
void Progress(const std::string& text);

}  // namespace bench_support
