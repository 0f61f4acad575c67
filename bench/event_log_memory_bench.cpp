// Prints the memory of the real main window after more and more relaunch
// entries, to show that the log box stays flat however long the utility runs.
// The entries come the way the monitoring thread sends them: posted from a
// thread of their own to the window's thread, and handed to the window by the
// real message pump while its event loop runs, lays out and paints. Only
// prints: a figure is never a reason to fail.
//
// On the X server that DISPLAY names (Qt's xcb platform), unless there is none
// or --offscreen is given, or QT_QPA_PLATFORM says otherwise; in a temporary
// working folder (the log file) and config folder (the profile).

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/thread_message_pump.h"
#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/event_log_view.h"
#include "frontend/qt/qt_wake.h"
#include "measure/process_usage.h"
#include "monitor/app_monitor.h"
#include "window_bench_support.h"

namespace {

// The window's message pump with a count of the entries it has handed on: it
// takes the wake-ups of the thread's queue over from the window's own pump and
// hands each message to the window's logic, as that pump does.
class CountingPump {
  public:
    CountingPump(MainWindowLogic& logic, std::atomic<int>& handled)
        : m_wake([this, &logic, &handled] {
              while (std::optional<platform::ThreadMessage> message = m_pump.Take()) {
                  logic.PreTranslateMessage(*message);
                  handled.fetch_add(1);
                  handled.notify_one();
              }
          }),
          m_pump([this] { m_wake.Wake(); }) {}

  private:
    QtWake m_wake;
    ThreadMessagePump m_pump;
};

namespace fs = std::filesystem;

constexpr int kCheckpoints[] = {10, 10000, 100000, 1000000};
// The targets: a million entries cost at most this many times what ten do by
// VmRSS; a full box (from 10,000 entries on) at most this many by RssAnon.
constexpr double kTarget = 1.15;
constexpr double kFullBoxTarget = 1.25;
// Posted together, then waited for, so that the loop lays out and paints
// between batches as in a window that gets an entry now and then.
constexpr int kBatch = 100;

struct Checkpoint {
    int entries = 0;
    measure::MemoryUsage memory;
    int boxLines = 0;
    long long boxCharacters = 0;
    double seconds = 0;
};

// Runs on its own thread while the window's loop runs; `handled` counts the
// entries the pump has handed to the window.
std::vector<Checkpoint> PostAndMeasure(CBoltmenderDlg& dialog, const platform::ThreadRef& owner,
                                       std::atomic<int>& handled, int upTo) {
    const auto* box = dialog.findChild<EventLogView*>(QStringLiteral("IDC_EVENT_LOG"));
    const auto start = std::chrono::steady_clock::now();
    std::vector<Checkpoint> results;
    int posted = 0;
    for (const int checkpoint : kCheckpoints) {
        if (checkpoint > upTo) break;
        while (posted < checkpoint) {
            const int batch = std::min(kBatch, checkpoint - posted);
            for (int i = 0; i < batch; ++i) {
                platform::PostThreadMessage(
                    owner, {WM_MONITOR_NOTIFY, kMonitorRestarted, nullptr, std::time(nullptr)});
            }
            posted += batch;
            for (int seen = handled.load(); seen < posted; seen = handled.load()) {
                handled.wait(seen);
            }
            // Lets the loop finish its pass over the events posted to it, as
            // it does between two relaunches: Qt drops the events it has
            // delivered only at the end of a pass, so a stream that never
            // pauses grows that list without end.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Checkpoint result;
        // Read on the window's thread, once its loop has done what the entries left it.
        QMetaObject::invokeMethod(
            &dialog,
            [&] {
                QCoreApplication::processEvents();
                result.memory = measure::ReadMemoryUsage();
                result.boxLines = box->LineCount();
                result.boxCharacters = box->CharacterCount();
            },
            Qt::BlockingQueuedConnection);
        result.entries = checkpoint;
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        results.push_back(result);
        std::fprintf(stderr, "%d entries after %.0f s\n", checkpoint, result.seconds);
    }
    return results;
}

double Ratio(long value, long first) { return first > 0 ? double(value) / double(first) : 0; }

struct Run {
    std::vector<Checkpoint> checkpoints;
    unsigned long long logBytes = 0;
};

// One run in a process of its own, so that each starts from the same heap.
Run MeasureOnce(int argc, char* argv[], int upTo) {
    const bench_support::WindowScratch scratch("event_log_memory_bench");
    Run run;
    {
        const bench_support::WindowApplication application(argc, argv);
        CBoltmenderDlg dialog({});
        std::atomic<int> handled = 0;
        const CountingPump pump(dialog.Logic(), handled);
        const platform::ThreadRef owner = platform::CurrentThreadQueue();
        std::thread poster;
        QTimer::singleShot(0, &dialog, [&] {
            poster = std::thread([&] {
                run.checkpoints = PostAndMeasure(dialog, owner, handled, upTo);
                QMetaObject::invokeMethod(
                    &dialog, [&] { dialog.reject(); }, Qt::QueuedConnection);
            });
        });
        dialog.DoModal();
        poster.join();
    }
    run.logBytes = fs::file_size(scratch.WorkFolder() / MainWindowLogic::kLogFileName);
    fs::current_path(fs::temp_directory_path());
    return run;
}

// Runs MeasureOnce in a child process and reads back what it found.
std::optional<Run> MeasureInChild(int argc, char* argv[], int upTo) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(fds[0]);
        const Run run = MeasureOnce(argc, argv, upTo);
        std::string out = std::to_string(run.logBytes) + "\n";
        for (const Checkpoint& c : run.checkpoints) {
            out += bench_support::Format("%d %ld %ld %ld %ld %d %lld %.3f\n", c.entries,
                                         c.memory.vmRssKiB, c.memory.rssAnonKiB, c.memory.pssKiB,
                                         c.memory.ussKiB, c.boxLines, c.boxCharacters, c.seconds);
        }
        const bool written = ::write(fds[1], out.data(), out.size()) == ssize_t(out.size());
        ::_exit(written && !run.checkpoints.empty() ? 0 : 1);
    }
    ::close(fds[1]);
    std::string in;
    char buffer[4096];
    for (ssize_t count; (count = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        in.append(buffer, std::size_t(count));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::istringstream lines(in);
    Run run;
    lines >> run.logBytes;
    Checkpoint c;
    while (lines >> c.entries >> c.memory.vmRssKiB >> c.memory.rssAnonKiB >> c.memory.pssKiB >>
           c.memory.ussKiB >> c.boxLines >> c.boxCharacters >> c.seconds) {
        run.checkpoints.push_back(c);
    }
    return run;
}

using bench_support::Spread;
using bench_support::SpreadOf;

// What the spread of the ratios supports against `target`.
const char* Verdict(const Spread& spread, double target) {
    if (spread.worst <= target) return "met in every run";
    if (spread.median <= target) return "met at the median";
    return "NOT met";
}

}  // namespace

int main(int argc, char* argv[]) {
    bool offscreen = false;
    int upTo = kCheckpoints[std::size(kCheckpoints) - 1];
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--offscreen") {
            offscreen = true;
        } else if (argument == "--up-to" && i + 1 < argc) {
            upTo = std::atoi(argv[++i]);
        } else if (argument == "--runs" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            runs = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "Usage: %s [--offscreen] [--up-to ENTRIES] [--runs N]\n", argv[0]);
            return 2;
        }
    }
    if (!offscreen && std::getenv("DISPLAY") != nullptr) ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string platformName = std::getenv("QT_QPA_PLATFORM");

    std::vector<Run> results;
    for (int run = 1; run <= runs; ++run) {
        std::fprintf(stderr, "Run %d of %d\n", run, runs);
        std::optional<Run> measured = MeasureInChild(argc, argv, upTo);
        if (!measured) {
            std::fprintf(stderr, "Run %d failed\n", run);
            return 1;
        }
        results.push_back(std::move(*measured));
    }

    std::printf(
        "Memory of the main window after N relaunch entries through the message pump, "
        "on Qt's %s platform (box bound: %d lines), %d runs, each in a process of its own\n",
        platformName.c_str(), kEventLogMaxLines, runs);
    std::printf("%4s %10s %10s %10s %10s %10s %10s %12s %9s %12s %12s\n", "run", "entries",
                "VmRSS KiB", "RssAnon", "PSS", "USS", "box lines", "box chars", "seconds",
                "VmRSS ratio", "RssAnon ratio");
    for (std::size_t index = 0; index < results.size(); ++index) {
        const Checkpoint& first = results[index].checkpoints.front();
        for (const Checkpoint& c : results[index].checkpoints) {
            std::printf("%4zu %10d %10ld %10ld %10ld %10ld %10d %12lld %9.1f %12.3f %12.3f\n",
                        index + 1, c.entries, c.memory.vmRssKiB, c.memory.rssAnonKiB,
                        c.memory.pssKiB, c.memory.ussKiB, c.boxLines, c.boxCharacters, c.seconds,
                        Ratio(c.memory.vmRssKiB, first.memory.vmRssKiB),
                        Ratio(c.memory.rssAnonKiB, first.memory.rssAnonKiB));
        }
    }
    // Each run's ratios to its own first row, then their spread over the runs.
    std::printf("\n%10s %32s %32s\n", "entries", "VmRSS ratio: median (best..worst)",
                "RssAnon ratio: median (best..worst)");
    const std::size_t rows = results.front().checkpoints.size();
    std::vector<Spread> vmRss(rows), rssAnon(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        std::vector<double> vm, anon;
        for (const Run& run : results) {
            const Checkpoint& first = run.checkpoints.front();
            const Checkpoint& c = run.checkpoints[std::min(row, run.checkpoints.size() - 1)];
            vm.push_back(Ratio(c.memory.vmRssKiB, first.memory.vmRssKiB));
            anon.push_back(Ratio(c.memory.rssAnonKiB, first.memory.rssAnonKiB));
        }
        vmRss[row] = SpreadOf(vm);
        rssAnon[row] = SpreadOf(anon);
        std::printf("%10d %14.3fx (%.3f..%.3f) %17.3fx (%.3f..%.3f)\n",
                    results.front().checkpoints[row].entries, vmRss[row].median, vmRss[row].best,
                    vmRss[row].worst, rssAnon[row].median, rssAnon[row].best, rssAnon[row].worst);
    }
    const int firstEntries = results.front().checkpoints.front().entries;
    const int lastEntries = results.front().checkpoints.back().entries;
    std::printf(
        "%d / %d entries, VmRSS: %.3fx (%.3f..%.3f over %d runs; target at most %.2fx: %s)\n",
        lastEntries, firstEntries, vmRss.back().median, vmRss.back().best, vmRss.back().worst, runs,
        kTarget, Verdict(vmRss.back(), kTarget));
    std::printf(
        "the full box, %d / %d entries, RssAnon: %.3fx (%.3f..%.3f over %d runs; target at most "
        "%.2fx: %s)\n",
        lastEntries, firstEntries, rssAnon.back().median, rssAnon.back().best, rssAnon.back().worst,
        runs, kFullBoxTarget, Verdict(rssAnon.back(), kFullBoxTarget));
    std::printf("log file: %llu bytes, every entry kept\n", results.back().logBytes);
    return 0;
}
