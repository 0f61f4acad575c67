// Prints the resident memory of the real main window after more and more
// relaunch entries, to show that the log box stays flat however long the
// utility runs. Only prints: a figure is never a reason to fail.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise, in a
// temporary working folder (the log file) and config folder (the profile).

#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/event_log_bound.h"
#include "measure/process_usage.h"
#include "monitor/app_monitor.h"
#include "window_bench_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCheckpoints[] = {10, 10000, 100000, 1000000};
// The target: a million entries cost at most this many times what ten do.
constexpr double kTarget = 1.15;
// Layout and painting run as often as a window that gets an entry now and then.
constexpr int kEventLoopEvery = 100;

struct Checkpoint {
    int entries = 0;
    long residentKiB = 0;
    int boxLines = 0;
    long long boxCharacters = 0;
    double seconds = 0;
};

std::vector<Checkpoint> Measure(CBoltmenderDlg& dialog) {
    const auto* box = dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_EVENT_LOG"));
    const auto start = std::chrono::steady_clock::now();
    std::vector<Checkpoint> results;
    int entries = 0;
    for (const int checkpoint : kCheckpoints) {
        while (entries < checkpoint) {
            // What the monitoring thread posts after a relaunch, taken the way
            // the application object hands it on.
            platform::ThreadMessage relaunched{WM_MONITOR_NOTIFY, 1, nullptr};
            dialog.Logic().PreTranslateMessage(relaunched);
            if (++entries % kEventLoopEvery == 0) QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        results.push_back({entries, measure::ResidentKiB(), box->document()->blockCount(),
                           box->document()->characterCount(), seconds});
        std::fprintf(stderr, "%d entries after %.0f s\n", entries, seconds);
    }
    return results;
}

}  // namespace

int main(int argc, char* argv[]) {
    const bench_support::WindowScratch scratch("event_log_memory_bench");

    std::vector<Checkpoint> results;
    {
        const bench_support::WindowApplication application(argc, argv);
        CBoltmenderDlg dialog({});
        QTimer::singleShot(0, &dialog, [&] {
            results = Measure(dialog);
            dialog.reject();
        });
        dialog.DoModal();
    }
    const auto logBytes = fs::file_size(scratch.WorkFolder() / MainWindowLogic::kLogFileName);
    fs::current_path(fs::temp_directory_path());

    std::printf(
        "Resident memory of the main window after N relaunch entries (box bound: %d lines)\n",
        kEventLogMaxLines);
    std::printf("%10s %12s %12s %14s %10s %14s\n", "entries", "VmRSS KiB", "box lines", "box chars",
                "seconds", "ratio to 10");
    for (const Checkpoint& c : results) {
        std::printf("%10d %12ld %12d %14lld %10.1f %14.3f\n", c.entries, c.residentKiB, c.boxLines,
                    c.boxCharacters, c.seconds,
                    double(c.residentKiB) / results.front().residentKiB);
    }
    const double ratio = double(results.back().residentKiB) / results.front().residentKiB;
    std::printf("1,000,000 / 10 entries: %.3fx (target at most %.2fx: %s)\n", ratio, kTarget,
                ratio <= kTarget ? "met" : "NOT met");
    std::printf("log file: %llu bytes, every entry kept\n",
                static_cast<unsigned long long>(logBytes));
    return 0;
}
