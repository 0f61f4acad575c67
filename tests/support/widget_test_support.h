// Helpers for widget tests that drive the real main window.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/qt/event_log_view.h"
#include "frontend/qt/message_box.h"
#include "monitor/app_monitor.h"
#include "monitor_test_support.h"
#include "test_support.h"

#include "frontend/qt/boltmender_dlg.h"

// A private working folder and profile for one test, restored afterwards. The
// application's message boxes are answered here and recorded, never shown.
class WidgetTestEnvironment {
  public:
    WidgetTestEnvironment();
    ~WidgetTestEnvironment();
    WidgetTestEnvironment(const WidgetTestEnvironment&) = delete;
    WidgetTestEnvironment& operator=(const WidgetTestEnvironment&) = delete;

    // Every box shown so far, in order.
    std::vector<MessageBoxRequest> boxes;
    // How a Yes/No question is answered; OK boxes are simply closed.
    MessageAnswer answerToQuestions = MessageAnswer::No;
    // Runs while a box is "open", to act inside its nested loop.
    std::function<void(const MessageBoxRequest&)> whileBoxIsOpen;

    const test_support::TempDir& Dir() const { return m_dir; }
    std::filesystem::path ConfigHome() const { return m_dir / "config"; }
    std::filesystem::path WorkDir() const { return m_dir / "work"; }
    // The profile of this program: the application name is the executable's.
    std::filesystem::path ProfilePath() const;
    std::filesystem::path AutostartEntryPath() const {
        return ConfigHome() / "autostart" / "Boltmender.desktop";
    }
    void WriteProfile(const std::string& content) const;

  private:
    test_support::TempDir m_dir;
    std::filesystem::path m_previousDir;
};

// Runs the dialog's modal loop; `body` runs inside it once the loop has started
// and must end the dialog. Returns DoModal's result.
int RunModal(CBoltmenderDlg& dialog, std::function<void()> body);

// Runs a window with kShortTimings through its start-up and `body`; the window
// is rejected unless `body` ended it.
void WithWindow(const std::function<void(CBoltmenderDlg&)>& body);

// Runs `action` as soon as the event loop runs again, also inside a nested loop.
void Later(std::function<void()> action);

// The top-level window with that title, once visible, or null after the time-out.
QWidget* WaitForWindow(const QString& title, int timeoutMs = 10000);

// The log box's text, with its line breaks as "\n".
QString EventLogText(const CBoltmenderDlg& dialog);
// The line of the log box shown at `point` of its viewport, as the box's
// offsets tell it.
int LogLineAt(const EventLogView& box, QPoint point);
// The log file's bytes, read from the working folder.
std::string LogFileBytes(const WidgetTestEnvironment& environment);
// A control of the main window by its IDC_ symbol.
template <class Widget>
Widget* Control(const CBoltmenderDlg& dialog, const char* symbol) {
    return dialog.findChild<Widget*>(QString::fromLatin1(symbol));
}
// Whether the window shows the monitoring state: Start disabled, Stop enabled.
bool ShowsMonitoring(const CBoltmenderDlg& dialog);
// Whether the window shows the idle state: Start enabled, Stop disabled.
bool ShowsIdle(const CBoltmenderDlg& dialog);

// A string of the resource table, as the window shows it.
QString Text(unsigned id);
// The entry of a relaunch that succeeded.
QString RestartedEntry();
// A regular expression for the timestamp that starts each entry, "dd/mm/yy hh.mm.ss".
inline constexpr char kTimestampPattern[] = R"(\d\d/\d\d/\d\d \d\d\.\d\d\.\d\d)";
// What the log box shows for each entry, timestamps dropped, in order.
QStringList EventLogEntries(const CBoltmenderDlg& dialog);

// Programs started through the window record their pids, so each test can end them.
class RecordedPrograms {
  public:
    explicit RecordedPrograms(const WidgetTestEnvironment& environment);
    ~RecordedPrograms();
    RecordedPrograms(const RecordedPrograms&) = delete;
    RecordedPrograms& operator=(const RecordedPrograms&) = delete;

    // A command line that records its pid before it runs `body`.
    QString Recorded(const std::string& body) const;
    // Lives for `first` the first time it runs; later runs do `later`.
    QString OnceThen(const std::string& first, const std::string& later) const;
    std::vector<pid_t> Pids() const;

  private:
    std::filesystem::path m_pids;
    std::filesystem::path m_marker;
};
