// Restarts a short-lived application through the monitor over and over, first
// with the real timings and then with shortened ones, and prints what the
// process holds (descriptors, threads, resident memory, zombie children) at the
// start, after a warm-up and at the end, and how many cycles run per second.
// Only prints: neither growth nor a slow machine fails it.

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/thread_message_pump.h"
#include "bench_support.h"
#include "measure/process_usage.h"
#include "monitor/app_monitor.h"
#include "platform/posix/unique_fd.h"

namespace {

namespace fs = std::filesystem;
using namespace bench_support;
using namespace std::chrono_literals;
using FractionalSeconds = std::chrono::duration<double>;

struct Options {
    int realCycles = 5;
    int shortCycles = 2000;
    int warmUpCycles = 100;
    int survivalMs = 5;
    int intervalMs = 10;
};

std::string Quoted(const fs::path& path) {
    std::string quoted = "'";
    for (const char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A fresh folder for the named pipe, removed with its contents.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "boltmender-soak-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::string("Cannot make a temporary folder");
        m_path = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    fs::path operator/(const std::string& name) const { return m_path / name; }

  private:
    fs::path m_path;
};

// The application is cat on a named pipe: it runs until the pipe is opened for
// writing and closed again, which gives it end of file. Released as soon as its
// launch has been reported, it lives just over the survival time, and yet it
// cannot end before that time is up however late the monitoring thread runs.
void Release(const fs::path& pipe) {
    const Clock::time_point deadline = Clock::now() + 60s;
    for (;;) {
        // Without a reader yet, a non-blocking open fails at once with ENXIO.
        const platform::UniqueFd writer(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (writer.IsValid()) return;
        if (errno != ENXIO && errno != EINTR)
            throw "Cannot open the pipe: " + std::to_string(errno);
        if (Clock::now() >= deadline) throw std::string("The application never opened the pipe");
        ThrowIfInterrupted();
        std::this_thread::sleep_for(1ms);
    }
}

// Waits until every child has ended and been reaped: after Stop, a thread of
// the monitor reaps the application that it no longer watches.
void WaitForChildrenToGo(Clock::duration timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (ListChildren().empty()) return;
        if (Clock::now() >= deadline) return;
        ThrowIfInterrupted();
        std::this_thread::sleep_for(1ms);
    }
}

struct Usage {
    int descriptors = 0;
    int threads = 0;
    long residentKiB = 0;
    std::size_t zombies = 0;
};

Usage Measure() {
    Usage usage;
    usage.descriptors = measure::CountOpenFds();
    usage.threads = measure::CountThreads();
    usage.residentKiB = measure::ResidentKiB();
    const std::vector<Child> children = ListChildren();
    usage.zombies = static_cast<std::size_t>(std::count_if(
        children.begin(), children.end(), [](const Child& child) { return child.ended; }));
    return usage;
}

// Stops the monitor before the children are killed: killed first, the
// application could be relaunched by a check that comes before the stop.
class Teardown {
  public:
    explicit Teardown(CAppMonitor& monitor) : m_monitor(monitor) {}
    Teardown(const Teardown&) = delete;
    Teardown& operator=(const Teardown&) = delete;
    ~Teardown() {
        m_monitor.Stop(platform::kWaitForever);
        KillChildren();
    }

  private:
    CAppMonitor& m_monitor;
};

// The monitor's reports, taken on this thread as the window takes them: from
// the window's pump, whose wake ends a wait here.
class Reports {
  public:
    Reports()
        : m_pump([this] {
              {
                  const std::lock_guard lock(m_mutex);
                  m_posted = true;
              }
              m_changed.notify_one();
          }) {}

    // Waits for the report of the next relaunch; an end asked meanwhile is
    // taken within a tenth of a second.
    platform::ThreadMessage Next(Clock::duration timeout) {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            ThrowIfInterrupted();
            if (std::optional<platform::ThreadMessage> message = m_pump.Take()) {
                if (message->message == WM_MONITOR_NOTIFY) return std::move(*message);
                continue;
            }
            if (Clock::now() >= deadline) throw std::string("No report of a relaunch came");
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, 100ms, [this] { return m_posted; });
            m_posted = false;
        }
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_posted = false;
    // Last, so that it is gone, and its wake with it, before what the wake uses.
    ThreadMessagePump m_pump;
};

struct Phase {
    std::string title;
    MonitorTimings timings;
    int cycles = 0;
    int warmUpCycles = 0;
};

void PrintUsageRow(const char* label, const std::optional<Usage>& usage) {
    if (!usage) {
        std::printf("  %-22s  %11s  %7s  %12s  %7s\n", label, "-", "-", "-", "-");
        return;
    }
    std::printf("  %-22s  %11d  %7d  %12ld  %7zu\n", label, usage->descriptors, usage->threads,
                usage->residentKiB, usage->zombies);
}

void RunPhase(const Phase& phase) {
    Progress(Format("%s: %d cycles...", phase.title.c_str(), phase.cycles));
    TempDir dir;
    const fs::path pipe = dir / "release";
    if (::mkfifo(pipe.c_str(), 0600) != 0) throw std::string("Cannot make the named pipe");
    const std::string commandLine = "cat " + Quoted(pipe);

    std::optional<Usage> start;
    std::optional<Usage> warm;
    std::optional<Usage> end;
    std::optional<Usage> afterTeardown;
    std::string failure;
    int relaunches = 0;
    double seconds = 0;
    {
        Reports reports;
        CAppMonitor monitor(phase.timings);
        Teardown teardown(monitor);
        start = Measure();
        try {
            monitor.Start(commandLine);
        } catch (const std::string& text) {
            failure = "Start failed: " + text;
        }
        const Clock::time_point begin = Clock::now();
        // Generous: a cycle takes the survival time and a check interval.
        const Clock::duration patience =
            2 * (phase.timings.survival + phase.timings.checkInterval) + 60s;
        while (failure.empty() && relaunches < phase.cycles) {
            Release(pipe);
            const platform::ThreadMessage message = reports.Next(patience);
            if (message.wParam == 0) {
                failure = Format("relaunch %d failed: ", relaunches + 1) +
                          (message.text ? *message.text : std::string("(no text)"));
                break;
            }
            ++relaunches;
            // Measured while the new application waits on the pipe, when the
            // monitoring thread holds only what it holds between relaunches.
            if (relaunches == phase.warmUpCycles) warm = Measure();
            if (relaunches % 500 == 0) Progress(Format("  %d cycles", relaunches));
        }
        seconds = FractionalSeconds(Clock::now() - begin).count();
        if (relaunches > 0) end = Measure();
        // Stopped first, so that no check can start the last application again
        // once it is released.
        monitor.Stop(platform::kWaitForever);
        if (failure.empty()) Release(pipe);
        WaitForChildrenToGo(5s);
    }
    afterTeardown = Measure();

    while (!failure.empty() && failure.back() == '\n') failure.pop_back();
    while (!failure.empty() && failure.back() == '\r') failure.pop_back();
    std::printf("\n%s (survival %lld ms, check interval %lld ms), %d cycles\n", phase.title.c_str(),
                static_cast<long long>(phase.timings.survival.count()),
                static_cast<long long>(phase.timings.checkInterval.count()), phase.cycles);
    std::printf("  %-22s  %11s  %7s  %12s  %7s\n", "", "descriptors", "threads", "resident KiB",
                "zombies");
    PrintUsageRow("start", start);
    PrintUsageRow(Format("after warm-up (%d)", phase.warmUpCycles).c_str(), warm);
    PrintUsageRow(Format("end (%d)", relaunches).c_str(), end);
    PrintUsageRow("after teardown", afterTeardown);
    std::printf("  %d relaunches in %.1f s: %.3f cycles per second\n", relaunches, seconds,
                seconds > 0 ? relaunches / seconds : 0.0);
    if (!failure.empty()) std::printf("  stopped early: %s\n", failure.c_str());
}

// What follows "Usage: <program> " when the options cannot be read.
constexpr const char* kUsage =
    "[--real-cycles N] [--short-cycles N] [--warm-up N]\n"
    "          [--survival-ms N] [--interval-ms N]\n"
    "  --real-cycles N   cycles with the real timings, 16 s each (default 5; 0 skips)\n"
    "  --short-cycles N  cycles with the shortened timings (default 2000; 0 skips)\n"
    "  --warm-up N       shortened cycles before the warm-up figures (default 100)\n"
    "  --survival-ms N   shortened survival time (default 5)\n"
    "  --interval-ms N   shortened check interval (default 10)\n";

}  // namespace

int main(int argc, char** argv) {
    HoldEndRequests();
    Options options;
    if (!ReadOptions(argc, argv,
                     {{"--real-cycles", &options.realCycles, 0},
                      {"--short-cycles", &options.shortCycles, 0},
                      {"--warm-up", &options.warmUpCycles, 0},
                      {"--survival-ms", &options.survivalMs, 1},
                      {"--interval-ms", &options.intervalMs, 1}},
                     kUsage)) {
        return 2;
    }
    std::vector<Phase> phases;
    if (options.realCycles > 0) {
        phases.push_back({"Real timings", MonitorTimings{}, options.realCycles,
                          std::min(1, options.realCycles)});
    }
    if (options.shortCycles > 0) {
        phases.push_back({"Shortened timings",
                          {std::chrono::milliseconds(options.survivalMs),
                           std::chrono::milliseconds(options.intervalMs)},
                          options.shortCycles,
                          std::min(options.warmUpCycles, options.shortCycles)});
    }
    return RunThenCountChildren([&] {
        std::printf("Restart soak of the application monitor (application: cat on a named pipe)\n");
        std::fflush(stdout);
        for (const Phase& phase : phases) {
            try {
                RunPhase(phase);
            } catch (const std::string& failure) {
                std::printf("\n%s: not measured: %s\n", phase.title.c_str(), failure.c_str());
            } catch (const std::exception& failure) {
                std::printf("\n%s: not measured: %s\n", phase.title.c_str(), failure.what());
            }
            std::fflush(stdout);
        }
    });
}
