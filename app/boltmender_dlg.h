// The main window: the whole user interface of the utility.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "monitor/app_monitor.h"
#include "platform/text_file.h"
#include "platform/thread_messages.h"

class CBoltmenderDlg : public QDialog {
  public:
    // `commandLineArguments`: the program's arguments after its name, joined by blanks.
    explicit CBoltmenderDlg(QString commandLineArguments, MonitorTimings timings = {});
    ~CBoltmenderDlg() override;

    // Runs the start-up, then the modal loop unless the start-up ended the
    // dialog; returns IDOK or IDCANCEL.
    int DoModal();
    // Offered every message posted to the user-interface thread; returns
    // whether it was handled.
    bool PreTranslateMessage(platform::ThreadMessage& message);
    // Whether the start-up failed and ended the dialog before it was shown.
    bool StartupFailed() const { return m_bStartupFailed; }

    // The dialog's cancel command (the Escape key): ends it without saving,
    // after the close question while monitoring.
    void reject() override;
    // Ends the modal loop with `result`, asking nothing.
    void EndDialog(int result);

    static const char* const kLogFileName;

    // The event log: ordinary entries carry a timestamp, error entries none.
    void LogEvent(const std::string& message);
    // An ordinary entry for something that happened at `when`.
    void LogEvent(const std::string& message, std::time_t when);
    void LogError(const std::string& errorText);
    void AppendToEventLog(std::string text);
    void WriteToLogFile(std::string text);

    // Settings and the autostart entry. What a save could not keep is
    // reported in a box and in the log.
    void LoadSettings();
    void SaveSettings();
    // Writes or removes the entry to match `checked`; the report of a failure,
    // if any. An empty path is one that could not be found.
    std::optional<std::string> SaveAutostartEntry(bool checked, const std::string& executablePath);
    void ReportSaveFailure(const std::vector<std::string>& failures);

  protected:
    virtual bool OnInitDialog();
    void OnSysCommand(unsigned nID, long lParam);
    void OnClose();
    // Asks IDS_CONFIRM_CLOSE; on Yes logs IDS_CLOSED and returns true.
    bool ConfirmCloseWhileMonitoring();

    // Commands and notifications.
    void OnStartMonitoring();
    void OnStopMonitoring();
    void OnBrowse();
    void OnSaveSettings();
    // `when`: the moment the monitor reported, which the entry carries.
    void OnMonitorNotify(std::uintptr_t wParam, std::unique_ptr<std::string> lParam,
                         std::time_t when);
    void ShowError(const std::string& text);

    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Shift+F10 and the Menu key in any control open the window's menu.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void DoDataExchange();
    bool OpenLogFile();
    void BindCommands();
    void MinimizeWhenExposed();
    void HandleAutoSwitch();
    bool IsIconic() const;
    // The other platform's CloseWindow, which minimizes the window.
    void Minimize();
    void SetForegroundWindow();
    void ReportFileError(const platform::FileError& failure);
    void ShowDeferredFailures();
    void ShowContextMenu(const QPoint& globalPos);
    QPoint KeyboardMenuPosition() const;
    // Idle or Monitoring, in the enabled state of Start and Stop.
    void ShowMonitoringState(bool monitoring);

    QIcon m_hIcon;
    CAppMonitor m_monitor;
    platform::TextFile m_logFile;
    QLineEdit* m_editCommandLine = nullptr;
    QPushButton* m_btnStart = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPlainTextEdit* m_editEventLog = nullptr;
    QCheckBox* m_chkAutoStart = nullptr;

    QString m_lpCmdLine;
    // The command line as loaded, and the profile's bytes for it when they are
    // not text: a save must not replace those unless the line was edited.
    QString m_strLoadedCommandLine;
    std::optional<QByteArray> m_commandLineBytes;
    std::vector<BuiltControl> m_controls;
    QString m_strAboutMenu;  // empty when the window has no About item
    bool m_bEnded = false;
    int m_nResult = 0;
    bool m_bStartupFailed = false;
    // Failed relaunches already logged whose box waits for ours to close.
    std::deque<std::string> m_deferredFailures;
};
