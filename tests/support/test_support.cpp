#include "test_support.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

// Defined by the runtime of AddressSanitizer and of ThreadSanitizer alike.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
#endif

namespace test_support {

namespace fs = std::filesystem;

#ifdef _WIN32
TempDir::TempDir() {
    // No mkdtemp here: a random name, taken again should it exist.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path =
            fs::temp_directory_path() / ("boltmender-test-" + std::to_string(random()));
        // Gives false when the folder already exists, so only one made just now is taken and the
        // destructor does not remove somebody else's.
        if (fs::create_directory(path)) {
            m_path = path;
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}
#else
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "boltmender-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}
#endif

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken rights from the folder, which would keep its content from being
    // removed. Errors are swallowed, as a destructor must not throw.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

void WriteFile(const fs::path& path, const std::string& content, [[maybe_unused]] unsigned mode) {
    {
        // The inner scope closes the file, so its content is written out before the mode changes.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
#ifndef _WIN32
    ::chmod(path.c_str(), mode);
#endif
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // Asked once more at the deadline, in case it came true since the last look.
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::optional<platform::ThreadMessage> NextMessage(std::chrono::milliseconds timeout) {
    const std::shared_ptr<platform::MessageQueue> queue = platform::CurrentThreadQueue();
    // Woken by the queue's own call after each post, as a window's loop is.
    std::mutex mutex;
    std::condition_variable changed;
    bool posted = false;
    queue->SetWakeup([&] {
        {
            const std::lock_guard lock(mutex);
            posted = true;
        }
        changed.notify_one();
    });
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<platform::ThreadMessage> message;
    while (!(message = queue->Take())) {
        std::unique_lock lock(mutex);
        if (!changed.wait_until(lock, deadline, [&] { return posted; })) break;
        posted = false;
    }
    // Waits for a call in progress on the posting thread, which refers to this frame.
    queue->SetWakeup(nullptr);
    return message;
}

#ifndef _WIN32
FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_previous);
    // Past the limit the system would otherwise end the process instead of failing the write.
    m_previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit lowered{bytes, m_previous.rlim_max};
    m_applied = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
}

void FileSizeLimit::Lift() {
    if (!std::exchange(m_applied, false)) return;
    ::setrlimit(RLIMIT_FSIZE, &m_previous);
    ::signal(SIGXFSZ, m_previousHandler);
}

namespace {

bool MakeSparseFile(const fs::path& path, std::uintmax_t size) {
    std::error_code error;
    if (!fs::exists(path, error)) WriteFile(path, "");
    // Growing the file this way writes no data, so a big log takes hardly any disk space where the
    // file system supports holes.
    fs::resize_file(path, size, error);
    return !error;
}

}  // namespace

LogAtSizeLimit::LogAtSizeLimit(const fs::path& log)
    : m_made(MakeSparseFile(log, kSize)), m_limit(m_made ? kSize : RLIM_INFINITY) {}

// The symbol is weak, so its address is null unless a sanitizer runtime defines it; the function
// itself is not called.
bool SanitizerRuntimeLoaded() { return __sanitizer_get_current_allocated_bytes != nullptr; }

DescriptorLimit::DescriptorLimit(std::optional<rlim_t> limit) {
    if (::getrlimit(RLIMIT_NOFILE, &m_previous) != 0) throw std::runtime_error("getrlimit failed");
    if (!limit) {
        // open takes the lowest free descriptor, so all up to the last spare are
        // in use and a limit just above it leaves none to take.
        constexpr int kOpenAtLeast = 16;
        // With descriptors 0 to 4 in use, 5 to 15 are opened and the limit becomes 16; with 0 to
        // 20 in use, 21 is opened and the limit becomes 22.
        int spare = -1;
        while ((spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0) {
            m_spares.push_back(spare);
            if (spare >= kOpenAtLeast - 1) break;
        }
        limit = static_cast<rlim_t>(m_spares.empty() ? 0 : m_spares.back() + 1);
    }
    rlimit lowered = m_previous;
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

namespace {

struct ProcessStat {
    char state = 0;  // 0 when the process is gone
    pid_t parent = 0;
};

ProcessStat ReadStat(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    ProcessStat stat;
    if (!std::getline(file, line)) return stat;
    // "pid (comm) state ppid ...": comm may hold blanks, so read after the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return stat;
    // From "42 (my prog) S 7" this reads state S and parent 7.
    std::istringstream rest(line.substr(close + 2));
    rest >> stat.state >> stat.parent;
    return stat;
}

}  // namespace

std::vector<pid_t> ZombieChildren() {
    std::vector<pid_t> zombies;
    const pid_t self = ::getpid();
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        const ProcessStat stat = ReadStat(pid);
        if (stat.parent == self && stat.state == 'Z') zombies.push_back(pid);
    }
    return zombies;
}

bool IsAlive(pid_t pid) {
    const char state = ReadStat(pid).state;
    return state != 0 && state != 'Z';
}

std::vector<pid_t> ReadPids(const fs::path& file) {
    std::vector<pid_t> pids;
    std::ifstream in(file);
    pid_t pid = 0;
    while (in >> pid) pids.push_back(pid);
    return pids;
}

void KillAll(const std::vector<pid_t>& pids) {
    // Only our own children: a recorded pid that has ended and been reaped may
    // name somebody else's process by now, as pids come round quickly.
    for (const pid_t pid : pids) {
        // kill takes 0 and negative numbers for whole groups of processes, so those are kept out.
        if (pid > 0 && ReadStat(pid).parent == ::getpid()) ::kill(pid, SIGKILL);
    }
}

int NiceOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    // Fields 3 to 19 of the file; the nice value is field 19.
    for (int index = 3; index <= 19; ++index) rest >> field;
    return std::stoi(field);
}

std::string Quoted(const fs::path& path) {
    // A quote in the path closes the quoted part, adds an escaped quote and opens it again: a'b
    // becomes 'a'\''b'.
    std::string quoted = "'";
    for (const char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Recorded(const fs::path& pids, const std::string& body) {
    // The quoting keeps $$ from an outer shell, so it is the pid of the inner sh, which then runs
    // `body`.
    return "sh -c " + Quoted("echo $$ >> " + Quoted(pids) + "; " + body);
}

std::string RecordedOnceThen(const fs::path& pids, const fs::path& marker, const std::string& first,
                             const std::string& later) {
    // Without the marker the test fails, the marker is made and `first` runs. With it `later`
    // runs, and has to end or replace the shell, or `first` would follow.
    return Recorded(pids, "[ -e " + Quoted(marker) + " ] && " + later + "; touch " +
                              Quoted(marker) + "; " + first);
}

CommandResult RunShellCommand(const std::string& commandLine) {
    struct PipeCloser {
        void operator()(FILE* pipe) const { ::pclose(pipe); }
    };
    CommandResult result;
    std::unique_ptr<FILE, PipeCloser> pipe(::popen(commandLine.c_str(), "r"));
    if (!pipe) return result;
    char buffer[4096];
    while (const std::size_t got = ::fread(buffer, 1, sizeof buffer, pipe.get()))
        result.output.append(buffer, got);
    // Released first, so that the pipe is closed only once and its status can be read; the deleter
    // is for an exception while reading. A command ended by a signal leaves exitCode as it was.
    const int status = ::pclose(pipe.release());
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

#endif

}  // namespace test_support
