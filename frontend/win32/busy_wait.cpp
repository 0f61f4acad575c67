#include "busy_wait.h"

#include <optional>

#include "win32_handles.h"

namespace {

// Dispatches what is queued for the thread, dropping the user's input. A quit
// request is kept for the loop that owns it.
void DispatchAllButInput(std::optional<int>& quitCode) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quitCode = static_cast<int>(message.wParam);
            continue;
        }
        // A message with no window is a thread message: the pump holds those.
        if (message.hwnd == nullptr || IsUserInput(message)) continue;
        DispatchMessageW(&message);
    }
}

}  // namespace

bool IsUserInput(const MSG& message) {
    switch (message.message) {
        case WM_SYSCOMMAND:
            return (message.wParam & 0xFFF0) == SC_CLOSE;
        case WM_CLOSE:
        case WM_CONTEXTMENU:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            return true;
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
            return false;
        default:
            break;
    }
    if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) return true;
    // Button presses, releases and double clicks, in the client area or on the frame.
    if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) return true;
    return message.message >= WM_NCLBUTTONDOWN && message.message <= WM_NCXBUTTONDBLCLK;
}

namespace {

// The wait's loop: ours, over the thread's queue and an event the call's
// thread sets.
class Win32BusyLoop : public BusyLoop {
  public:
    bool IsReady() const override { return static_cast<bool>(m_done); }
    void RunUntilDone() override {
        const HANDLE handles[] = {m_done.Get()};
        std::optional<int> quitCode;
        // MWMO_INPUTAVAILABLE: what an earlier look saw but left queued wakes
        // the wait too. A wait that fails leaves the join to wait.
        while (MsgWaitForMultipleObjectsEx(1, handles, INFINITE, QS_ALLINPUT,
                                           MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0 + 1) {
            DispatchAllButInput(quitCode);
        }
        if (quitCode) PostQuitMessage(*quitCode);
    }
    void Done() override { SetEvent(m_done.Get()); }

  private:
    UniqueEvent m_done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

}  // namespace

std::unique_ptr<BusyLoop> MakeBusyLoop() { return std::make_unique<Win32BusyLoop>(); }
