// What the main window shows and asks, as the window's logic sees it. Each
// front end builds the controls and implements this; the logic is written once.
#pragma once

#include <functional>
#include <optional>
#include <string>

enum class MessageIcon { Warning, Critical };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class MainWindowView {
  public:
    virtual ~MainWindowView() = default;

    // The command line field, as UTF-8.
    virtual std::string CommandLineText() const = 0;
    virtual void SetCommandLineText(const std::string& text) = 0;
    virtual bool IsAutoStartChecked() const = 0;
    virtual void SetAutoStartChecked(bool checked) = 0;
    // Start enabled and Stop disabled when idle, the other way round while
    // monitoring; the focus on the button that goes off moves to the other.
    virtual void ShowMonitoringState(bool monitoring) = 0;
    virtual bool IsStopEnabled() const = 0;
    // Adds one entry to the log box: UTF-8, its line breaks as CR LF (a lone CR
    // or LF breaks the line too).
    virtual void AppendToLogBox(const std::string& entry) = 0;

    // The application's own box, titled with the application name, modal to
    // the window when it is shown; a ModalScope is held while it is open.
    virtual MessageAnswer ShowMessageBox(const std::string& text, MessageIcon icon,
                                         MessageButtons buttons) = 0;
    // The file dialog for the program to monitor; empty when cancelled.
    virtual std::optional<std::string> ChooseProgramFile() = 0;
    // Runs `call` on another thread while the window stays alive (painted, the
    // window manager answered, input dropped, thread messages held, then
    // delivered before this returns); rethrows what `call` threw.
    virtual void RunWhileBusy(const std::function<void()>& call) = 0;
    virtual bool IsBusy() const = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    virtual bool IsIconic() const = 0;
    virtual void Minimize() = 0;
    // Shows a minimized window normally again.
    virtual void Restore() = 0;
    virtual void SetForegroundWindow() = 0;
    // Tells the desktop of a failure as well, for a user not looking at the
    // window; nothing where the desktop has no such service.
    virtual void NotifyDesktop(const std::string& text) = 0;
    // Ends the modal loop with `result`, asking nothing.
    virtual void EndDialog(int result) = 0;
};
