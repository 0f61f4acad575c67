// Prints the longest time the user-interface thread stays away from its event
// loop while the main window starts an application with the real five-second
// survival wait: a 1 ms timer on that thread notes every gap between its
// ticks, from the click on "Start and monitor" until the window is monitoring.
// Only prints: a slow machine is no reason to fail.
//
// Runs the real window on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise, in a temporary working folder (the log file) and config folder
// (the profile), both removed at the end. The application is `sleep 600`; every
// one started is killed.

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "frontend/qt/boltmender_dlg.h"
#include "window_bench_support.h"

namespace {

using bench_support::Clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr double kTargetMs = 50;
// What the window was away from its loop when the start blocked it throughout.
constexpr double kBlockingStartMs = 5000;

// Notes the longest gap between two ticks of a 1 ms timer, from Begin on.
class GapMeter {
  public:
    GapMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Begin() {
        m_begun = m_last = Clock::now();
        m_longest = Clock::duration::zero();
        m_longestAt = Clock::duration::zero();
        m_ticks = 0;
        m_timer.start();
    }
    void End() {
        Tick();
        m_timer.stop();
    }
    double LongestMs() const { return Milliseconds(m_longest).count(); }
    // When the longest gap began, counted from Begin.
    double LongestAtMs() const { return Milliseconds(m_longestAt).count(); }
    long Ticks() const { return m_ticks; }

  private:
    void Tick() {
        const Clock::time_point now = Clock::now();
        if (now - m_last > m_longest) {
            m_longest = now - m_last;
            m_longestAt = m_last - m_begun;
        }
        m_last = now;
        ++m_ticks;
    }

    QTimer m_timer;
    Clock::time_point m_begun;
    Clock::time_point m_last;
    Clock::duration m_longest{};
    Clock::duration m_longestAt{};
    long m_ticks = 0;
};

// Lets the event loop run for a while, as the window's own loop would.
void RunEventLoopFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Run {
    double longestGapMs;
    double longestAtMs;
    double startMs;
    long ticks;
    bool monitoring;
};

std::vector<Run> MeasureStarts(int starts, bool& interrupted) {
    std::vector<Run> runs;
    CBoltmenderDlg dialog({});
    QTimer::singleShot(0, &dialog, [&] {
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("IDC_COMMAND_LINE"));
        auto* start = dialog.findChild<QPushButton*>(QStringLiteral("IDC_START"));
        auto* stop = dialog.findChild<QPushButton*>(QStringLiteral("IDC_STOP"));
        field->setText(QStringLiteral("sleep 600"));
        RunEventLoopFor(std::chrono::milliseconds(200));
        GapMeter meter;
        try {
            for (int i = 0; i < starts; ++i) {
                bench_support::ThrowIfInterrupted();
                bench_support::Progress(bench_support::Format("start %d of %d", i + 1, starts));
                meter.Begin();
                const Clock::time_point clicked = Clock::now();
                start->click();
                const Clock::time_point returned = Clock::now();
                // Until the loop has come round again after the click's handler.
                RunEventLoopFor(std::chrono::milliseconds(50));
                meter.End();
                runs.push_back({meter.LongestMs(), meter.LongestAtMs(),
                                Milliseconds(returned - clicked).count(), meter.Ticks(),
                                stop->isEnabled()});
                stop->click();
                bench_support::KillChildren();
            }
        } catch (const bench_support::Interrupted&) {
            interrupted = true;
        }
        dialog.reject();
    });
    dialog.DoModal();
    return runs;
}

}  // namespace

int main(int argc, char* argv[]) {
    int starts = 5;
    if (!bench_support::ReadOptions(argc, argv, {{"--starts", &starts, 1}}, "[--starts N]")) {
        return 2;
    }
    // Before any thread exists, so that Ctrl-C waits for the next run's turn
    // and the applications started are still killed.
    bench_support::HoldEndRequests();
    const bench_support::WindowScratch scratch("busy_wait_bench");

    const bench_support::WindowApplication application(argc, argv);
    const bench_support::ChildKiller killer;
    return bench_support::RunThenCountChildren([&] {
        bool interrupted = false;
        const std::vector<Run> runs = MeasureStarts(starts, interrupted);
        if (interrupted) throw bench_support::Interrupted{};
        std::printf("Starts through the window (survival wait 5 s), %d runs\n", int(runs.size()));
        std::printf(
            "  run   start took   ticks   longest time away from the event loop"
            "   beginning at\n");
        double longest = 0;
        bool allMonitoring = true;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const Run& run = runs[i];
            std::printf("  %3zu   %7.0f ms   %5ld   %8.2f ms %28.0f ms%s\n", i + 1, run.startMs,
                        run.ticks, run.longestGapMs, run.longestAtMs,
                        run.monitoring ? "" : "   (the start failed)");
            longest = std::max(longest, run.longestGapMs);
            allMonitoring = allMonitoring && run.monitoring;
        }
        std::printf("  longest over all runs   %.2f ms\n", longest);
        std::printf("  target                  below %.0f ms: ratio %.3f, %s\n", kTargetMs,
                    longest / kTargetMs, longest < kTargetMs ? "met" : "MISSED");
        std::printf("  blocking start          %.0f ms: ratio %.4f\n", kBlockingStartMs,
                    longest / kBlockingStartMs);
        if (!allMonitoring) std::printf("  some starts failed; their figures say little\n");
    });
}
