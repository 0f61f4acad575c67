#include "main_window_logic.h"

#include <algorithm>
#include <cctype>

#include "modal_scope.h"
#include "res/resource.h"

MainWindowLogic::MainWindowLogic(std::string commandLineArguments,
                                 std::unique_ptr<platform::UserProfile> profile,
                                 MonitorTimings timings)
    : m_lpCmdLine(std::move(commandLineArguments)),
      m_profile(std::move(profile)),
      m_monitor(timings) {}

MainWindowLogic::~MainWindowLogic() = default;

bool MainWindowLogic::CompleteStartup() {
    if (!OpenLogFile(EnterAutoStartFolder())) {
        m_bStartupFailed = true;
        EndDialog(IDCANCEL);
        return false;
    }
    LoadSettings();
    HandleAutoSwitch();
    return true;
}

bool MainWindowLogic::HasAutoSwitch() const {
    std::string arguments = m_lpCmdLine;
    std::transform(arguments.begin(), arguments.end(), arguments.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return arguments.find("-auto") != std::string::npos;
}

void MainWindowLogic::HandleAutoSwitch() {
    if (!HasAutoSwitch()) return;
    Minimize();
    OnStartMonitoring();
}

bool MainWindowLogic::PreTranslateMessage(platform::ThreadMessage& message) {
    if (message.message == WM_MODAL_LOOPS_ENDED) {
        ShowDeferredFailures();
        return true;
    }
    if (message.message != WM_MONITOR_NOTIFY) return false;
    OnMonitorNotify(message.wParam, std::move(message.text), message.time);
    return true;
}
