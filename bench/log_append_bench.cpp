// Prints what appending one entry to the main window's log costs with more and
// more text already in it, and how memory and the cost per entry develop over
// 100,000 entries. Only prints: a slow machine is no reason to fail.
//
// Runs the real window on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise, in a temporary working folder (the log file) and config folder
// (the profile), both removed at the end.

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/event_log_view.h"
#include "measure/process_usage.h"
#include "window_bench_support.h"

namespace {

using bench_support::Clock;

constexpr int kSamples = 201;
constexpr int kLongRun = 100000;
constexpr int kLongRunWindow = 1000;
constexpr int kRepaintEvery = 10;

long long ResidentBytes() { return measure::ResidentKiB() * 1024LL; }

using bench_support::Median;

// An entry as LogEvent makes it, with a timestamp-sized prefix.
std::string Entry(int index) {
    return "22/12/25 14.00.00 - The application was restarted successfully. " +
           std::to_string(index) + "\r\n";
}

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The call itself, and the layout and painting it leaves for the event loop.
struct Cost {
    double call = 0;
    double eventLoop = 0;
};

Cost TimeOne(const std::function<void()>& action, bool runEventLoop = true) {
    Cost cost;
    Clock::time_point start = Clock::now();
    action();
    cost.call = MicrosecondsSince(start);
    if (runEventLoop) {
        start = Clock::now();
        QCoreApplication::processEvents();
        cost.eventLoop = MicrosecondsSince(start);
    }
    return cost;
}

std::vector<double> Calls(const std::vector<Cost>& costs) {
    std::vector<double> calls;
    for (const Cost& cost : costs) calls.push_back(cost.call);
    return calls;
}

std::vector<double> Totals(const std::vector<Cost>& costs) {
    std::vector<double> totals;
    for (const Cost& cost : costs) totals.push_back(cost.call + cost.eventLoop);
    return totals;
}

// Runs `body` inside a fresh main window's modal loop.
void WithWindow(const std::function<void(CBoltmenderDlg&)>& body) {
    CBoltmenderDlg dialog({});
    QTimer::singleShot(0, &dialog, [&] {
        body(dialog);
        dialog.reject();
    });
    dialog.DoModal();
}

std::size_t BoxSize(const CBoltmenderDlg& dialog) {
    const auto* box = dialog.findChild<EventLogView*>(QStringLiteral("IDC_EVENT_LOG"));
    return std::size_t(box->CharacterCount());
}

void MeasureLongRun() {
    WithWindow([](CBoltmenderDlg& dialog) {
        // Warms up the layout and the allocator before anything is counted.
        for (int i = 0; i < 100; ++i) dialog.Logic().LogEvent("warm-up");
        QCoreApplication::processEvents();
        const long long before = ResidentBytes();
        std::size_t messageCharacters = 0;
        std::vector<double> calls;
        std::vector<double> repaints;
        calls.reserve(kLongRun);
        for (int i = 0; i < kLongRun; ++i) {
            const std::string message =
                "The application was restarted successfully. " + std::to_string(i);
            messageCharacters += message.size();
            // A repaint per entry would make the run many minutes long; a
            // repaint paints the visible lines, however many entries came before it.
            const Cost cost =
                TimeOne([&] { dialog.Logic().LogEvent(message); }, (i + 1) % kRepaintEvery == 0);
            calls.push_back(cost.call);
            if ((i + 1) % kRepaintEvery == 0) repaints.push_back(cost.eventLoop);
        }
        const long long growth = ResidentBytes() - before;
        // The box keeps only its newest lines: the text per entry is the
        // timestamp, " - ", the message and the line break.
        const double characters = 21 + double(messageCharacters) / kLongRun;
        const auto firstAndLast = [](const std::vector<double>& samples, std::size_t window) {
            return std::pair(Median({samples.begin(), samples.begin() + long(window)}),
                             Median({samples.end() - long(window), samples.end()}));
        };
        const auto [firstCall, lastCall] = firstAndLast(calls, kLongRunWindow);
        const auto [firstRepaint, lastRepaint] =
            firstAndLast(repaints, kLongRunWindow / kRepaintEvery);
        std::printf("100,000 entries through LogEvent (log file in a temporary folder)\n");
        std::printf("  resident memory growth    %.1f MB, %.0f bytes per entry\n",
                    double(growth) / 1e6, double(growth) / kLongRun);
        std::printf("  text per entry            %.0f characters, %.0f bytes as UTF-16\n",
                    characters, characters * 2);
        std::printf("  median, microseconds      first %d   last %d   last / first\n",
                    kLongRunWindow, kLongRunWindow);
        std::printf("  LogEvent call             %8.1f %8.1f %8.2f (target: flat, about 1)\n",
                    firstCall, lastCall, lastCall / firstCall);
        std::printf("  repaint after it          %8.1f %8.1f %8.2f (target: flat, about 1)\n",
                    firstRepaint, lastRepaint, lastRepaint / firstRepaint);
    });
}

void MeasureBySize() {
    struct Row {
        const char* label;
        std::size_t bytes;
        double append = 0;
        double appendTotal = 0;
        double logEvent = 0;
        double logEventTotal = 0;
        std::size_t boxBytes = 0;
    };
    // Characters of ASCII text, so each is one byte in the log file.
    std::vector<Row> rows = {{"10 KB", 10'000}, {"1 MB", 1'000'000}, {"10 MB", 10'000'000}};
    WithWindow([&](CBoltmenderDlg& dialog) {
        // The box keeps its newest lines only, so past them it holds no more
        // text however much goes through it: each entry then drops the oldest.
        std::size_t appended = BoxSize(dialog);
        int index = 0;
        for (Row& row : rows) {
            // Appended in large pieces: what is measured is one entry on top.
            while (appended < row.bytes) {
                std::string piece;
                while (piece.size() < 65536 && appended + piece.size() < row.bytes) {
                    piece += Entry(index++);
                }
                dialog.Logic().AppendToEventLog(piece);
                appended += piece.size();
            }
            QCoreApplication::processEvents();
            std::vector<Cost> appends;
            std::vector<Cost> logEvents;
            for (int i = 0; i < kSamples; ++i) {
                const std::string entry = Entry(index++);
                appends.push_back(TimeOne([&] { dialog.Logic().AppendToEventLog(entry); }));
                logEvents.push_back(TimeOne([&] { dialog.Logic().LogEvent(entry); }));
            }
            row.boxBytes = BoxSize(dialog);
            row.append = Median(Calls(appends));
            row.appendTotal = Median(Totals(appends));
            row.logEvent = Median(Calls(logEvents));
            row.logEventTotal = Median(Totals(logEvents));
        }
    });
    std::printf("One entry added to the log box, median of %d, microseconds\n", kSamples);
    std::printf("  (the call alone, and until the event loop has laid out and painted it)\n");
    std::printf(
        "  appended before      AppendToEventLog   +repaint   LogEvent   +repaint   in the box\n");
    for (const Row& row : rows) {
        std::printf("  %-20s %16.1f %10.1f %10.1f %10.1f %10zu chars\n", row.label, row.append,
                    row.appendTotal, row.logEvent, row.logEventTotal, row.boxBytes);
    }
    std::printf("  ratio 10 MB / 10 KB  %16.2f %10.2f %10.2f %10.2f (target: at most 2)\n",
                rows[2].append / rows[0].append, rows[2].appendTotal / rows[0].appendTotal,
                rows[2].logEvent / rows[0].logEvent, rows[2].logEventTotal / rows[0].logEventTotal);
}

}  // namespace

int main(int argc, char* argv[]) {
    const bench_support::WindowScratch scratch("log_append_bench");

    const bench_support::WindowApplication application(argc, argv);
    // First, while the process's memory has not yet been used and freed.
    MeasureLongRun();
    std::filesystem::remove(MainWindowLogic::kLogFileName);
    MeasureBySize();
    return 0;
}
