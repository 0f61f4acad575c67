// The main window on Qt: builds the controls from the template, shows what the
// window's logic asks, and passes the window's events on to the logic it holds.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QIcon>
#include <QPushButton>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_logic.h"
#include "app/woken_main_window_logic.h"
#include "dialog_builder.h"
#include "event_log_view.h"
#include "long_line_edit.h"
#include "qt_wake.h"
#include "session_end_watch.h"

class CBoltmenderDlg : public QDialog, public MainWindowView {
  public:
    // `commandLineArguments`: the program's arguments after its name, joined by blanks.
    explicit CBoltmenderDlg(QString commandLineArguments, MonitorTimings timings = {});
    ~CBoltmenderDlg() override;

    MainWindowLogic& Logic() { return m_logic; }

    // The dialog's cancel command (the Escape key).
    void reject() override;

    // The view.
    int DoModal() override;
    std::string CommandLineText() const override;
    void SetCommandLineText(const std::string& text) override;
    bool IsAutoStartChecked() const override;
    void SetAutoStartChecked(bool checked) override;
    void ShowMonitoringState(bool monitoring) override;
    bool IsStopEnabled() const override;
    void RegisterRestart(const std::string& arguments) override;
    void AppendToLogBox(const std::string& entry, int dropOldestLines,
                        const std::string& notice) override;
    MessageAnswer ShowMessageBox(const std::string& text, MessageIcon icon,
                                 MessageButtons buttons) override;
    std::optional<std::string> ChooseProgramFile() override;
    void ShowAboutBox() override;
    std::unique_ptr<BusyLoop> MakeBusyLoop() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    bool IsIconic() const override;
    void Minimize() override;
    void Restore() override;
    void SetForegroundWindow() override;
    void BringToFrontForLaunch(const std::string& launchToken) override;
    std::string LaunchToken() const override;
    void NotifyDesktop(const std::string& text) override;
    void EndDialog(int result) override;

  protected:
    virtual bool OnInitDialog();

    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Shift+F10 and the Menu key in any control open the window's menu.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void DoDataExchange();
    void BindCommands();
    void MinimizeWhenExposed();
    // Opened from the keyboard, its first item has the focus at once.
    void ShowContextMenu(const QPoint& globalPos, bool fromKeyboard = false);
    QPoint KeyboardMenuPosition() const;

    WokenMainWindowLogic<QtWake> m_logic;
    QIcon m_icon;
    // The line last given to the field and what the field made of it, kept
    // only where they differ, as bytes that are not UTF-8 do: the bytes stand
    // while the field does.
    std::optional<std::string> m_strGivenCommandLine;
    std::string m_strShownCommandLine;
    LongLineEdit* m_editCommandLine = nullptr;
    QPushButton* m_btnStart = nullptr;
    QPushButton* m_btnStop = nullptr;
    EventLogView* m_editEventLog = nullptr;
    QCheckBox* m_chkAutoStart = nullptr;
    // Once the controls exist: the end of the session ends the window.
    std::optional<SessionEndWatch> m_sessionEnd;

    std::vector<BuiltControl> m_controls;
    QString m_strAboutMenu;  // empty when the window has no About item
    int m_nResult = 0;
};
