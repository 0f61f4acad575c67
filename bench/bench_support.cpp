#include "bench_support.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bench_support {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(m_path, ignored);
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

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const char* const last = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), last, value);
    return error == std::errc() && stop == last && !text.empty();
}

}  // namespace

void BlockEndRequestSignals() {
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

void ThrowIfInterrupted() { Pause(Clock::duration::zero()); }

int RunThenCountChildren(const std::function<void()>& run) {
    try {
        run();
    } catch (const Interrupted&) {
        std::fprintf(stderr, "Interrupted; %zu children left behind.\n", ListChildren().size());
        return 130;
    }
    std::printf("\nChildren left running or unreaped: %zu\n", ListChildren().size());
    return 0;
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
        Child child{pid, 0};
        pid_t parent = 0;
        if (fields >> child.state >> parent && parent == self) children.push_back(child);
    }
    return children;
}

void KillChildren() {
    for (const Child& child : ListChildren()) {
        ::kill(child.pid, SIGKILL);
        siginfo_t ending{};
        while (::waitid(P_PID, static_cast<id_t>(child.pid), &ending, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
    }
}

namespace {

bool ParseNumberOptions(int argc, char** argv, std::initializer_list<NumberOption> options) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view name = argv[index];
        const auto option =
            std::find_if(options.begin(), options.end(),
                         [name](const NumberOption& known) { return known.name == name; });
        if (option == options.end() || index + 1 >= argc) return false;
        if (!ParseNumber(std::string_view(argv[++index]), *option->value) ||
            *option->value < option->least) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadOptions(int argc, char** argv, std::initializer_list<NumberOption> options,
                 const char* usage) {
    if (ParseNumberOptions(argc, argv, options)) return true;
    std::fprintf(stderr, "Usage: %s %s", argv[0], usage);
    return false;
}

std::string Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    // The room for the terminating null is the string's own.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

void Progress(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace bench_support
