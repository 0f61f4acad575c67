// The application object.
#pragma once

#include <memory>
#include <string>

#include "monitor/app_monitor.h"
#include "platform/user_profile.h"

class CBoltmenderDlg;

class CBoltmenderApp {
  public:
    // `commandLineArguments`: the text after the program's name, as UTF-8.
    explicit CBoltmenderApp(std::string commandLineArguments, MonitorTimings timings = {});
    virtual ~CBoltmenderApp() = default;

    // Runs the program's own logic; returns false, so that the program ends
    // when the main window has ended.
    bool InitInstance();
    // 0 after a normal end, 1 when the start-up failed.
    int ExitCode() const { return m_nExitCode; }

    // The main window while it runs.
    CBoltmenderDlg* m_pMainWnd = nullptr;
    const std::string m_strCmdLine;

  private:
    MonitorTimings m_timings;
    int m_nExitCode = 0;
};
