// Prints what one very long entry costs the main window's log box: the call
// and the layout and painting it leaves for the event loop, against a short
// entry in the same box. Only prints: a slow machine is no reason to fail.
//
// Runs the real window on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise, in a temporary working folder (the log file) and config folder
// (the profile), both removed at the end. Arguments: the sizes in KB (10 50
// 250 1000 unless given), and "--uncut-up-to KB" to measure the uncut box further.

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/log_box_lines.h"
#include "window_bench_support.h"

namespace {

using bench_support::Clock;

constexpr int kSamples = 5;
// What a window that must not freeze may take for one entry, in milliseconds.
constexpr double kTargetMs = 100;
// Uncut, a longer line takes minutes (1 MB: about 45 s); ask for it by argument.
std::size_t kLongestUncutKb = 250;

// An entry whose last line is `bytes` long: words as a user would paste them,
// or one unbroken run, which leaves the layout no place to wrap.
std::string LongEntry(std::size_t bytes, bool unbroken) {
    std::string line = "Command line: prog ";
    if (unbroken) line.append(bytes, 'a');
    for (int i = 0; line.size() < bytes; ++i) line += " --option-" + std::to_string(i) + "=value";
    line.resize(bytes);
    return "22/12/25 14.00.00 - Starting the application...\r\n\r\n" + line + "\r\n";
}

using bench_support::Spread;
using bench_support::SpreadOf;

// One entry in a fresh window, until the event loop has laid it out and
// painted it: through AppendToEventLog, or put into the box uncut.
Spread MillisecondsForEntry(const std::string& entry, bool uncut) {
    std::vector<double> samples;
    for (int sample = 0; sample < kSamples; ++sample) {
        double elapsed = 0;
        CBoltmenderDlg dialog({});
        QTimer::singleShot(0, &dialog, [&] {
            QCoreApplication::processEvents();
            auto* box = dialog.findChild<EventLogView*>(QStringLiteral("IDC_EVENT_LOG"));
            const Clock::time_point start = Clock::now();
            if (uncut) {
                box->Append(QString::fromStdString(entry).replace("\r\n", "\n"));
            } else {
                dialog.Logic().AppendToEventLog(entry);
            }
            QCoreApplication::processEvents();
            dialog.repaint();
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            dialog.reject();
        });
        dialog.DoModal();
        samples.push_back(elapsed);
        // One sample is enough to show a freeze.
        if (elapsed > 10 * kTargetMs) break;
    }
    return SpreadOf(std::move(samples));
}

}  // namespace

int main(int argc, char* argv[]) {
    const bench_support::WindowScratch scratch("long_entry_bench");

    std::vector<std::size_t> kilobytes;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--uncut-up-to" && i + 1 < argc) {
            kLongestUncutKb = std::stoul(argv[++i]);
        } else {
            kilobytes.push_back(std::stoul(argv[i]));
        }
    }
    if (kilobytes.empty()) kilobytes = {10, 50, 250, 1000};
    const bench_support::WindowApplication application(argc, argv);

    const Spread shortEntry = MillisecondsForEntry(LongEntry(100, false), false);
    std::printf(
        "One entry with a long line, in a fresh log box, %d runs: best, median, worst in ms\n",
        kSamples);
    std::printf("  (the call, and the layout and painting the event loop does for it; uncut:\n");
    std::printf("  the same entry put into the box whole, up to %zu KB)\n", kLongestUncutKb);
    std::printf("  the box cuts lines over %lld characters; a 100-byte line: median %.1f ms\n",
                static_cast<long long>(kLongestShownLine), shortEntry.median);
    std::printf("  (a size too slow to repeat is run once, so its three figures are one)\n");
    std::printf(
        "  line of  kind      shown best  median   worst   uncut median  uncut/shown  "
        "shown worst/%.0f ms target\n",
        kTargetMs);
    for (const std::size_t kb : kilobytes) {
        for (const bool unbroken : {false, true}) {
            const std::string entry = LongEntry(kb * 1000, unbroken);
            const Spread shown = MillisecondsForEntry(entry, false);
            const double uncut =
                kb <= kLongestUncutKb ? MillisecondsForEntry(entry, true).median : 0;
            std::printf("  %4zu KB  %-9s %10.1f %7.1f %7.1f %14.1f %12.1f %12.2f\n", kb,
                        unbroken ? "unbroken" : "words", shown.best, shown.median, shown.worst,
                        uncut, uncut > 0 ? uncut / shown.median : 0, shown.worst / kTargetMs);
            std::fflush(stdout);
        }
    }
    return 0;
}
