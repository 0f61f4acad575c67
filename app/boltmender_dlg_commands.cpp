// The window's commands and the monitor's notifications.
#include <exception>

#include "boltmender_dlg.h"
#include "message_box.h"
#include "platform/command_line.h"
#include "platform/message_format.h"
#include "program_file_dialog.h"
#include "res/messages.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "wait_cursor.h"

namespace {

// Platform failures give their message as a 255-character buffer would.
constexpr std::size_t kMaxExceptionText = 254;

}  // namespace

void CBoltmenderDlg::HandleAutoSwitch() {
    if (!m_lpCmdLine.toLower().contains(QLatin1String("-auto"))) return;
    CloseWindow();
    OnStartMonitoring();
}

void CBoltmenderDlg::OnStartMonitoring() {
    const std::string commandLine = m_editCommandLine->text().toStdString();
    std::string errorText;
    {
        const WaitCursor waiting;
        try {
            // Refused before it is logged: a line break in it would forge entries.
            if (const platform::CommandLineRefusal refusal =
                    platform::CheckCommandLineText(commandLine);
                !refusal.IsValid()) {
                throw CommandLineErrorText(refusal);
            }
            LogEvent(platform::FormatInsert(LoadResourceString(IDS_STARTING), {commandLine}));
            m_monitor.Start(commandLine);
            if (!IsIconic()) SetForegroundWindow();
            LogEvent(LoadResourceString(IDS_STARTED));
        } catch (const std::string& text) {
            errorText = text;
        } catch (const std::exception& error) {
            errorText = std::string(error.what()).substr(0, kMaxExceptionText);
        }
    }
    if (!errorText.empty()) {
        LogError(errorText);
        if (IsIconic()) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            SetForegroundWindow();
        }
        ShowError(errorText);
        return;
    }
    m_btnStart->setEnabled(false);
    m_btnStop->setEnabled(true);
}

void CBoltmenderDlg::OnStopMonitoring() {
    LogEvent(LoadResourceString(IDS_STOPPING));
    {
        const WaitCursor waiting;
        m_monitor.Stop(platform::INFINITE);
    }
    LogEvent(LoadResourceString(IDS_STOPPED));
    m_btnStart->setEnabled(true);
    m_btnStop->setEnabled(false);
}

void CBoltmenderDlg::OnBrowse() {
    const std::optional<QString> chosen = ChooseProgramFile(this);
    if (!chosen) return;
    // The path replaces the whole field, quoted when the command line's rules
    // would otherwise split or expand it.
    m_editCommandLine->setText(
        QString::fromStdString(platform::QuoteCommandWord(chosen->toStdString())));
}

void CBoltmenderDlg::OnSaveSettings() { SaveSettings(); }

void CBoltmenderDlg::OnClose() {
    if (m_btnStop->isEnabled()) {
        const MessageAnswer answer =
            AppMessageBox(this, QString::fromStdString(LoadResourceString(IDS_CONFIRM_CLOSE)),
                          MessageIcon::Warning, MessageButtons::YesNo);
        if (answer != MessageAnswer::Yes) return;
        LogEvent(LoadResourceString(IDS_CLOSED));
    }
    SaveSettings();
    EndDialog(IDCANCEL);
}

bool CBoltmenderDlg::PreTranslateMessage(platform::ThreadMessage& message) {
    if (message.message != WM_MONITOR_NOTIFY) return false;
    OnMonitorNotify(message.wParam, std::move(message.text));
    return true;
}

void CBoltmenderDlg::OnMonitorNotify(std::uintptr_t wParam, std::unique_ptr<std::string> lParam) {
    std::string text = LoadResourceString(IDS_TERMINATION_DETECTED);
    if (wParam != 0) {
        text += platform::FormatPrintf(LoadResourceString(IDS_RESTARTED));
        LogEvent(text);
        return;
    }
    const std::string detail = lParam ? *lParam : ComposeMessage(MessageId::UndescribedFailure);
    lParam.reset();
    text += platform::FormatPrintf(LoadResourceString(IDS_RESTART_FAILED), {detail});
    LogEvent(text);
    ShowError(text);
    m_btnStart->setEnabled(true);
    m_btnStop->setEnabled(false);
}

void CBoltmenderDlg::ShowError(const std::string& text) {
    AppMessageBox(this, QString::fromStdString(text), MessageIcon::Critical, MessageButtons::Ok);
}

bool CBoltmenderDlg::IsIconic() const { return isMinimized(); }

void CBoltmenderDlg::CloseWindow() { setWindowState(windowState() | Qt::WindowMinimized); }

void CBoltmenderDlg::SetForegroundWindow() {
    raise();
    activateWindow();
}
