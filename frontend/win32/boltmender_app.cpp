/*
 * Runs the main dialog on the calling thread and turns its outcome into an exit code.
 * Notifications travel in a loop: the pump's wake callback signals the wake window, whose handler
 * drains the pump, which hands each message to the main window while there is one. The wake
 * window, the pump and the dialog are made in that order and destroyed in reverse.
 */
#include "boltmender_app.h"

#include "app/thread_message_pump.h"
#include "boltmender_dlg.h"
#include "message_box.h"
#include "platform/win32/registry_profile.h"
#include "platform/win32/utf16.h"
#include "wake_window.h"
#include "win32_api.h"

#include <commctrl.h>

CBoltmenderApp::CBoltmenderApp(std::string commandLineArguments, MonitorTimings timings)
    : m_lpCmdLine(std::move(commandLineArguments)), m_timings(timings) {}

bool CBoltmenderApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    // The monitor's notifications wake this thread through a window message,
    // which every loop dispatches, ours and the system's.
    ThreadMessagePump* pump = nullptr;
    const WakeWindow wakeWindow([&pump] {
        if (pump) pump->Drain();
    });
    if (!wakeWindow.IsValid()) {
        m_nExitCode = 1;
        return false;
    }
    ThreadMessagePump messagePump(
        [this](platform::ThreadMessage& message) {
            if (m_pMainWnd) m_pMainWnd->PreTranslateMessage(message);
        },
        [&wakeWindow] { wakeWindow.Wake(); });
    pump = &messagePump;
    {
        // The profile lives under the organisation's key (Fenwyk), then the application's.
        CBoltmenderDlg dlg(
            m_lpCmdLine,
            std::make_unique<platform::RegistryProfile>(platform::Utf8FromUtf16(ApplicationName())),
            m_timings);
        m_pMainWnd = &dlg;
        const int result = dlg.DoModal();
        m_pMainWnd = nullptr;
        m_nExitCode = result == -1 || dlg.StartupFailed() ? 1 : 0;
    }
    // Cleared before the pump is destroyed: the wake window outlives it, and a late wake must find
    // null.
    pump = nullptr;
    return false;
}
