// The window's commands and the monitor's notifications.
#include <chrono>
#include <exception>
#include <utility>

#include "main_window_logic.h"
#include "platform/command_line.h"
#include "platform/message_format.h"
#include "res/messages.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "restart_switch.h"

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
    // Only the start of "-auto" takes a process over.
    const std::optional<platform::ProcessIdentity> running = std::exchange(m_resumedProcess, {});
    std::string errorText;
    {
        const WaitCursorScope waiting(m_view);
        // Refused before it is logged: a line break in it would forge entries.
        if (const std::optional<platform::CommandLineRefusal> refusal =
                platform::CheckCommandLineText(commandLine)) {
            errorText = CommandLineErrorText(*refusal);
            LogError(errorText);
        } else {
            LogEvent(platform::FormatInsert(LoadResourceString(IDS_STARTING), {commandLine}));
            // The notifications go to this thread, whichever thread waits for the launch.
            const platform::ThreadRef userInterface = platform::CurrentThreadQueue();
            bool checked = true;
            RunWhileBusy(
                [&] { checked = m_monitor.Start(commandLine, userInterface, running); },
                [&](std::exception_ptr failure) { errorText = FinishStart(checked, failure); });
        }
    }
    // Nobody is there to answer at the end of a session.
    if (errorText.empty() || m_bEnded || IsSessionEnding()) return;
    if (m_view.IsIconic()) {
        m_view.NotifyDesktop(errorText);
        m_view.Restore();
        m_view.SetForegroundWindow();
    }
    ShowError(errorText);
}

std::string MainWindowLogic::FinishStart(bool checked, std::exception_ptr failure) {
    std::string errorText;
    try {
        if (failure) std::rethrow_exception(failure);
        if (!checked) {
            // The end of the session cut the five seconds short; the program
            // runs on, and an installer that closed us is to bring it back.
            LogEvent(ComposeMessage(MessageId::StartedBeforeClose));
            m_view.RegisterRestart(RestartArguments(true, m_monitor.StartedProcess()));
            return {};
        }
        if (!m_view.IsIconic()) m_view.SetForegroundWindow();
        LogEvent(m_monitor.TookOverAtStart() ? ComposeMessage(MessageId::MonitoredAgain)
                                             : LoadResourceString(IDS_STARTED));
        if (const std::optional<platform::Failure>& notAwaited = m_monitor.EndNotAwaitedAtStart()) {
            LogEvent(
                ComposeMessage(MessageId::EndNotAwaited, {DescribeSystemError(notAwaited->code)}));
        }
    } catch (const std::string& text) {
        errorText = text;
    } catch (const std::exception& error) {
        errorText = std::string(error.what()).substr(0, kMaxExceptionText);
    }
    if (!errorText.empty()) {
        LogError(errorText);
        return errorText;
    }
    m_monitoredProcess = m_monitor.StartedProcess();
    ShowMonitoringState(true);
    return {};
}

void MainWindowLogic::OnStopMonitoring() {
    if (IsBusy()) return;
    // The log's failure boxes come after the command: none holds the stop back.
    const NestedLoops::Scope command(m_loops, NestedLoops::Kind::Modal);
    LogEvent(LoadResourceString(IDS_STOPPING));
    const WaitCursorScope waiting(m_view);
    // What a relaunch under way reported before the thread ended is logged
    // before the stop is.
    RunWhileBusy([this] { m_monitor.Stop(platform::kWaitForever); },
                 [this](std::exception_ptr) {
                     LogRelaunchCutShort();
                     LogEvent(LoadResourceString(IDS_STOPPED));
                     ShowMonitoringState(false);
                 });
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
        // An installer's restart is to take over the new process.
        m_monitoredProcess = lParam ? platform::ParseProcessIdentity(*lParam) : std::nullopt;
        if (m_bMonitoringShown) RegisterRestart();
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
        ShowMonitoringState(false);
    }
}

void MainWindowLogic::OnSessionEnd() {
    if (m_bEnded || IsSessionEnding()) return;
    m_bSessionEnding = true;
    // A command's wait is a start or a stop under way: the window was monitoring.
    m_bClosingEntryDue = m_view.IsStopEnabled() || IsBusy();
    // A survival time under way would hold the end back by up to five seconds.
    m_monitor.CutChecksShort();
    // Cut short, a command's call returns in moments; one that hangs all the
    // same must not hold the session's end, nor its rest come after the end.
    constexpr std::chrono::milliseconds kCommandLimit{2000};
    bool monitorFree = true;
    if (m_commandWait != nullptr) {
        if (m_commandWait->WaitForCall(kCommandLimit)) {
            DeliverHeldThreadMessages();
            m_commandWait->Finish();
        } else {
            // Its call still uses the monitor.
            m_commandWait->Drop();
            monitorFree = false;
        }
    }
    // Quick now that no survival time is waited out; bounded all the same, as
    // the end of a session does not wait.
    constexpr std::uint32_t kStopLimitMs = 2000;
    if (monitorFree) m_monitor.Stop(kStopLimitMs);
    // What the monitor reported before it ended, then what it could not.
    DeliverHeldThreadMessages();
    LogRelaunchCutShort();
    if (m_bClosingEntryDue) LogEvent(LoadResourceString(IDS_CLOSED));
    m_view.EndDialog(IDCANCEL);
}

void MainWindowLogic::DeliverHeldThreadMessages() {
    while (std::optional<platform::ThreadMessage> message = m_pump.Take()) {
        PreTranslateMessage(*message);
    }
}

void MainWindowLogic::LogRelaunchCutShort() {
    const std::optional<CAppMonitor::RelaunchCutShort> relaunch = m_monitor.TakeRelaunchCutShort();
    if (!relaunch) return;
    LogEvent(LoadResourceString(IDS_TERMINATION_DETECTED) +
                 ComposeMessage(MessageId::RestartedBeforeClose),
             relaunch->when);
    // Left running unwatched: an installer that closed us is to bring it back.
    if (IsSessionEnding()) m_view.RegisterRestart(RestartArguments(true, relaunch->process));
}

void MainWindowLogic::ShowError(const std::string& text) {
    ShowMessageBox(text, MessageIcon::Critical, MessageButtons::Ok);
}
