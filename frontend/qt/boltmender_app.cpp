/*
 * Runs the main window from start-up to its end and keeps the outcome as an exit code.
 */
#include "boltmender_app.h"

#include <QCoreApplication>

#include "boltmender_dlg.h"
#include "qt_message_pump.h"

CBoltmenderApp::CBoltmenderApp(QString commandLineArguments)
    : m_lpCmdLine(std::move(commandLineArguments)) {}

bool CBoltmenderApp::InitInstance() {
    // The profile lives under the organisation's name, then the application's.
    QCoreApplication::setOrganizationName(QStringLiteral("Fenwyk"));

    // Outlives the dialog below; a message that comes while m_pMainWnd is null is ignored.
    const QtMessagePump pump([this](platform::ThreadMessage& message) {
        if (m_pMainWnd) m_pMainWnd->PreTranslateMessage(message);
    });
    {
        CBoltmenderDlg dlg(m_lpCmdLine);
        m_pMainWnd = &dlg;
        dlg.DoModal();
        // Cleared while dlg still exists, so the pump's callback never sees a dangling pointer.
        m_pMainWnd = nullptr;
        m_nExitCode = dlg.StartupFailed() ? 1 : 0;
    }
    return false;
}
