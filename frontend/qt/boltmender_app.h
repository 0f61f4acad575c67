// The application object.
#pragma once

#include <QString>

class CBoltmenderDlg;

class CBoltmenderApp {
  public:
    // `commandLineArguments`: the arguments after the program's name, joined by blanks.
    explicit CBoltmenderApp(QString commandLineArguments);

    // Runs the program's own logic; returns false, so that the program ends
    // when the main window has ended.
    bool InitInstance();
    // 0 after a normal end, non-zero when the start-up failed.
    int ExitCode() const { return m_nExitCode; }

    // The main window while it runs.
    CBoltmenderDlg* m_pMainWnd = nullptr;
    const QString m_strCmdLine;

  private:
    int m_nExitCode = 0;
};
