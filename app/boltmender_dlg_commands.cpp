// The window's commands and the monitor's notifications.
#include <exception>

#include "boltmender_dlg.h"
#include "busy_wait.h"
#include "desktop_notification.h"
#include "message_box.h"
#include "platform/command_line.h"
#include "platform/message_format.h"
#include "program_file_dialog.h"
#include "res/messages.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "thread_message_pump.h"
#include "wait_cursor.h"

namespace {

// Platform failures give their message as a 255-character buffer would.
constexpr std::size_t kMaxExceptionText = 254;

}  // namespace

void CBoltmenderDlg::HandleAutoSwitch() {
    if (!m_lpCmdLine.toLower().contains(QLatin1String("-auto"))) return;
    Minimize();
    OnStartMonitoring();
}

void CBoltmenderDlg::OnStartMonitoring() {
    // Only one command waits at a time: the monitor is not to be called twice at once.
    if (IsBusy()) return;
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
            // The notifications go to this thread, whichever thread waits for the launch.
            const platform::ThreadRef userInterface = platform::CurrentThreadQueue();
            RunWhileBusy([&] { m_monitor.Start(commandLine, userInterface); });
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
            NotifyDesktop(*this, errorText);
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            SetForegroundWindow();
        }
        ShowError(errorText);
        return;
    }
    ShowMonitoringState(true);
}

void CBoltmenderDlg::ShowMonitoringState(bool monitoring) {
    QPushButton* const on = monitoring ? m_btnStop : m_btnStart;
    QPushButton* const off = monitoring ? m_btnStart : m_btnStop;
    on->setEnabled(true);
    // The focus on the button that goes off moves to the other one, the next
    // the user will want, rather than on along the tab order.
    if (focusWidget() == off) on->setFocus();
    off->setEnabled(false);
}

void CBoltmenderDlg::OnStopMonitoring() {
    if (IsBusy()) return;
    LogEvent(LoadResourceString(IDS_STOPPING));
    {
        const WaitCursor waiting;
        // What a relaunch under way reported before the thread ended is logged
        // before the stop is.
        RunWhileBusy([this] { m_monitor.Stop(platform::INFINITE); });
    }
    LogEvent(LoadResourceString(IDS_STOPPED));
    ShowMonitoringState(false);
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
    if (m_btnStop->isEnabled() && !ConfirmCloseWhileMonitoring()) return;
    SaveSettings();
    EndDialog(IDCANCEL);
}

bool CBoltmenderDlg::ConfirmCloseWhileMonitoring() {
    const MessageAnswer answer =
        AppMessageBox(this, QString::fromStdString(LoadResourceString(IDS_CONFIRM_CLOSE)),
                      MessageIcon::Warning, MessageButtons::YesNo);
    if (answer != MessageAnswer::Yes) return false;
    LogEvent(LoadResourceString(IDS_CLOSED));
    return true;
}

bool CBoltmenderDlg::PreTranslateMessage(platform::ThreadMessage& message) {
    if (message.message == WM_MODAL_LOOPS_ENDED) {
        ShowDeferredFailures();
        return true;
    }
    if (message.message != WM_MONITOR_NOTIFY) return false;
    OnMonitorNotify(message.wParam, std::move(message.text), message.time);
    return true;
}

void CBoltmenderDlg::OnMonitorNotify(std::uintptr_t wParam, std::unique_ptr<std::string> lParam,
                                     std::time_t when) {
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
    NotifyDesktop(*this, text);
    m_deferredFailures.push_back(std::move(text));
    ShowDeferredFailures();
}

void CBoltmenderDlg::ShowDeferredFailures() {
    // A window that has ended asks nothing more; its entries are written.
    while (!m_bEnded && !ThreadMessagePump::ModalScope::IsOpen() && !m_deferredFailures.empty()) {
        const std::string text = std::move(m_deferredFailures.front());
        m_deferredFailures.pop_front();
        ShowError(text);
        ShowMonitoringState(false);
    }
}

void CBoltmenderDlg::ShowError(const std::string& text) {
    AppMessageBox(this, QString::fromStdString(text), MessageIcon::Critical, MessageButtons::Ok);
}

bool CBoltmenderDlg::IsIconic() const { return isMinimized(); }

void CBoltmenderDlg::Minimize() { setWindowState(windowState() | Qt::WindowMinimized); }

void CBoltmenderDlg::SetForegroundWindow() {
    raise();
    activateWindow();
}
