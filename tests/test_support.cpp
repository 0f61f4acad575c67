/*
 * Gives tests temporary folders and files, a lowered descriptor limit, and facts about processes
 * read from Linux's /proc. TempDir and DescriptorLimit make their change when constructed and undo
 * it when destroyed, so their scope decides how long it lasts. The process queries are snapshots
 * that may be outdated at once; a test that expects a change polls them through WaitUntil.
 */
#include "test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Defined by the runtime of AddressSanitizer and of ThreadSanitizer alike.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace test_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "boltmender-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and `pattern`
    // holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken away its own access to the folder, which would stop the removal. The
    // error_code overloads keep file system errors from being thrown out of the destructor.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

void WriteFile(const fs::path& path, const std::string& content, unsigned mode) {
    {
        // The inner block closes the stream, so the content is written out before the mode
        // changes. Setting the mode separately makes it exact: 0666 stays 0666 even under a umask
        // of 022.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    ::chmod(path.c_str(), mode);
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The weak symbol has a null address unless a runtime defines it, so it is only compared here and
// never called.
bool SanitizerRuntimeLoaded() { return __sanitizer_get_current_allocated_bytes != nullptr; }

DescriptorLimit::DescriptorLimit(std::optional<rlim_t> limit) {
    if (::getrlimit(RLIMIT_NOFILE, &m_previous) != 0) throw std::runtime_error("getrlimit failed");
    if (!limit) {
        // open takes the lowest free descriptor, so all up to the last spare are
        // in use and a limit just above it leaves none to take.
        constexpr int kOpenAtLeast = 16;
        int spare = -1;
        // With descriptors 0 to 4 open, the spares are 5 to 15 and the limit becomes 16; with 0 to
        // 19 open, one spare takes 20 and the limit becomes 21. O_CLOEXEC keeps the spares out of
        // started programs, which leaves those numbers free for them.
        while ((spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0) {
            m_spares.push_back(spare);
            if (spare >= kOpenAtLeast - 1) break;
        }
        limit = static_cast<rlim_t>(m_spares.empty() ? 0 : m_spares.back() + 1);
    }
    rlimit lowered = m_previous;
    // Only the soft limit changes. The hard limit stays, so the destructor can raise the soft one
    // again without privileges.
    lowered.rlim_cur = *limit;
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) {
        // No destructor runs for an object whose constructor throws, so the spares are closed
        // here.
        for (const int spare : m_spares) ::close(spare);
        throw std::runtime_error("setrlimit failed");
    }
}

DescriptorLimit::~DescriptorLimit() {
    ::setrlimit(RLIMIT_NOFILE, &m_previous);
    for (const int spare : m_spares) ::close(spare);
}

int CountOpenFds() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count - 1;  // the iterator's own descriptor
}

int CountThreads() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
    return count;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // From "VmRSS:    5120 kB" the part after the colon is parsed: stol skips the blanks and
        // stops at the unit, giving 5120.
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

std::vector<pid_t> ZombieChildren() {
    std::vector<pid_t> zombies;
    const pid_t self = ::getpid();
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process can end between the listing and this read, which is no error here.
        if (!std::getline(stat, line)) continue;
        // "pid (comm) state ppid ...": comm may hold blanks, so read after the last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        // Skips the ')' and the blank after it. For "42 (a) b) Z 7" the last ')' is the one after
        // b, so the state is Z and the parent 7.
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == self && state == 'Z') zombies.push_back(std::stoi(name));
    }
    return zombies;
}

// A zombie still has its /proc entry but counts as not alive, so this turns false before the
// parent has reaped it.
bool IsAlive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

// Reading stops at the first text that is not a number; a missing file gives an empty list.
std::vector<pid_t> ReadPids(const fs::path& file) {
    std::vector<pid_t> pids;
    std::ifstream in(file);
    pid_t pid = 0;
    while (in >> pid) pids.push_back(pid);
    return pids;
}

void KillAll(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids) {
        // To kill, 0 means the caller's own process group and -1 every process it may signal, so
        // such values must not get through.
        if (pid > 0) ::kill(pid, SIGKILL);
    }
}

int NiceOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The process must still exist: on an empty line npos + 2 wraps round to 1, and substr throws
    // out_of_range.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    // Fields 3 to 19 of the file; the nice value is field 19.
    for (int index = 3; index <= 19; ++index) rest >> field;
    return std::stoi(field);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The condition gets one last test after the deadline, as it may have come true since the
        // previous one. Even a zero timeout therefore tests it.
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Inside single quotes the shell takes everything literally except the quote itself. That one is
// written by closing, adding an escaped quote and reopening: a'b becomes 'a'\''b'.
std::string Quoted(const fs::path& path) {
    std::string quoted = "'";
    for (const char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace test_support
