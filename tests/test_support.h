// Small helpers for tests that run real processes.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

void WriteFile(const std::filesystem::path& path, const std::string& content, unsigned mode = 0644);
std::string ReadFile(const std::filesystem::path& path);

int CountOpenFds();
int CountThreads();
// VmRSS of this process, in KiB.
long ResidentKiB();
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

// Polls until the condition holds or the time is up; returns the last result.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Quotes a path for a command line of the shell's rules.
std::string Quoted(const std::filesystem::path& path);

}  // namespace test_support
