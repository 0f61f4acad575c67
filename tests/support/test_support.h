// Small helpers for tests that run real processes.
#pragma once

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/thread_messages.h"
#ifndef _WIN32
#include "measure/process_usage.h"
#endif

namespace test_support {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};

// The mode is POSIX's; Windows has no use for it.
void WriteFile(const std::filesystem::path& path, const std::string& content, unsigned mode = 0644);
std::string ReadFile(const std::filesystem::path& path);

// Polls until the condition holds or the time is up; returns the last result.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// The next message posted to this thread, or nullopt after the time-out. It
// takes the queue's wakeup while it waits: not for a thread with a window's
// logic on it, whose pump has it.
std::optional<platform::ThreadMessage> NextMessage(std::chrono::milliseconds timeout);

#ifndef _WIN32

using measure::CountOpenFds;
using measure::CountThreads;
using measure::ResidentKiB;
std::vector<pid_t> ZombieChildren();
bool IsAlive(pid_t pid);
// The pids a test program wrote, one per line, in order.
std::vector<pid_t> ReadPids(const std::filesystem::path& file);
void KillAll(const std::vector<pid_t>& pids);
// Nice value and state letter from /proc/<pid>/stat.
int NiceOf(pid_t pid);

// Whether a sanitizer's runtime is in this program. Its checks take descriptors
// of their own (they test memory through a pipe), so they fail wrongly while a
// DescriptorLimit leaves none.
bool SanitizerRuntimeLoaded();

// Lowers this process's soft limit on descriptors for as long as it lives: to
// the given limit, or without one to the descriptors already open (at least
// 16, taken with spare ones first), so that no new descriptor can be had while
// a program started meanwhile still has a few for itself.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(std::optional<rlim_t> limit = std::nullopt);
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;
    ~DescriptorLimit();

  private:
    rlimit m_previous{};
    std::vector<int> m_spares;
};

// Lowers the largest file size this process, and what it starts meanwhile,
// may write, and restores it.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() { Lift(); }

    bool Applied() const { return m_applied; }
    void Lift();

  private:
    rlimit m_previous{};
    sighandler_t m_previousHandler = SIG_DFL;
    bool m_applied = false;
};

// A log file every write to which fails with EFBIG while the limit lasts: it
// already has the largest size allowed (sparse, so it takes no room).
class LogAtSizeLimit {
  public:
    explicit LogAtSizeLimit(const std::filesystem::path& log);
    bool Applied() const { return m_made && m_limit.Applied(); }

  private:
    static constexpr rlim_t kSize = rlim_t(1) << 30;
    bool m_made;
    FileSizeLimit m_limit;
};

// Quotes a path for a command line of the shell's rules.
std::string Quoted(const std::filesystem::path& path);

// A shell command that appends its pid to `pids` before it runs `body`.
std::string Recorded(const std::filesystem::path& pids, const std::string& body);
// As Recorded; runs `first` the first time, when `marker` does not exist yet,
// and `later` every time after.
std::string RecordedOnceThen(const std::filesystem::path& pids, const std::filesystem::path& marker,
                             const std::string& first, const std::string& later);

struct CommandResult {
    int exitCode = -1;  // -1 unless the command exited normally
    std::string output;
};
// Runs a shell command line as a process of its own and collects what it
// writes to standard output.
CommandResult RunShellCommand(const std::string& commandLine);
#endif

}  // namespace test_support
