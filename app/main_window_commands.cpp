// The window's commands and the monitor's notifications.
#include <exception>
#include <utility>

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
    // The log's failure boxes come after the command: none holds the start back.
    const NestedLoops::Scope command(m_loops, NestedLoops::Kind::Modal);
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
            bool checked = true;
            RunWhileBusy([&] { checked = m_monitor.Start(commandLine, userInterface); });
            if (!checked) {
                // The end of the session cut the five seconds short.
                LogEvent(ComposeMessage(MessageId::StartedBeforeClose));
                return;
            }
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
        if (m_view.IsIconic() && !IsSessionEnding()) {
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
    // The log's failure boxes come after the command: none holds the stop back.
    const NestedLoops::Scope command(m_loops, NestedLoops::Kind::Modal);
    LogEvent(LoadResourceString(IDS_STOPPING));
    {
        const WaitCursorScope waiting(m_view);
        // What a relaunch under way reported before the thread ended is logged
        // before the stop is.
        RunWhileBusy([this] { m_monitor.Stop(platform::kWaitForever); });
    }
    LogRelaunchCutShort();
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
    // The log's failure box comes after the handling: none holds the
    // notification of a failure back.
    const NestedLoops::Scope handling(m_loops, NestedLoops::Kind::Modal);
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
    // the return to Idle after it, once no box or wait of ours is open.
    LogEvent(text, when);
    if (!IsSessionEnding()) m_view.NotifyDesktop(text);
    m_deferredFailures.push_back(std::move(text));
}

void MainWindowLogic::ShowDeferredFailures() {
    // A window that has ended asks nothing more; its entries are written.
    // The log's failure came first.
    while (!m_bEnded && !IsSessionEnding() && !m_loops.IsModalOpen()) {
        if (std::optional<platform::Failure> failure = std::exchange(m_deferredLogFailure, {})) {
            ShowLogFailureBox(*failure);
            continue;
        }
        if (m_deferredFailures.empty()) return;
        const std::string text = std::move(m_deferredFailures.front());
        m_deferredFailures.pop_front();
        ShowError(text);
        m_view.ShowMonitoringState(false);
    }
}

void MainWindowLogic::OnSessionEnd() {
    if (m_bEnded || IsSessionEnding()) return;
    m_sessionEnd = SessionEnd::Pending;
    // A command's wait is a start or a stop under way: the window was monitoring.
    m_bClosingEntryDue = m_view.IsStopEnabled() || IsBusy();
    // A survival time under way would hold the end back by up to five seconds.
    m_monitor.CutChecksShort();
    if (!IsBusy()) FinishSessionEnd();
}

void MainWindowLogic::FinishSessionEnd() {
    // Once, though what it delivers may ask for it again.
    if (m_bEnded || IsBusy() || m_sessionEnd == SessionEnd::Finishing) return;
    m_sessionEnd = SessionEnd::Finishing;
    // Quick now that no survival time is waited out; bounded all the same, as
    // the end of a session does not wait.
    constexpr std::uint32_t kStopLimitMs = 2000;
    m_monitor.Stop(kStopLimitMs);
    // What the monitor reported before it ended, then what it could not.
    DeliverThreadMessages();
    LogRelaunchCutShort();
    if (m_bClosingEntryDue) LogEvent(LoadResourceString(IDS_CLOSED));
    m_view.EndDialog(IDCANCEL);
}

void MainWindowLogic::LogRelaunchCutShort() {
    const std::optional<std::time_t> relaunched = m_monitor.TakeRelaunchCutShort();
    if (!relaunched) return;
    LogEvent(LoadResourceString(IDS_TERMINATION_DETECTED) +
                 ComposeMessage(MessageId::RestartedBeforeClose),
             *relaunched);
}

void MainWindowLogic::ShowError(const std::string& text) {
    ShowMessageBox(text, MessageIcon::Critical, MessageButtons::Ok);
}
