#include "platform/termination_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/posix/unique_fd.h"

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler's end, set before any handler is installed.
volatile sig_atomic_t g_writeDescriptor = -1;

// The pipe's ends, for the life of the process: the handler lets go of its
// end before it is closed, so that no write can reach a file that comes to
// have its number.
struct SignalPipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
    ~SignalPipe() { g_writeDescriptor = -1; }
};
SignalPipe g_pipe;

extern "C" void OnTerminationSignal(int) {
    // Only what is safe in a handler: one write, which never blocks; a full
    // pipe already says that a signal came.
    const int saved = errno;
    const char byte = 1;
    if (g_writeDescriptor >= 0) (void)!::write(g_writeDescriptor, &byte, 1);
    errno = saved;
}

std::optional<Failure> Catch() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return Failure{Operation::WatchSignals, errno};
    g_pipe.readEnd.Reset(ends[0]);
    g_pipe.writeEnd.Reset(ends[1]);
    g_writeDescriptor = ends[1];
    for (const int signal : kSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        // Whatever a signal interrupts goes on as if it had not come.
        action.sa_flags = SA_RESTART;
        ::sigemptyset(&action.sa_mask);
        if (::sigaction(signal, &action, nullptr) != 0)
            return Failure{Operation::WatchSignals, errno};
    }
    return std::nullopt;
}

std::optional<Failure> g_failure;

}  // namespace

std::optional<Failure> CatchTerminationSignals() {
    static const bool caught = [] {
        g_failure = Catch();
        return true;
    }();
    (void)caught;
    return g_failure;
}

std::optional<Failure> TerminationSignalsFailure() { return g_failure; }

int TerminationSignalDescriptor() { return g_pipe.readEnd.IsValid() ? g_pipe.readEnd.Get() : -1; }

bool TakeTerminationSignals() {
    if (!g_pipe.readEnd.IsValid()) return false;
    bool came = false;
    char bytes[64];
    ssize_t got;
    while ((got = ::read(g_pipe.readEnd.Get(), bytes, sizeof bytes)) > 0 ||
           (got < 0 && errno == EINTR)) {
        if (got > 0) came = true;
    }
    return came;
}

}  // namespace platform
