// Looks at the windows of the programs running in the same Wine prefix, as a
// user would see them: titles, the texts and states of their controls, where
// a control is on the screen. The end-to-end tests drive the windows with real
// input through the X server and read them back with this.
//
//   window_probe windows                   one line a visible top-level window: iconic, title
//   window_probe text TITLE [ID]           the window's text, or its control ID's; without an
//                                          ID, every static text in it, one a line
//   window_probe enabled TITLE ID          1 or 0
//   window_probe center TITLE ID           the control's middle on the screen: X Y
//   window_probe iconic TITLE              1 or 0
//   window_probe foreground TITLE          1 when it is the foreground window, else 0
//   window_probe focus TITLE               the ID of the window's control with the keyboard
//                                          focus; 0 for the window itself, none for no focus
//   window_probe caret TITLE               the ID of the control that shows the window's
//                                          thread's caret, and "blinking" while it blinks;
//                                          none for no caret
//   window_probe fit TITLE                 one line a visible static text: the width it has,
//                                          the width its text needs in the templates' font, 1 when
//                                          it overlaps another control (a group box around
//                                          it aside) else 0, and its text
//   window_probe endsession TITLE LPARAM [end]
//                                          what the system sends at the end of a session, and
//                                          an installer's Restart Manager with LPARAM 1
//                                          (ENDSESSION_CLOSEAPP): WM_QUERYENDSESSION, then
//                                          WM_ENDSESSION; prints the first's answer; with end,
//                                          ends the window's process as soon as WM_ENDSESSION
//                                          returns, as the system may
//   window_probe kill PID                  ends the process as a task manager would
//   window_probe alive PID                 1 while the process runs, else 0
//   window_probe identity PID              the process's id and creation time (in 100 ns
//                                          units), ID:TIME, as a restart names the process to
//                                          take over (Wine cannot read a registered restart back)
// Exit status 2 when no visible window has that exact title.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                        size, nullptr, nullptr);
    return converted;
}

std::wstring WindowText(HWND window) {
    // WM_GETTEXT rather than GetWindowText: it reads another process's controls too.
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM found) -> BOOL {
            if (IsWindowVisible(window))
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND FindTitled(const std::wstring& title) {
    for (HWND window : TopLevelWindows()) {
        if (WindowText(window) == title) return window;
    }
    return nullptr;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM found) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 64;
    const std::wstring command = argv[1];
    if (command == L"windows") {
        for (HWND window : TopLevelWindows()) {
            Print(std::to_string(IsIconic(window) ? 1 : 0) + "\t" + Utf8(WindowText(window)));
        }
        return 0;
    }
    if (command == L"kill" && argc == 3) {
        const HANDLE process =
            OpenProcess(PROCESS_TERMINATE, FALSE, std::wcstoul(argv[2], nullptr, 10));
        if (!process) return 1;
        const BOOL ended = TerminateProcess(process, 1);
        CloseHandle(process);
        return ended ? 0 : 1;
    }
    if (command == L"alive" && argc == 3) {
        const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, std::wcstoul(argv[2], nullptr, 10));
        const bool alive = process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        if (process) CloseHandle(process);
        Print(alive ? "1" : "0");
        return 0;
    }
    if (command == L"identity" && argc == 3) {
        const DWORD id = std::wcstoul(argv[2], nullptr, 10);
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
        if (!process) return 1;
        FILETIME creation{}, exit{}, kernel{}, user{};
        const BOOL known = GetProcessTimes(process, &creation, &exit, &kernel, &user);
        CloseHandle(process);
        if (!known) return 1;
        const unsigned long long created =
            (static_cast<unsigned long long>(creation.dwHighDateTime) << 32) |
            creation.dwLowDateTime;
        Print(std::to_string(id) + ":" + std::to_string(created));
        return 0;
    }
    if (argc < 3) return 64;
    HWND window = FindTitled(argv[2]);
    if (!window) return 2;
    if (command == L"iconic") {
        Print(IsIconic(window) ? "1" : "0");
        return 0;
    }
    if (command == L"foreground") {
        Print(GetForegroundWindow() == window ? "1" : "0");
        return 0;
    }
    if (command == L"focus") {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread)) return 1;
        if (thread.hwndFocus == nullptr) {
            Print("none");
        } else {
            Print(std::to_string(thread.hwndFocus == window ? 0 : GetDlgCtrlID(thread.hwndFocus)));
        }
        return 0;
    }
    if (command == L"caret") {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread)) return 1;
        if (thread.hwndCaret == nullptr) {
            Print("none");
        } else {
            Print(std::to_string(GetDlgCtrlID(thread.hwndCaret)) +
                  ((thread.flags & GUI_CARETBLINKING) ? " blinking" : ""));
        }
        return 0;
    }
    if (command == L"fit") {
        const std::vector<HWND> children = Children(window);
        for (HWND child : children) {
            if (ClassName(child) != L"Static" || !IsWindowVisible(child)) continue;
            if (GetWindowLongW(child, GWL_STYLE) & SS_ICON) continue;
            const std::wstring text = WindowText(child);
            RECT rect{};
            GetWindowRect(child, &rect);
            // Another process's font handle means nothing here: the font the
            // dialog manager makes for the templates' "MS Shell Dlg" at 8 points.
            const HDC dc = GetDC(child);
            const HFONT font =
                CreateFontW(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL,
                            FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Shell Dlg");
            const HGDIOBJ previous = SelectObject(dc, font);
            RECT needed{0, 0, 0, 0};
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                      DT_CALCRECT | DT_SINGLELINE);
            SelectObject(dc, previous);
            DeleteObject(font);
            ReleaseDC(child, dc);
            bool overlaps = false;
            for (HWND other : children) {
                RECT them{}, common{};
                GetWindowRect(other, &them);
                const bool around = (GetWindowLongW(other, GWL_STYLE) & 0xF) == BS_GROUPBOX &&
                                    ClassName(other) == L"Button";
                if (other != child && IsWindowVisible(other) && !around &&
                    IntersectRect(&common, &rect, &them))
                    overlaps = true;
            }
            Print(std::to_string(rect.right - rect.left) + "\t" +
                  std::to_string(needed.right - needed.left) + "\t" + (overlaps ? "1" : "0") +
                  "\t" + Utf8(text));
        }
        return 0;
    }
    if (command == L"endsession" && (argc == 4 || (argc == 5 && std::wstring(argv[4]) == L"end"))) {
        const LPARAM reason = std::wcstol(argv[3], nullptr, 0);
        // Opened first, so that nothing comes between the end's return and the termination.
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        const HANDLE process = argc == 5 ? OpenProcess(PROCESS_TERMINATE, FALSE, owner) : nullptr;
        if (argc == 5 && !process) return 1;
        DWORD_PTR answer = 0;
        bool sent = SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, reason, SMTO_ABORTIFHUNG,
                                        5000, &answer) != 0;
        if (sent) {
            Print(std::to_string(answer));
            std::fflush(stdout);
            sent = SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, reason, SMTO_ABORTIFHUNG, 10000,
                                       nullptr) != 0;
        }
        if (process) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
        return sent ? 0 : 1;
    }
    if (command == L"text" && argc == 3) {
        for (HWND child : Children(window)) {
            if (ClassName(child) == L"Static" && IsWindowVisible(child))
                Print(Utf8(WindowText(child)));
        }
        return 0;
    }
    if (argc < 4) return 64;
    HWND control = GetDlgItem(window, static_cast<int>(std::wcstol(argv[3], nullptr, 10)));
    if (!control) return 3;
    if (command == L"text") {
        Print(Utf8(WindowText(control)));
    } else if (command == L"enabled") {
        Print(IsWindowEnabled(control) ? "1" : "0");
    } else if (command == L"center") {
        RECT rect{};
        GetWindowRect(control, &rect);
        Print(std::to_string((rect.left + rect.right) / 2) + " " +
              std::to_string((rect.top + rect.bottom) / 2));
    } else {
        return 64;
    }
    return 0;
}
