// The utility as it ships, but with timings short enough to relaunch a program
// thousands of times in a few minutes, for the soak of the whole window. A
// test program only: the shipped one has no way to change its timings.
#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "frontend/qt/boltmender_dlg.h"
#include "monitor/app_monitor.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace {

constexpr MonitorTimings kTimings{std::chrono::milliseconds(10), std::chrono::milliseconds(20)};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The profile and the window are the shipped program's.
    QCoreApplication::setApplicationName(QStringLiteral("Boltmender"));
    QCoreApplication::setOrganizationName(QStringLiteral("Fenwyk"));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    // As the application object runs the main window, with other timings.
    CBoltmenderDlg dialog(arguments.join(' '), kTimings);
    // A box already full, as after weeks of relaunches: from the first
    // relaunch on, each new line makes the oldest go. The box is there once
    // the modal loop runs.
    QTimer::singleShot(0, &dialog, [&dialog] {
        const std::string relaunched = "23/12/26 00.00.00 - " +
                                       LoadResourceString(IDS_TERMINATION_DETECTED) +
                                       LoadResourceString(IDS_RESTARTED) + "\r\n";
        for (int i = 0; i < kEventLogMaxLines; ++i) dialog.Logic().AppendToEventLog(relaunched);
    });
    return dialog.Logic().RunMainWindow();
}
