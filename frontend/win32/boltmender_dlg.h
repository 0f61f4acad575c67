// The main window: the whole user interface of the utility, a dialog from
// template IDD_MAIN run by a modal loop of our own; it shows what the window's
// logic asks and passes the window's events on to the logic it holds.
#pragma once

#include "win32_api.h"

#include <memory>
#include <optional>
#include <string>

#include "app/main_window_logic.h"
#include "app/woken_main_window_logic.h"
#include "event_log_box.h"
#include "minimized_focus.h"
#include "wake_window.h"
#include "win32_handles.h"

class CBoltmenderDlg : public MainWindowView {
  public:
    // `commandLineArguments`: the program's arguments after its name, as UTF-8.
    CBoltmenderDlg(std::string commandLineArguments, std::unique_ptr<platform::UserProfile> profile,
                   MonitorTimings timings = {});
    ~CBoltmenderDlg() override;

    MainWindowLogic& Logic() { return m_logic; }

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

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog();
    void DoDataExchange();
    void AppendAboutMenuItem();
    bool OnSysCommand(UINT nID, LPARAM lParam);
    bool OnPaint();
    bool OnCommand(WORD id, WORD notification);
    bool OnSetCursor();
    // WM_ENDSESSION of a session that ends, or of an installer closing us.
    void OnEndSession();
    void RunModalLoop();

    // The monitor's notifications wake this thread through a window message,
    // which every loop dispatches, ours and the system's.
    WokenMainWindowLogic<WakeWindow> m_logic;
    UniqueIcon m_hIcon;
    UniqueIcon m_hSmallIcon;
    HWND m_hWnd = nullptr;
    HWND m_editCommandLine = nullptr;
    HWND m_btnStart = nullptr;
    HWND m_btnStop = nullptr;
    HWND m_editEventLog = nullptr;
    HWND m_chkAutoStart = nullptr;
    EventLogBox m_logBox;
    std::optional<NestedLoops::Scope> m_systemMenuLoop;
    std::optional<NestedLoops::Scope> m_sizeMoveLoop;
    MinimizedFocus m_minimizedFocus;
    int m_nResult = IDCANCEL;
    int m_nWaitCursors = 0;
};
