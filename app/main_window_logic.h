// The main window's logic, written once for every front end: its run and exit
// code, its start-up after the controls exist, the commands, the event log,
// the settings, the monitor's notifications, and the nested loops and waits
// the window is in. A front end implements the view, holds this and passes
// the window's events on.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command_wait.h"
#include "log_box_lines.h"
#include "log_file_writer.h"
#include "main_window_view.h"
#include "monitor/app_monitor.h"
#include "nested_loops.h"
#include "platform/instance_door.h"
#include "platform/text_file.h"
#include "platform/thread_messages.h"
#include "platform/user_profile.h"
#include "thread_message_pump.h"

// A later launch in the folder asks for the window (its text the launch's token).
inline constexpr unsigned WM_SHOW_WINDOW_REQUEST = platform::kUserMessageBase + 3;

class MainWindowLogic {
  public:
    // `commandLineArguments`: the program's arguments after its name, joined by
    // blanks, as UTF-8. `wake` runs on any thread that posts to this one and
    // must make this thread call DeliverThreadMessages soon.
    MainWindowLogic(MainWindowView& view, std::string commandLineArguments,
                    std::unique_ptr<platform::UserProfile> profile, MonitorTimings timings,
                    std::function<void()> wake);
    MainWindowLogic(const MainWindowLogic&) = delete;
    MainWindowLogic& operator=(const MainWindowLogic&) = delete;
    ~MainWindowLogic();

    static const char* const kLogFileName;

    // Runs the main window to its end; the program's exit code: 0 after a
    // normal end or a hand-over to the copy already running in the folder, 1
    // when the window could not be made or its start-up failed.
    int RunMainWindow();

    // The start-up once the controls, the menu and the icons are in place:
    // opens the log file, loads the settings, handles "-auto". False when the
    // log could not be opened: the failure was reported, or the copy already
    // running in the folder took over, and the dialog ended.
    bool CompleteStartup();

    // Handles the messages posted to this thread, in order, unless a command
    // waits: those come once its wait is over.
    void DeliverThreadMessages();
    // Handles one posted message; returns whether it was one of the logic's.
    bool PreTranslateMessage(platform::ThreadMessage& message);

    // The window's commands by control id (the buttons, IDCANCEL, IDM_ABOUT),
    // as each front end's controls send them: nothing starts while a command
    // waits. Returns whether `id` is a command.
    bool OnCommand(int id);
    struct Command {
        int id;
        void (MainWindowLogic::*handler)();
    };
    // Written once for every front end.
    static std::span<const Command> Commands();

    void OnStartMonitoring();
    void OnStopMonitoring();
    void OnBrowse();
    void OnSaveSettings();
    void OnAbout();
    // A close request (the title bar's close box, the menu's Close): asks while
    // monitoring, saves the settings and ends.
    void OnClose();
    // The cancel command (Escape): asks while monitoring, ends without saving.
    void OnCancel();
    // The end of the user's session, or an installer closing the program:
    // asks nothing and saves nothing; stops monitoring without waiting out a
    // survival time, logs what is under way as far as it is known and, while
    // monitoring, the closing entry, then ends the dialog, all before it
    // returns: the system may end the program as soon as it has. Called
    // during a command's wait, it cuts the wait short and waits for it (for a
    // few seconds at most), and writes the rest of the command first.
    void OnSessionEnd();

    // Whether a command waits: no other may start, nor may the window close.
    bool IsBusy() const { return m_loops.IsWaiting(); }
    // For the front end's own nested loops (menus, moving the window).
    NestedLoops& Loops() { return m_loops; }

    // The event log: ordinary entries carry a timestamp, error entries none.
    void LogEvent(const std::string& message);
    void LogEvent(const std::string& message, std::time_t when);
    void LogError(const std::string& errorText);
    // The halves of an entry: the log box, the log file.
    void AppendToEventLog(const std::string& text);
    void WriteToLogFile(const std::string& text);

    void LoadSettings();
    // An explicit save moves the logon folder to this one. A close keeps the
    // folder already stored unless it turns autostart on, and saves nothing
    // where the profile could not be read.
    enum class SettingsSave { Explicit, OnClose };
    void SaveSettings(SettingsSave save = SettingsSave::Explicit);
    // Writes or removes the logon entry to match `checked`, for the running
    // program's path as ExecutablePath gave it, to start in `folder`.
    std::optional<platform::Failure> SaveAutostartEntry(
        bool checked, const platform::Result<std::string>& executablePath,
        const std::string& folder);
    // In the log and in a box: what a save could not keep.
    void ReportSaveFailure(const std::vector<std::string>& failures);

    // The view calls this from its EndDialog, so that nothing more is asked.
    void OnDialogEnded() { m_bEnded = true; }
    bool HasEnded() const { return m_bEnded; }

  private:
    bool OpenLogFile(const std::string& fileName);
    // One copy per folder (main_window_instance.cpp): the door for later
    // launches, and a launch that finds a copy already there.
    void OpenInstanceDoor();
    bool HandOverToRunningCopy(const platform::Failure& refused);
    bool HasAutoSwitch() const;
    void HandleAutoSwitch();
    // The window's state and, for an installer that closes the program, the
    // way it is to be started again, which names the process monitored.
    void ShowMonitoringState(bool monitoring);
    void RegisterRestart();
    // The entries of a start once its wait is over, and the state it leaves;
    // the failure's text, empty when it succeeded.
    std::string FinishStart(bool checked, std::exception_ptr failure);
    // With "-auto", changes to the folder the profile keeps for it, if any;
    // the name to open the log by, which names that folder when it cannot be
    // entered.
    std::string EnterAutoStartFolder();
    void ReportFileError(const platform::Failure& failure);
    void ReportLogWriteFailure(const platform::Failure& failure);
    void ShowLogFailureBox(const platform::Failure& failure);
    // The messages held for a command's wait, once its call has returned.
    void DeliverHeldThreadMessages();
    // The entry of a relaunch whose survival time the end cut short, if any.
    void LogRelaunchCutShort();
    bool ConfirmCloseWhileMonitoring();
    void OnMonitorNotify(std::uintptr_t wParam, std::unique_ptr<std::string> lParam,
                         std::time_t when);
    // The boxes of failed relaunches that waited for the nested loops to end.
    void ShowDeferredFailures();
    void ShowError(const std::string& text);
    MessageAnswer ShowMessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons);
    // Runs `call` on another thread while the view's busy loop keeps the window
    // alive; the thread's messages are held, then handled, then `rest` runs
    // with what `call` threw, so that what it logs comes after them. The end
    // of the session may run `rest` from inside the loop (CommandWait), or
    // drop it; nothing else of the command may follow this.
    void RunWhileBusy(const std::function<void()>& call,
                      std::function<void(std::exception_ptr)> rest);

    MainWindowView& m_view;
    std::string m_strCmdLine;
    std::unique_ptr<platform::UserProfile> m_profile;
    // What the profile holds, as loaded or saved since, but the command line;
    // none while it could not be read.
    std::optional<platform::ProfileSettings> m_storedSettings;
    NestedLoops m_loops;
    ThreadMessagePump m_pump;
    CAppMonitor m_monitor;
    LogFileWriter m_logFile;
    // Closed before the lock it is named after goes.
    platform::InstanceDoor m_door;
    LogBoxLines m_logBoxLines;
    bool m_bEnded = false;
    bool m_bStartupFailed = false;
    // The start-up ended because the copy already running in the folder took over.
    bool m_bHandedOver = false;
    // Failed relaunches already logged whose box waits for the nested loops to end.
    std::deque<std::string> m_deferredFailures;
    // The log's failure whose box waits for the nested loops (and commands) to end.
    std::optional<platform::Failure> m_deferredLogFailure;
    bool m_bSessionEnding = false;
    bool IsSessionEnding() const { return m_bSessionEnding; }
    // The command whose wait is under way, if one is.
    CommandWait* m_commandWait = nullptr;
    // With "-resume": the process the first start takes over if it still runs.
    std::optional<platform::ProcessIdentity> m_resumedProcess;
    // What names the process monitored, for the restart; empty while idle or unknown.
    std::optional<platform::ProcessIdentity> m_monitoredProcess;
    bool m_bMonitoringShown = false;
    // Whether the end logs the closing entry: it came while monitoring, or in a command's wait.
    bool m_bClosingEntryDue = false;
};
