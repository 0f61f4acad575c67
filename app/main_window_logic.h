// The main window's logic, written once for every front end: its start-up
// after the controls exist, the event log, the settings, the commands and the
// monitor's notifications. A front end derives from it, builds the controls,
// implements the view and passes the window's events on.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log_file_writer.h"
#include "main_window_view.h"
#include "monitor/app_monitor.h"
#include "platform/text_file.h"
#include "platform/thread_messages.h"
#include "platform/user_profile.h"

class MainWindowLogic : public MainWindowView {
  public:
    // `commandLineArguments`: the program's arguments after its name, joined by
    // blanks, as UTF-8.
    MainWindowLogic(std::string commandLineArguments,
                    std::unique_ptr<platform::UserProfile> profile, MonitorTimings timings);
    ~MainWindowLogic() override;

    static const char* const kLogFileName;

    // The start-up once the controls, the menu and the icons are in place:
    // opens the log file, loads the settings, handles "-auto". False when the
    // log could not be opened: the failure was reported and the dialog ended.
    bool CompleteStartup();
    bool StartupFailed() const { return m_bStartupFailed; }

    // Offered every message posted to the user-interface thread; returns
    // whether it was handled.
    bool PreTranslateMessage(platform::ThreadMessage& message);

    // The commands.
    void OnStartMonitoring();
    void OnStopMonitoring();
    void OnBrowse();
    void OnSaveSettings();
    // A close request (the title bar's close box, the menu's Close): asks while
    // monitoring, saves the settings and ends.
    void OnClose();
    // The cancel command (Escape): asks while monitoring, ends without saving.
    void OnCancel();

    // The event log: ordinary entries carry a timestamp, error entries none.
    void LogEvent(const std::string& message);
    void LogEvent(const std::string& message, std::time_t when);
    void LogError(const std::string& errorText);
    // The halves of an entry: the log box, the log file.
    void AppendToEventLog(const std::string& text);
    void WriteToLogFile(const std::string& text);

    void LoadSettings();
    void SaveSettings();
    // Writes or removes the logon entry to match `checked`; the report of a
    // failure, if any. An empty path is one that could not be found.
    std::optional<std::string> SaveAutostartEntry(bool checked, const std::string& executablePath);
    // In the log and in a box: what a save could not keep.
    void ReportSaveFailure(const std::vector<std::string>& failures);

    // Whether the dialog has ended (EndDialog was called through OnDialogEnded).
    bool HasEnded() const { return m_bEnded; }

  protected:
    // A front end calls this from its EndDialog, so that nothing more is asked.
    void OnDialogEnded() { m_bEnded = true; }
    // Whatever waited for our boxes and waits to end (see ModalScope).
    void ShowDeferredFailures();

  private:
    bool OpenLogFile(const std::string& fileName);
    bool HasAutoSwitch() const;
    void HandleAutoSwitch();
    // With "-auto", changes to the folder the profile keeps for it, if any;
    // the name to open the log by, which names that folder when it cannot be
    // entered.
    std::string EnterAutoStartFolder();
    void ReportFileError(const platform::FileError& failure);
    void ReportLogWriteFailure(const platform::FileError& failure);
    bool ConfirmCloseWhileMonitoring();
    void OnMonitorNotify(std::uintptr_t wParam, std::unique_ptr<std::string> lParam,
                         std::time_t when);
    void ShowError(const std::string& text);

    std::string m_lpCmdLine;
    std::unique_ptr<platform::UserProfile> m_profile;
    CAppMonitor m_monitor;
    LogFileWriter m_logFile;
    bool m_bEnded = false;
    bool m_bStartupFailed = false;
    // Failed relaunches already logged whose box waits for ours to close.
    std::deque<std::string> m_deferredFailures;
};
