/*
 * Starts programs with posix_spawnp and follows each child through two things: a pidfd to wait on
 * and a pid to reap by. SpawnProcess prepares the arguments and spawn settings, then hands both to
 * a ProcessHandle. Wait only polls the pidfd and leaves an ended child unreaped; reaping is left
 * to Close, which the destructor and move assignment also go through.
 */
#include "process.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <system_error>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// Owns the C library's object for one scope. Destroy may only follow an init that succeeded, so
// the init result is kept, and copying is deleted because two owners would destroy the same object
// twice.
class SpawnFileActions {
  public:
    SpawnFileActions() { m_error = ::posix_spawn_file_actions_init(&m_actions); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    ~SpawnFileActions() {
        if (m_error == 0) ::posix_spawn_file_actions_destroy(&m_actions);
    }
    int Error() const { return m_error; }
    posix_spawn_file_actions_t* Get() { return &m_actions; }

  private:
    posix_spawn_file_actions_t m_actions{};
    int m_error = 0;
};

// Same ownership as above, for the attributes; Error() has to be checked before Get() is used.
class SpawnAttributes {
  public:
    SpawnAttributes() { m_error = ::posix_spawnattr_init(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() {
        if (m_error == 0) ::posix_spawnattr_destroy(&m_attributes);
    }
    int Error() const { return m_error; }
    posix_spawnattr_t* Get() { return &m_attributes; }

  private:
    posix_spawnattr_t m_attributes{};
    int m_error = 0;
};

// Returns true once the child is reaped, or is not ours to reap.
bool TryReap(pid_t pid) {
    for (;;) {
        int status = 0;
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid) return true;
        if (result == 0) return false;
        if (errno == EINTR) continue;
        return true;  // ECHILD: somebody else has reaped it (or SIGCHLD is ignored)
    }
}

void ReapWhenEnded(pid_t pid) {
    try {
        // The pid is captured by value because the detached thread outlives this call. It blocks
        // in waitpid until the child ends, retrying only after an interruption.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child stays a zombie until we exit; nothing worse.
    }
}

// The system calls a directory not executable; a name with no slash is looked
// up on PATH and names no one file.
bool NamesADirectory(const std::string& program) {
    struct stat status {};
    return program.find('/') != std::string::npos && ::stat(program.c_str(), &status) == 0 &&
           S_ISDIR(status.st_mode);
}

}  // namespace

ProcessHandle::ProcessHandle(pid_t pid, UniqueFd pidfd) : m_pid(pid), m_pidfd(std::move(pidfd)) {}

// The source is left with pid 0, so its destructor has nothing to reap.
ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : m_pid(std::exchange(other.m_pid, 0)), m_pidfd(std::move(other.m_pidfd)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        // The child held so far must be let go before its pid is overwritten, or nobody would reap
        // it.
        Close();
        m_pid = std::exchange(other.m_pid, 0);
        m_pidfd = std::move(other.m_pidfd);
    }
    return *this;
}

ProcessHandle::~ProcessHandle() { Close(); }

ProcessHandle::WaitResult ProcessHandle::Wait(std::chrono::milliseconds timeout) const {
    if (!m_pidfd.IsValid()) return WaitResult::Failed;
    using Clock = std::chrono::steady_clock;
    // Fixed once, so that interrupted polls do not start the time-out over.
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // Rounded up, so 0.4 ms left polls for 1 ms instead of spinning on 0. Past the deadline
        // the value is held at 0, since a negative one would make poll wait without end.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd entry{m_pidfd.Get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(0, left.count())));
        // A pidfd turns readable when its process ends.
        if (ready > 0) return (entry.revents & POLLIN) ? WaitResult::Ended : WaitResult::Failed;
        if (ready == 0) return WaitResult::TimedOut;
        if (errno != EINTR) return WaitResult::Failed;
    }
}

void ProcessHandle::Close() {
    // Pid 0 marks an empty handle; waitpid would take it as any child of our process group.
    if (m_pid <= 0) return;
    if (!TryReap(m_pid)) ReapWhenEnded(m_pid);
    m_pid = 0;
    m_pidfd.Reset();
}

SpawnResult SpawnProcess(const std::vector<std::string>& words) {
    SpawnResult result;
    if (words.empty() || words.front().empty()) {
        result.error = ENOENT;
        return result;
    }
    // The pointers borrow the text of words, which outlives the spawn call. The extra slot is for
    // the closing null: "ls" and "-l" make three entries.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    SpawnFileActions actions;
    SpawnAttributes attributes;
    if (actions.Error() != 0 || attributes.Error() != 0) {
        result.error = actions.Error() != 0 ? actions.Error() : attributes.Error();
        return result;
    }
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // Descriptors 0, 1 and 2 stay inherited; from 3 up they are closed in the child only.
    int error = ::posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);
    if (error == 0) error = ::posix_spawnattr_setsigdefault(attributes.Get(), &all);
    if (error == 0) error = ::posix_spawnattr_setsigmask(attributes.Get(), &none);
    if (error == 0) {
        // Without these flags the two signal sets above would be ignored.
        error = ::posix_spawnattr_setflags(attributes.Get(),
                                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    pid_t pid = 0;
    if (error == 0) {
        // Returns the error number itself, so errno is not consulted.
        error = ::posix_spawnp(&pid, argv.front(), actions.Get(), attributes.Get(), argv.data(),
                               environ);
    }
    if (error != 0) {
        result.error = error == EACCES && NamesADirectory(words.front()) ? EISDIR : error;
        return result;
    }
    // The child cannot be reaped behind our back before we wait for it, so its
    // pid still names it here.
    UniqueFd pidfd(::pidfd_open(pid, 0));
    if (!pidfd.IsValid()) {
        result.error = errno;
        ReapWhenEnded(pid);
        return result;
    }
    result.process = ProcessHandle(pid, std::move(pidfd));
    return result;
}

}  // namespace platform
