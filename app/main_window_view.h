// What the main window shows and asks, as the window's logic sees it. Each
// front end builds the controls, implements this and holds the logic, which is
// written once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "busy_wait_frame.h"

enum class MessageIcon { Warning, Critical };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class MainWindowView {
  public:
    virtual ~MainWindowView() = default;

    // Makes the window, which runs the logic's CompleteStartup once its
    // controls exist, then runs the modal loop unless the start-up ended the
    // dialog; returns IDOK or IDCANCEL, -1 when the window could not be made.
    virtual int DoModal() = 0;

    // The command line field, as UTF-8.
    virtual std::string CommandLineText() const = 0;
    virtual void SetCommandLineText(const std::string& text) = 0;
    virtual bool IsAutoStartChecked() const = 0;
    virtual void SetAutoStartChecked(bool checked) = 0;
    // Start enabled and Stop disabled when idle, the other way round while
    // monitoring; the focus on the button that goes off moves to the other.
    virtual void ShowMonitoringState(bool monitoring) = 0;
    virtual bool IsStopEnabled() const = 0;
    // How the system is to start the program again after an installer closed
    // it to replace its files, with these arguments (none: as a user would),
    // replacing what was registered before; nothing where the system starts
    // no program again.
    virtual void RegisterRestart(const std::string& arguments) = 0;
    // Adds one entry at the end of the log box: UTF-8, its line breaks as CR LF
    // (a lone CR or LF breaks the line too). Then the box's `dropOldestLines`
    // oldest lines go, and `notice` becomes its first line if it is not yet.
    virtual void AppendToLogBox(const std::string& entry, int dropOldestLines,
                                const std::string& notice) = 0;

    // The application's own box, titled with the application name, modal to
    // the window when it is shown. The logic holds a modal scope around it, as
    // around the file dialog and the About box.
    virtual MessageAnswer ShowMessageBox(const std::string& text, MessageIcon icon,
                                         MessageButtons buttons) = 0;
    // The file dialog for the program to monitor; empty when cancelled.
    virtual std::optional<std::string> ChooseProgramFile() = 0;
    virtual void ShowAboutBox() = 0;
    // The local loop of a command's wait, made before the wait's thread: it
    // keeps the window alive (painted, the system answered, input dropped).
    virtual std::unique_ptr<BusyLoop> MakeBusyLoop() = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    virtual bool IsIconic() const = 0;
    virtual void Minimize() = 0;
    // Shows a minimized window normally again.
    virtual void Restore() = 0;
    virtual void SetForegroundWindow() = 0;
    // Restores the window when minimized and brings it to the front, for a
    // later launch of the program in its folder; `launchToken`, that launch's
    // startup notification id or activation token (empty when it had none),
    // lets the desktop allow it.
    virtual void BringToFrontForLaunch(const std::string& launchToken) = 0;
    // This launch's token for that, as the desktop gave it; empty when none.
    virtual std::string LaunchToken() const = 0;
    // Tells the desktop of a failure as well, for a user not looking at the
    // window; nothing where the desktop has no such service.
    virtual void NotifyDesktop(const std::string& text) = 0;
    // Ends the modal loop with `result`, asking nothing; calls the logic's
    // OnDialogEnded.
    virtual void EndDialog(int result) = 0;
};
