// The window's commands and the monitor's notifications.
#include <exception>

#include "main_window_logic.h"
#include "platform/command_line.h"
#include "platform/message_format.h"
#include "res/messages.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace {

// Platform failures give their message as a 255-character buffer would.
constexpr std::size_t kMaxExceptionText = 254;

class WaitCursorScope {
  public:
    explicit WaitCursorScope(MainWindowView& view) : m_view(view) { m_view.BeginWaitCursor(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;
    ~WaitCursorScope() { m_view.EndWaitCursor(); }

  private:
    MainWindowView& m_view;
};

}  // namespace

std::span<const MainWindowLogic::Command> MainWindowLogic::Commands() {
    static const Command commands[] = {
        {IDC_START, &MainWindowLogic::OnStartMonitoring},
        {IDC_STOP, &MainWindowLogic::OnStopMonitoring},
        {IDC_SAVE_SETTINGS, &MainWindowLogic::OnSaveSettings},
        {IDC_BROWSE, &MainWindowLogic::OnBrowse},
        {IDCANCEL, &MainWindowLogic::OnCancel},
        {IDM_ABOUT, &MainWindowLogic::OnAbout},
    };
    return commands;
}

bool MainWindowLogic::OnCommand(int id) {
    // While a command waits, nothing else starts.
    if (IsBusy()) return true;
    for (const Command& command : Commands()) {
        if (command.id != id) continue;
        (this->*command.handler)();
        return true;
    }
    return false;
}

void MainWindowLogic::OnStartMonitoring() {
    // Only one command waits at a time: the monitor is not to be called twice at once.
    if (IsBusy()) return;
    const std::string commandLine = m_view.CommandLineText();
    std::string errorText;
    {
        const WaitCursorScope waiting(m_view);
        try {
            // Refused before it is logged: a line break in it would forge entries.
            if (const std::optional<platform::CommandLineRefusal> refusal =
                    platform::CheckCommandLineText(commandLine)) {
                throw CommandLineErrorText(*refusal);
            }
            LogEvent(platform::FormatInsert(LoadResourceString(IDS_STARTING), {commandLine}));
            // The notifications go to this thread, whichever thread waits for the launch.
            const platform::ThreadRef userInterface = platform::CurrentThreadQueue();
            RunWhileBusy([&] { m_monitor.Start(commandLine, userInterface); });
            if (!m_view.IsIconic()) m_view.SetForegroundWindow();
            LogEvent(LoadResourceString(IDS_STARTED));
            if (const std::optional<platform::Failure>& notAwaited =
                    m_monitor.EndNotAwaitedAtStart()) {
                LogEvent(ComposeMessage(MessageId::EndNotAwaited,
                                        {DescribeSystemError(notAwaited->code)}));
            }
        } catch (const std::string& text) {
            errorText = text;
        } catch (const std::exception& error) {
            errorText = std::string(error.what()).substr(0, kMaxExceptionText);
        }
    }
    if (!errorText.empty()) {
        LogError(errorText);
        if (m_view.IsIconic()) {
            m_view.NotifyDesktop(errorText);
            m_view.Restore();
            m_view.SetForegroundWindow();
        }
        ShowError(errorText);
        return;
    }
    m_view.ShowMonitoringState(true);
}

void MainWindowLogic::OnStopMonitoring() {
    if (IsBusy()) return;
    LogEvent(LoadResourceString(IDS_STOPPING));
    {
        const WaitCursorScope waiting(m_view);
        // What a relaunch under way reported before the thread ended is logged
        // before the stop is.
        RunWhileBusy([this] { m_monitor.Stop(platform::kWaitForever); });
    }
    LogEvent(LoadResourceString(IDS_STOPPED));
    m_view.ShowMonitoringState(false);
}

void MainWindowLogic::OnBrowse() {
    std::optional<std::string> chosen;
    {
        const NestedLoops::Scope modal(m_loops, NestedLoops::Kind::Modal);
        chosen = m_view.ChooseProgramFile();
    }
    if (!chosen) return;
    // The path replaces the whole field, quoted when the command line's rules
    // would otherwise split or expand it.
    m_view.SetCommandLineText(platform::QuoteCommandWord(*chosen));
}

void MainWindowLogic::OnSaveSettings() { SaveSettings(); }

void MainWindowLogic::OnAbout() {
    const NestedLoops::Scope modal(m_loops, NestedLoops::Kind::Modal);
    m_view.ShowAboutBox();
}

void MainWindowLogic::OnClose() {
    if (m_view.IsStopEnabled() && !ConfirmCloseWhileMonitoring()) return;
    SaveSettings(SettingsSave::OnClose);
    m_view.EndDialog(IDCANCEL);
}

void MainWindowLogic::OnCancel() {
    // Escape is pressed by habit to cancel an edit; while monitoring it must
    // not leave the application unwatched without a word.
    if (m_view.IsStopEnabled() && !ConfirmCloseWhileMonitoring()) return;
    m_view.EndDialog(IDCANCEL);
}

bool MainWindowLogic::ConfirmCloseWhileMonitoring() {
    const MessageAnswer answer = ShowMessageBox(LoadResourceString(IDS_CONFIRM_CLOSE),
                                                MessageIcon::Warning, MessageButtons::YesNo);
    if (answer != MessageAnswer::Yes) return false;
    LogEvent(LoadResourceString(IDS_CLOSED));
    return true;
}

void MainWindowLogic::OnMonitorNotify(std::uintptr_t wParam, std::unique_ptr<std::string> lParam,
                                      std::time_t when) {
    if (wParam == kMonitorEndNotAwaited) {
        // Monitoring goes on: said in the log, with no box.
        LogEvent(ComposeMessage(MessageId::EndNotAwaited, {lParam ? *lParam : std::string()}),
                 when);
        return;
    }
    std::string text = LoadResourceString(IDS_TERMINATION_DETECTED);
    if (wParam == kMonitorRestarted) {
        text += platform::FormatPrintf(LoadResourceString(IDS_RESTARTED));
        LogEvent(text, when);
        return;
    }
    const std::string detail = lParam ? *lParam : ComposeMessage(MessageId::UndescribedFailure);
    lParam.reset();
    // A check that failed detected no termination: it is told as what it was.
    if (wParam == kMonitorCheckFailed) {
        text = ComposeMessage(MessageId::CheckFailed, {detail});
    } else {
        text += platform::FormatPrintf(LoadResourceString(IDS_RESTART_FAILED), {detail});
    }
    // The entry and the desktop's notification go out at once; the box, and
    // the return to Idle after it, wait until no box or wait of ours is open.
    LogEvent(text, when);
    m_view.NotifyDesktop(text);
    m_deferredFailures.push_back(std::move(text));
    ShowDeferredFailures();
}

void MainWindowLogic::ShowDeferredFailures() {
    // A window that has ended asks nothing more; its entries are written.
    while (!m_bEnded && !m_loops.IsModalOpen() && !m_deferredFailures.empty()) {
        const std::string text = std::move(m_deferredFailures.front());
        m_deferredFailures.pop_front();
        ShowError(text);
        m_view.ShowMonitoringState(false);
    }
}

void MainWindowLogic::ShowError(const std::string& text) {
    ShowMessageBox(text, MessageIcon::Critical, MessageButtons::Ok);
}
