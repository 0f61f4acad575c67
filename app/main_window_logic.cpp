#include "main_window_logic.h"

#include <algorithm>
#include <cctype>

#include "res/resource.h"
#include "restart_switch.h"

MainWindowLogic::MainWindowLogic(MainWindowView& view, std::string commandLineArguments,
                                 std::unique_ptr<platform::UserProfile> profile,
                                 MonitorTimings timings, std::function<void()> wake)
    : m_view(view),
      m_strCmdLine(std::move(commandLineArguments)),
      m_profile(std::move(profile)),
      m_loops([this] {
          m_pump.Post({WM_MODAL_LOOPS_ENDED, 0, nullptr});
      }),
      m_pump(std::move(wake)),
      m_monitor(timings) {}

MainWindowLogic::~MainWindowLogic() = default;

int MainWindowLogic::RunMainWindow() {
    const int result = m_view.DoModal();
    return result == -1 || m_bStartupFailed ? 1 : 0;
}

bool MainWindowLogic::CompleteStartup() {
    // What would ask the user waits until the start-up, and the start of
    // "-auto" with it, is done: nobody may be there at logon to answer.
    const NestedLoops::Scope startup(m_loops, NestedLoops::Kind::Modal);
    // An installer that closes the program before it monitors starts it again
    // as a user would.
    RegisterRestart();
    if (!OpenLogFile(EnterAutoStartFolder())) {
        m_bStartupFailed = !m_bHandedOver;
        m_view.EndDialog(IDCANCEL);
        return false;
    }
    OpenInstanceDoor();
    LoadSettings();
    HandleAutoSwitch();
    return true;
}

bool MainWindowLogic::HasAutoSwitch() const {
    std::string arguments = m_strCmdLine;
    std::transform(arguments.begin(), arguments.end(), arguments.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return arguments.find("-auto") != std::string::npos;
}

void MainWindowLogic::HandleAutoSwitch() {
    if (!HasAutoSwitch()) return;
    // Started again after an installer closed the copy that monitored: the
    // program that copy left running is taken over, not started beside itself.
    m_resumedProcess = ResumedProcess(m_strCmdLine);
    m_view.Minimize();
    OnStartMonitoring();
}

void MainWindowLogic::ShowMonitoringState(bool monitoring) {
    m_bMonitoringShown = monitoring;
    if (!monitoring) m_monitoredProcess.reset();
    m_view.ShowMonitoringState(monitoring);
    RegisterRestart();
}

void MainWindowLogic::RegisterRestart() {
    m_view.RegisterRestart(RestartArguments(m_bMonitoringShown, m_monitoredProcess));
}

void MainWindowLogic::DeliverThreadMessages() {
    // One at a time: a handler may run a nested loop, in which this runs again
    // and takes the next ones, still in order.
    while (!m_loops.IsWaiting()) {
        std::optional<platform::ThreadMessage> message = m_pump.Take();
        if (!message) return;
        PreTranslateMessage(*message);
    }
}

bool MainWindowLogic::PreTranslateMessage(platform::ThreadMessage& message) {
    if (message.message == WM_MODAL_LOOPS_ENDED) {
        ShowDeferredFailures();
        return true;
    }
    if (message.message == WM_SHOW_WINDOW_REQUEST) {
        m_view.BringToFrontForLaunch(message.text ? *message.text : std::string());
        return true;
    }
    if (message.message != WM_MONITOR_NOTIFY) return false;
    OnMonitorNotify(message.wParam, std::move(message.text), message.time);
    return true;
}

void MainWindowLogic::RunWhileBusy(const std::function<void()>& call,
                                   std::function<void(std::exception_ptr)> rest) {
    // Made before the thread, so that it outlives whatever the thread does with it.
    const std::unique_ptr<BusyLoop> loop = m_view.MakeBusyLoop();
    CommandWait command(std::move(rest));
    // A nested loop of ours: the box of a failure reported meanwhile waits
    // until the command is done.
    const NestedLoops::Scope modal(m_loops, NestedLoops::Kind::Modal);
    {
        const NestedLoops::Scope wait(m_loops, NestedLoops::Kind::Wait);
        m_commandWait = &command;
        // What the call threw goes to the rest through the command.
        (void)RunWithLoop([&command, &call] { command.RunCall(call); }, *loop);
        m_commandWait = nullptr;
    }
    // The end of the session came meanwhile and wrote everything.
    if (m_bEnded) return;
    DeliverThreadMessages();
    command.Finish();
}

MessageAnswer MainWindowLogic::ShowMessageBox(const std::string& text, MessageIcon icon,
                                              MessageButtons buttons) {
    // Nothing is asked once the session ends, and a box it closed was
    // answered by nobody: a question stays unanswered (No).
    const MessageAnswer nobody =
        buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    if (m_bEnded || IsSessionEnding()) return nobody;
    // Whatever answers, notifications wait until the box is gone.
    const NestedLoops::Scope modal(m_loops, NestedLoops::Kind::Modal);
    const MessageAnswer answer = m_view.ShowMessageBox(text, icon, buttons);
    return m_bEnded || IsSessionEnding() ? nobody : answer;
}
