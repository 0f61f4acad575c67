#include "boltmender_app.h"

#include <QCoreApplication>

#include "boltmender_dlg.h"

CBoltmenderApp::CBoltmenderApp(QString commandLineArguments)
    : m_strCmdLine(std::move(commandLineArguments)) {}

bool CBoltmenderApp::InitInstance() {
    // The profile lives under the organisation's name, then the application's.
    QCoreApplication::setOrganizationName(QStringLiteral("Fenwyk"));

    CBoltmenderDlg dlg(m_strCmdLine);
    m_pMainWnd = &dlg;
    m_nExitCode = dlg.Logic().RunMainWindow();
    m_pMainWnd = nullptr;
    return false;
}
