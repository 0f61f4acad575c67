// What the window's logic shows and asks, on Qt's widgets.
#include <QApplication>

#include "about_dlg.h"
#include "boltmender_dlg.h"
#include "busy_wait.h"
#include "desktop_notification.h"
#include "event_log_view.h"
#include "log_box_lines.h"
#include "message_box.h"
#include "program_file_dialog.h"
#include "window_activation.h"

std::string CBoltmenderDlg::CommandLineText() const {
    const std::string& shown = m_editCommandLine->Utf8();
    if (m_strGivenCommandLine && shown == m_strShownCommandLine) return *m_strGivenCommandLine;
    return shown;
}

void CBoltmenderDlg::SetCommandLineText(const std::string& text) {
    // Bytes that are not UTF-8 show as U+FFFD, each marked where it stands.
    m_editCommandLine->SetUtf8(text);
    if (m_editCommandLine->Utf8() == text) {
        m_strGivenCommandLine.reset();
        m_strShownCommandLine.clear();
    } else {
        m_strGivenCommandLine = text;
        m_strShownCommandLine = m_editCommandLine->Utf8();
    }
}

bool CBoltmenderDlg::IsAutoStartChecked() const { return m_chkAutoStart->isChecked(); }

void CBoltmenderDlg::SetAutoStartChecked(bool checked) { m_chkAutoStart->setChecked(checked); }

void CBoltmenderDlg::ShowMonitoringState(bool monitoring) {
    QPushButton* const on = monitoring ? m_btnStop : m_btnStart;
    QPushButton* const off = monitoring ? m_btnStart : m_btnStop;
    on->setEnabled(true);
    // The focus on the button that goes off moves to the other one, the next
    // the user will want, rather than on along the tab order.
    if (focusWidget() == off) on->setFocus();
    off->setEnabled(false);
}

bool CBoltmenderDlg::IsStopEnabled() const { return m_btnStop->isEnabled(); }

// No session manager restarts the utility (it is told not to), nor does an
// installer on Linux close running programs to start them again: nothing
// registers, and "-resume" reaches the utility only when given by hand.
void CBoltmenderDlg::RegisterRestart(const std::string&) {}

void CBoltmenderDlg::AppendToLogBox(const std::string& entry, int dropOldestLines,
                                    const std::string& notice) {
    m_editEventLog->Append(CutOverlongLines(QString::fromStdString(WithLineBreaks(entry, "\n"))));
    if (dropOldestLines > 0) {
        m_editEventLog->DropOldest(dropOldestLines, QString::fromStdString(notice));
    }
}

MessageAnswer CBoltmenderDlg::ShowMessageBox(const std::string& text, MessageIcon icon,
                                             MessageButtons buttons) {
    // A box of the start-up, before the window is shown, stands on its own.
    return AppMessageBox(isVisible() ? this : nullptr, QString::fromStdString(text), icon, buttons);
}

std::optional<std::string> CBoltmenderDlg::ChooseProgramFile() {
    const std::optional<QString> chosen = ::ChooseProgramFile(this);
    if (!chosen) return std::nullopt;
    return chosen->toStdString();
}

void CBoltmenderDlg::ShowAboutBox() {
    CAboutDlg about(this);
    about.DoModal();
}

std::unique_ptr<BusyLoop> CBoltmenderDlg::MakeBusyLoop() { return ::MakeBusyLoop(); }

// Qt sends the cursor change to the window system at once, so it shows at
// once, whatever the thread does next.
void CBoltmenderDlg::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void CBoltmenderDlg::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

bool CBoltmenderDlg::IsIconic() const { return isMinimized(); }

void CBoltmenderDlg::Minimize() { setWindowState(windowState() | Qt::WindowMinimized); }

void CBoltmenderDlg::Restore() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
}

void CBoltmenderDlg::SetForegroundWindow() {
    raise();
    activateWindow();
}

void CBoltmenderDlg::BringToFrontForLaunch(const std::string& launchToken) {
    ::BringToFrontForLaunch(*this, launchToken);
}

std::string CBoltmenderDlg::LaunchToken() const { return ::LaunchToken(); }

void CBoltmenderDlg::NotifyDesktop(const std::string& text) { ::NotifyDesktop(*this, text); }
