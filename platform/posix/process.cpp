#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <charconv>
#include <climits>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/posix/command_words.h"
#include "platform/unique_resource.h"

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using State = ProcessHandle::State;

// An error other than an interruption may be passing (no memory for a moment):
// asked again after a pause before it counts.
constexpr int kWaitAttempts = 3;
constexpr std::chrono::milliseconds kPauseAfterError{10};
// How often a child without a pidfd is looked at while we wait for its end.
constexpr std::chrono::milliseconds kChildPollStep{20};

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

Failure WaitFailed(int error) { return Failure{Operation::Wait, error}; }

Result<State> WaitOnDescriptor(int pidfd, Clock::time_point deadline) {
    for (int failures = 0;;) {
        pollfd entry{pidfd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready > 0) {
            if (entry.revents & POLLIN) return State::Ended;
            return WaitFailed((entry.revents & POLLNVAL) ? EBADF : EIO);
        }
        if (ready == 0) return State::Running;
        if (errno == EINTR) continue;
        if (++failures == kWaitAttempts) return WaitFailed(errno);
        std::this_thread::sleep_for(kPauseAfterError);
    }
}

// WNOWAIT leaves an ended child unreaped, so its pid cannot pass to another
// process before the handle is closed.
Result<State> WaitOnChild(pid_t pid, Clock::time_point deadline) {
    for (int failures = 0;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
            if (info.si_pid == pid) return State::Ended;
            const Clock::time_point now = Clock::now();
            if (now >= deadline) return State::Running;
            std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, kChildPollStep));
            continue;
        }
        if (errno == EINTR) continue;
        // Reaped behind our back (SIGCHLD ignored, or someone else's wait): it has ended.
        if (errno == ECHILD) return State::Ended;
        if (++failures == kWaitAttempts) return WaitFailed(errno);
        std::this_thread::sleep_for(kPauseAfterError);
    }
}

// The start of process `pid` in clock ticks since the boot, the 22nd field of
// /proc/<pid>/stat; ESRCH when no process has the id.
Result<std::uint64_t> StartTimeOf(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsValid()) return WaitFailed(errno == ENOENT ? ESRCH : errno);
    // The name may hold 64 bytes, each of the 50 numbers 20 digits.
    char buffer[2048];
    std::size_t size = 0;
    while (size < sizeof buffer) {
        const ssize_t got = ::read(file.Get(), buffer + size, sizeof buffer - size);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return WaitFailed(errno);
        }
        size += static_cast<std::size_t>(got);
    }
    const std::string_view line(buffer, size);
    // The fields after the name, which is in parentheses and may hold any of
    // them: the state is the third field, the start the 22nd.
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string_view::npos) return WaitFailed(EIO);
    std::string_view rest = line.substr(nameEnd + 1);
    constexpr int kFieldsBeforeStart = 22 - 3;
    for (int field = 0; field <= kFieldsBeforeStart; ++field) {
        const std::size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) return WaitFailed(EIO);
        rest.remove_prefix(begin);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (field == kFieldsBeforeStart) {
            std::uint64_t started = 0;
            const auto [stop, error] = std::from_chars(rest.data(), rest.data() + end, started);
            if (error != std::errc() || stop != rest.data() + end) return WaitFailed(EIO);
            return started;
        }
        rest.remove_prefix(end);
    }
    return WaitFailed(EIO);
}

struct SpawnFileActionsTraits {
    static int Make(posix_spawn_file_actions_t* actions) {
        return ::posix_spawn_file_actions_init(actions);
    }
    static void Destroy(posix_spawn_file_actions_t* actions) {
        ::posix_spawn_file_actions_destroy(actions);
    }
};
using SpawnFileActions = InPlaceResource<posix_spawn_file_actions_t, SpawnFileActionsTraits>;

struct SpawnAttributesTraits {
    static int Make(posix_spawnattr_t* attributes) { return ::posix_spawnattr_init(attributes); }
    static void Destroy(posix_spawnattr_t* attributes) { ::posix_spawnattr_destroy(attributes); }
};
using SpawnAttributes = InPlaceResource<posix_spawnattr_t, SpawnAttributesTraits>;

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

ProcessHandle::ProcessHandle(pid_t pid, UniqueFd pidfd, int pidfdError, std::uint64_t started)
    : m_pid(pid), m_pidfd(std::move(pidfd)), m_pidfdError(pidfdError), m_started(started) {}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : m_pid(std::exchange(other.m_pid, 0)),
      m_pidfd(std::move(other.m_pidfd)),
      m_pidfdError(std::exchange(other.m_pidfdError, 0)),
      m_started(std::exchange(other.m_started, 0)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        Close();
        m_pid = std::exchange(other.m_pid, 0);
        m_pidfd = std::move(other.m_pidfd);
        m_pidfdError = std::exchange(other.m_pidfdError, 0);
        m_started = std::exchange(other.m_started, 0);
    }
    return *this;
}

ProcessHandle::~ProcessHandle() { Close(); }

Result<ProcessHandle::State> ProcessHandle::Wait(std::chrono::milliseconds timeout) const {
    if (m_pid <= 0) return WaitFailed(ECHILD);
    const Clock::time_point deadline = Clock::now() + timeout;
    return m_pidfd.IsValid() ? WaitOnDescriptor(m_pidfd.Get(), deadline)
                             : WaitOnChild(m_pid, deadline);
}

Result<ProcessHandle::EndOrWake> ProcessHandle::WaitForEndOrWake(
    const WakeEvent& wake, std::chrono::milliseconds timeout) const {
    // No descriptor to wait on: a child known by its pid alone, or no event.
    if (std::optional<Failure> cannot = EndCannotBeAwaited(wake)) return *cannot;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        pollfd entries[] = {{wake.Descriptor(), POLLIN, 0}, {m_pidfd.Get(), POLLIN, 0}};
        const int ready = ::poll(entries, 2, MillisecondsLeft(deadline));
        if (ready == 0) return EndOrWake::TimedOut;
        if (ready < 0) {
            if (errno == EINTR) continue;
            return WaitFailed(errno);
        }
        if (entries[0].revents & POLLIN) return EndOrWake::Woken;
        if (entries[1].revents & POLLIN) return EndOrWake::Ended;
        return WaitFailed(((entries[0].revents | entries[1].revents) & POLLNVAL) ? EBADF : EIO);
    }
}

std::optional<Failure> ProcessHandle::EndCannotBeAwaited(const WakeEvent& wake) const {
    if (m_pid <= 0) return Failure{Operation::Wait, ECHILD};
    if (!wake.IsValid()) return Failure{Operation::Wait, wake.CreationError()};
    if (!m_pidfd.IsValid()) return Failure{Operation::Wait, m_pidfdError};
    return std::nullopt;
}

Result<ProcessIdentity> ProcessHandle::Identity() const {
    if (m_pid <= 0) return WaitFailed(ECHILD);
    if (m_started != 0) return ProcessIdentity{static_cast<std::uint64_t>(m_pid), m_started};
    const Result<std::uint64_t> started = StartTimeOf(m_pid);
    if (!started) return started.Failure();
    return ProcessIdentity{static_cast<std::uint64_t>(m_pid), *started};
}

// A process that is not our child is never reaped here: waitpid refuses it.
void ProcessHandle::Close() {
    if (m_pid <= 0) return;
    if (!TryReap(m_pid)) ReapWhenEnded(m_pid);
    m_pid = 0;
    m_pidfd.Reset();
    m_pidfdError = 0;
    m_started = 0;
}

Result<ProcessHandle> OpenRunningProcess(const ProcessIdentity& identity) {
    // An id no process can have names none.
    if (identity.id == 0 ||
        identity.id > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()))
        return ProcessHandle();
    const auto pid = static_cast<pid_t>(identity.id);
    // The pidfd first: a non-child's end can be awaited through it alone,
    // though it is never ours to reap.
    UniqueFd pidfd(::pidfd_open(pid, 0));
    if (!pidfd.IsValid()) {
        // No such process, or the id is a thread's, which we never start.
        if (errno == ESRCH || errno == EINVAL) return ProcessHandle();
        return WaitFailed(errno);
    }
    const Result<std::uint64_t> started = StartTimeOf(pid);
    if (!started) {
        if (started.Failure().code == ESRCH) return ProcessHandle();
        return started.Failure();
    }
    if (*started != identity.started) return ProcessHandle();
    // Still running, the process the pidfd holds has the id yet, so the start
    // read was its own; one that has ended may have passed the id on.
    const Result<State> state = WaitOnDescriptor(pidfd.Get(), Clock::now());
    if (!state) return state.Failure();
    if (*state == State::Ended) return ProcessHandle();
    return ProcessHandle(pid, std::move(pidfd), 0, identity.started);
}

namespace {

std::mutex& EnvironmentMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void WhileNoProgramStarts(const std::function<void()>& change) {
    const std::lock_guard environmentSteady(EnvironmentMutex());
    change();
}

Result<ProcessHandle> SpawnProcess(const std::vector<std::string>& words) {
    if (words.empty() || words.front().empty()) return Failure{Operation::Spawn, ENOENT};
    const auto failed = [&](int error) { return Failure{Operation::Spawn, error, words.front()}; };
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    SpawnFileActions actions;
    SpawnAttributes attributes;
    if (actions.Error() != 0 || attributes.Error() != 0)
        return failed(actions.Error() != 0 ? actions.Error() : attributes.Error());
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    int error = ::posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);
    // Every signal back to its default, those we ignore (SIGXFSZ) among them.
    if (error == 0) error = ::posix_spawnattr_setsigdefault(attributes.Get(), &all);
    if (error == 0) error = ::posix_spawnattr_setsigmask(attributes.Get(), &none);
    if (error == 0) {
        // A session of its own: no signal meant for our terminal or process
        // group (Ctrl+C, the hang-up when the terminal closes) reaches the child.
        error = ::posix_spawnattr_setflags(
            attributes.Get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    }
    pid_t pid = 0;
    if (error == 0) {
        const std::lock_guard environmentSteady(EnvironmentMutex());
        error = ::posix_spawnp(&pid, argv.front(), actions.Get(), attributes.Get(), argv.data(),
                               environ);
    }
    if (error != 0)
        return failed(error == EACCES && NamesADirectory(words.front()) ? EISDIR : error);
    // The child cannot be reaped behind our back before we wait for it, so its
    // pid still names it here. Without a pidfd (no descriptor free, or a kernel
    // without them) the pid alone tracks it: the program runs, so it is started.
    UniqueFd pidfd(::pidfd_open(pid, 0));
    const int pidfdError = pidfd.IsValid() ? 0 : errno;
    return ProcessHandle(pid, std::move(pidfd), pidfdError);
}

Result<PreparedCommand, CommandLineRefusal> PrepareCommand(const std::string& commandLine) {
    Result<CommandLineWords, CommandLineRefusal> split = SplitCommandLine(commandLine);
    if (!split) return split.Failure();
    PreparedCommand command;
    command.words = std::move(*split);
    command.program = command.words.front();
    return command;
}

Result<ProcessHandle> SpawnProcess(const PreparedCommand& command) {
    return SpawnProcess(command.words);
}

}  // namespace platform
