#include "boltmender_dlg.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "center_window.h"
#include "platform/utf16.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "static_text_fit.h"

namespace {

HICON LoadProgramIcon(int widthMetric, int heightMetric) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAIN),
                                         IMAGE_ICON, GetSystemMetrics(widthMetric),
                                         GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

// The dialog template `id` from the program's resources without its visible
// style, so that the system does not show the window as soon as its start-up
// returns: a start-up that failed has ended the dialog by then. Empty when
// the template is missing.
std::vector<std::byte> HiddenDialogTemplate(int id) {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = resource ? SizeofResource(module, resource) : 0;
    // The style follows the extended template's version, signature, help id
    // and extended style; it opens the classic template.
    constexpr std::size_t kExtendedStyleOffset = 3 * sizeof(DWORD);
    if (data == nullptr || size < kExtendedStyleOffset + sizeof(DWORD)) return {};
    std::vector<std::byte> copy(static_cast<const std::byte*>(data),
                                static_cast<const std::byte*>(data) + size);
    WORD signature;
    std::memcpy(&signature, copy.data() + sizeof(WORD), sizeof signature);
    const std::size_t styleOffset = signature == 0xFFFF ? kExtendedStyleOffset : 0;
    DWORD style;
    std::memcpy(&style, copy.data() + styleOffset, sizeof style);
    style &= ~static_cast<DWORD>(WS_VISIBLE);
    std::memcpy(copy.data() + styleOffset, &style, sizeof style);
    return copy;
}

// Whether `message` is the Escape key pressed in `dialog` or one of its controls.
bool IsEscapeKeyIn(HWND dialog, const MSG& message) {
    return message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
           (message.hwnd == dialog || IsChild(dialog, message.hwnd));
}

}  // namespace

CBoltmenderDlg::CBoltmenderDlg(std::string commandLineArguments,
                               std::unique_ptr<platform::UserProfile> profile,
                               MonitorTimings timings)
    : m_logic(*this, std::move(commandLineArguments), std::move(profile), timings),
      m_hIcon(LoadProgramIcon(SM_CXICON, SM_CYICON)),
      m_hSmallIcon(LoadProgramIcon(SM_CXSMICON, SM_CYSMICON)) {}

CBoltmenderDlg::~CBoltmenderDlg() {
    if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
}

int CBoltmenderDlg::DoModal() {
    m_nResult = IDCANCEL;
    if (!m_logic.Waker().IsValid()) return -1;
    std::vector<std::byte> hiddenTemplate = HiddenDialogTemplate(IDD_MAIN);
    const HWND created = hiddenTemplate.empty()
                             ? nullptr
                             : CreateDialogIndirectParamW(
                                   GetModuleHandleW(nullptr),
                                   reinterpret_cast<const DLGTEMPLATE*>(hiddenTemplate.data()),
                                   nullptr, &DialogProc, reinterpret_cast<LPARAM>(this));
    if (created == nullptr && !m_logic.HasEnded()) return -1;
    // Shown once the start-up is done, unless it ended the dialog or "-auto"
    // has shown it minimized.
    if (!m_logic.HasEnded() && !IsWindowVisible(created)) ShowWindow(created, SW_SHOWNORMAL);
    if (!m_logic.HasEnded()) RunModalLoop();
    if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
    return m_nResult;
}

void CBoltmenderDlg::RunModalLoop() {
    MSG message;
    while (!m_logic.HasEnded()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // Someone asked the thread to quit: the dialog ends, and the
            // request stays for whoever runs the next loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            EndDialog(IDCANCEL);
            break;
        }
        if (got == -1) {
            EndDialog(IDCANCEL);
            break;
        }
        // A thread message: what is posted to this thread goes to the pump.
        if (message.hwnd == nullptr) {
            m_logic.DeliverThreadMessages();
            continue;
        }
        // Escape is the cancel command wherever the focus is, the multi-line
        // log box included, whose edit control would take it for a close.
        if (IsEscapeKeyIn(m_hWnd, message)) {
            SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            continue;
        }
        if (!IsDialogMessageW(m_hWnd, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

INT_PTR CALLBACK CBoltmenderDlg::DialogProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        auto* self = reinterpret_cast<CBoltmenderDlg*>(lParam);
        self->m_hWnd = window;
    }
    auto* self = reinterpret_cast<CBoltmenderDlg*>(GetWindowLongPtrW(window, DWLP_USER));
    if (self == nullptr) return FALSE;
    if (message == WM_NCDESTROY) {
        self->m_hWnd = nullptr;
        return FALSE;
    }
    return self->OnMessage(message, wParam, lParam);
}

INT_PTR CBoltmenderDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_SYSCOMMAND:
            return OnSysCommand(static_cast<UINT>(wParam), lParam);
        case WM_PAINT:
            return OnPaint();
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(m_hIcon.Get());
        case WM_CLOSE:
            // While a command waits, a close request is refused, not kept.
            if (!m_logic.IsBusy()) m_logic.OnClose();
            return TRUE;
        case WM_COMMAND:
            return OnCommand(LOWORD(wParam), HIWORD(wParam));
        // The end of the session, or the Restart Manager of an installer that
        // closes us to replace our files (ENDSESSION_CLOSEAPP): the question
        // is answered at once, and nothing is asked or waited out.
        case WM_QUERYENDSESSION:
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        case WM_ENDSESSION:
            if (wParam != FALSE) OnEndSession();
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 0);
            return TRUE;
        // The system's own loops for a menu and for moving or sizing the
        // window are nested loops too: a failure's box waits until they end.
        case WM_ENTERMENULOOP:
            m_systemMenuLoop.emplace(m_logic.Loops(), NestedLoops::Kind::Modal);
            return FALSE;
        case WM_EXITMENULOOP:
            m_systemMenuLoop.reset();
            return FALSE;
        case WM_ENTERSIZEMOVE:
            m_sizeMoveLoop.emplace(m_logic.Loops(), NestedLoops::Kind::Modal);
            return FALSE;
        case WM_EXITSIZEMOVE:
            m_sizeMoveLoop.reset();
            return FALSE;
        case WM_SIZE:
            m_minimizedFocus.OnSize(m_hWnd, wParam);
            return FALSE;
        case WM_SETCURSOR:
            if (!OnSetCursor()) return FALSE;
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        default:
            return FALSE;
    }
}

void CBoltmenderDlg::DoDataExchange() {
    m_editCommandLine = GetDlgItem(m_hWnd, IDC_COMMAND_LINE);
    m_btnStart = GetDlgItem(m_hWnd, IDC_START);
    m_btnStop = GetDlgItem(m_hWnd, IDC_STOP);
    m_editEventLog = GetDlgItem(m_hWnd, IDC_EVENT_LOG);
    m_chkAutoStart = GetDlgItem(m_hWnd, IDC_AUTO_START);
    m_logBox.Attach(m_editEventLog);
}

BOOL CBoltmenderDlg::OnInitDialog() {
    DoDataExchange();
    AppendAboutMenuItem();
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon.Get()));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon.Get()));
    FitStaticTexts(m_hWnd, IDD_MAIN);
    // Before "-auto" minimizes it, so that it is restored to the middle.
    CenterWindow(m_hWnd);
    m_logic.CompleteStartup();
    // The focus goes to the first control in tab order, unless "-auto" has
    // minimized the window: then it goes there when the window is restored.
    return MinimizedFocus::TakesInitialFocus(m_hWnd);
}

void CBoltmenderDlg::AppendAboutMenuItem() {
    const HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    if (menu == nullptr) return;
    const std::wstring text = platform::Utf16FromUtf8(LoadResourceString(IDS_ABOUT_MENU));
    if (text.empty()) return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_ABOUT, text.c_str());
}

bool CBoltmenderDlg::OnSysCommand(UINT nID, LPARAM) {
    if ((nID & 0xFFF0) == IDM_ABOUT) return m_logic.OnCommand(IDM_ABOUT);
    // The other commands are the system's, but no close while a command waits.
    return (nID & 0xFFF0) == SC_CLOSE && m_logic.IsBusy();
}

bool CBoltmenderDlg::OnPaint() {
    if (!::IsIconic(m_hWnd)) return false;
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(m_hWnd, &client);
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon.Get());
    EndPaint(m_hWnd, &paint);
    return true;
}

bool CBoltmenderDlg::OnCommand(WORD id, WORD notification) {
    // A button's click or the cancel command; the rest is taken while a command waits.
    if (notification != BN_CLICKED && id != IDCANCEL) return m_logic.IsBusy();
    return m_logic.OnCommand(id);
}

void CBoltmenderDlg::OnEndSession() {
    // Done before this returns: the system may end the process any time after.
    m_logic.OnSessionEnd();
    // A box still open ends with its loop: nobody is there to answer it.
    if (m_logic.HasEnded()) PostQuitMessage(0);
}

bool CBoltmenderDlg::OnSetCursor() {
    if (m_nWaitCursors == 0 && !m_logic.IsBusy()) return false;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

void CBoltmenderDlg::EndDialog(int result) {
    m_nResult = result;
    m_logic.OnDialogEnded();
    if (m_hWnd == nullptr) return;
    ShowWindow(m_hWnd, SW_HIDE);
    // Wakes the loop, which ends at its next look.
    PostMessageW(m_hWnd, WM_NULL, 0, 0);
}
