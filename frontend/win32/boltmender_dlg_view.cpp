// What the main window shows and asks, for the window's logic.
#include "about_dlg.h"
#include "application_restart.h"
#include "boltmender_dlg.h"
#include "busy_wait.h"
#include "message_box.h"
#include "platform/utf16.h"
#include "program_file_dialog.h"

namespace {

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

std::string CBoltmenderDlg::CommandLineText() const {
    return platform::Utf8FromUtf16(WindowText(m_editCommandLine));
}

void CBoltmenderDlg::SetCommandLineText(const std::string& text) {
    SetWindowTextW(m_editCommandLine, platform::Utf16FromUtf8(text).c_str());
}

bool CBoltmenderDlg::IsAutoStartChecked() const {
    return SendMessageW(m_chkAutoStart, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CBoltmenderDlg::SetAutoStartChecked(bool checked) {
    SendMessageW(m_chkAutoStart, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CBoltmenderDlg::ShowMonitoringState(bool monitoring) {
    const HWND on = monitoring ? m_btnStop : m_btnStart;
    const HWND off = monitoring ? m_btnStart : m_btnStop;
    EnableWindow(on, TRUE);
    // The focus on the button that goes off moves to the other one, the next
    // the user will want, rather than nowhere; through the dialog, so that
    // the default button follows.
    if (GetFocus() == off) SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(on), TRUE);
    EnableWindow(off, FALSE);
}

bool CBoltmenderDlg::IsStopEnabled() const { return IsWindowEnabled(m_btnStop) != FALSE; }

void CBoltmenderDlg::RegisterRestart(const std::string& arguments) {
    RegisterApplicationRestartWith(arguments);
}

void CBoltmenderDlg::AppendToLogBox(const std::string& entry, int dropOldestLines,
                                    const std::string& notice) {
    m_logBox.Append(entry, dropOldestLines, notice);
}

MessageAnswer CBoltmenderDlg::ShowMessageBox(const std::string& text, MessageIcon icon,
                                             MessageButtons buttons) {
    // A hidden or minimized owner could hide the box with it: before the
    // window is shown, after it has ended and while it is minimized (a failed
    // relaunch under "-auto"), the box stands alone, with a taskbar entry of
    // its own.
    const HWND owner =
        m_hWnd != nullptr && IsWindowVisible(m_hWnd) && !::IsIconic(m_hWnd) ? m_hWnd : nullptr;
    return AppMessageBox(owner, text, icon, buttons);
}

std::optional<std::string> CBoltmenderDlg::ChooseProgramFile() {
    return ::ChooseProgramFile(m_hWnd);
}

void CBoltmenderDlg::ShowAboutBox() {
    CAboutDlg about(m_hWnd);
    about.DoModal();
}

std::unique_ptr<BusyLoop> CBoltmenderDlg::MakeBusyLoop() { return ::MakeBusyLoop(); }

void CBoltmenderDlg::BeginWaitCursor() {
    ++m_nWaitCursors;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void CBoltmenderDlg::EndWaitCursor() {
    if (m_nWaitCursors > 0) --m_nWaitCursors;
    if (m_nWaitCursors > 0) return;
    // The window under the pointer chooses the cursor again, as after a move.
    POINT pointer;
    if (!GetCursorPos(&pointer)) return;
    const HWND under = WindowFromPoint(pointer);
    if (under == nullptr || GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId())
        return;
    const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(pointer.x, pointer.y));
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

bool CBoltmenderDlg::IsIconic() const { return ::IsIconic(m_hWnd) != FALSE; }

// The system's CloseWindow minimizes; it does not close.
void CBoltmenderDlg::Minimize() {
    // Before the start-up has shown it ("-auto"): shown normally first, so
    // that the window manager places it before it is minimized; a window
    // first mapped minimized was once seen restored at the screen's edge
    // under Wine with openbox.
    if (!IsWindowVisible(m_hWnd)) ShowWindow(m_hWnd, SW_SHOWNORMAL);
    CloseWindow(m_hWnd);
}

void CBoltmenderDlg::Restore() { ShowWindow(m_hWnd, SW_RESTORE); }

void CBoltmenderDlg::SetForegroundWindow() { ::SetForegroundWindow(m_hWnd); }

// The later launch gave us the foreground (AllowSetForegroundWindow); its box
// in front where one is open, which the window's own activation would pass on to.
void CBoltmenderDlg::BringToFrontForLaunch(const std::string&) {
    if (::IsIconic(m_hWnd)) ShowWindow(m_hWnd, SW_RESTORE);
    ::SetForegroundWindow(::GetLastActivePopup(m_hWnd));
}

// Windows passes the foreground on by the running copy's process instead.
std::string CBoltmenderDlg::LaunchToken() const { return {}; }

// The system has no notification to send without an icon in the taskbar's
// notification area; a minimized window's taskbar entry flashes instead
// until the window is brought up.
void CBoltmenderDlg::NotifyDesktop(const std::string&) {
    if (!::IsIconic(m_hWnd)) return;
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = m_hWnd;
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
}
