#include "boltmender_app.h"

#include "boltmender_dlg.h"
#include "message_box.h"
#include "platform/user_profile.h"
#include "platform/utf16.h"
#include "win32_api.h"

#include <commctrl.h>

CBoltmenderApp::CBoltmenderApp(std::string commandLineArguments, MonitorTimings timings)
    : m_strCmdLine(std::move(commandLineArguments)), m_timings(timings) {}

bool CBoltmenderApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    // The profile lives under the organisation's key (Fenwyk), then the application's.
    CBoltmenderDlg dlg(m_strCmdLine,
                       platform::MakeUserProfile(platform::Utf8FromUtf16(ApplicationName())),
                       m_timings);
    m_pMainWnd = &dlg;
    m_nExitCode = dlg.Logic().RunMainWindow();
    m_pMainWnd = nullptr;
    return false;
}
