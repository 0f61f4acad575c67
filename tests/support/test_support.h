// Small helpers for tests that run real processes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "measure/process_usage.h"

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

// Polls until the condition holds or the time is up; returns the last result.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Quotes a path for a command line of the shell's rules.
std::string Quoted(const std::filesystem::path& path);

}  // namespace test_support
