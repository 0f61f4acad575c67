// The parts of bench_support that ask the system: signals, /proc and waitid.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bench_support.h"
#include "parse_number.h"

namespace bench_support {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

namespace {

sigset_t EndRequestSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

}  // namespace

void HoldEndRequests() {
    const sigset_t signals = EndRequestSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void Pause(Clock::duration duration) {
    const sigset_t signals = EndRequestSignals();
    const Clock::time_point end = Clock::now() + duration;
    for (;;) {
        const Clock::duration left = std::max(Clock::duration::zero(), end - Clock::now());
        const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(left);
        const timespec timeout{
            static_cast<time_t>(wholeSeconds.count()),
            static_cast<long>(std::chrono::nanoseconds(left - wholeSeconds).count())};
        if (::sigtimedwait(&signals, nullptr, &timeout) > 0) throw Interrupted{};
        if (errno == EINTR) continue;
        // Normally the time is up (EAGAIN); should the wait itself fail, the
        // pause still lasts as long as asked.
        std::this_thread::sleep_until(end);
        return;
    }
}

std::vector<Child> ListChildren() {
    const pid_t self = ::getpid();
    std::vector<Child> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        pid_t pid = 0;
        if (!ParseNumber(entry.path().filename().string(), pid)) continue;
        std::ifstream statFile(entry.path() / "stat");
        std::string stat;
        if (!std::getline(statFile, stat)) continue;  // it has gone meanwhile
        // The program name in parentheses may hold any character, even ")", so
        // the fields are counted from its last parenthesis.
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) continue;
        std::istringstream fields(stat.substr(nameEnd + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == self) children.push_back({pid, state == 'Z'});
    }
    return children;
}

void KillProcess(ProcessId pid) { ::kill(pid, SIGKILL); }

void KillChildren() {
    for (const Child& child : ListChildren()) {
        ::kill(child.pid, SIGKILL);
        siginfo_t ending{};
        while (::waitid(P_PID, static_cast<id_t>(child.pid), &ending, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
    }
}

}  // namespace bench_support
