#include "busy_wait.h"

#include <future>
#include <optional>
#include <system_error>
#include <thread>

#include "app/modal_scope.h"
#include "app/thread_message_pump.h"
#include "platform/win32/unique_handle.h"

namespace {

int s_busyDepth = 0;

class BusyDepth {
  public:
    BusyDepth() { ++s_busyDepth; }
    BusyDepth(const BusyDepth&) = delete;
    BusyDepth& operator=(const BusyDepth&) = delete;
    ~BusyDepth() { --s_busyDepth; }
};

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

void RunWhileBusy(const std::function<void()>& call) {
    // Keeps what the call throws for this thread.
    std::packaged_task<void()> task(call);
    std::future<void> outcome = task.get_future();
    // A nested loop of ours: the box of a failure reported meanwhile waits
    // until the command is done.
    const ModalScope modal;
    {
        const BusyDepth busy;
        const ThreadMessagePump::HoldScope hold;
        const platform::UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::jthread worker;
        if (done.IsValid()) {
            try {
                worker = std::jthread([&task, &done] {
                    task();
                    SetEvent(done.Get());
                });
            } catch (const std::system_error&) {
            }
        }
        if (!worker.joinable()) {
            // No thread or no event to be had: the call blocks here, as a plain call would.
            task();
        } else {
            const HANDLE handles[] = {done.Get()};
            std::optional<int> quitCode;
            // MWMO_INPUTAVAILABLE: what an earlier look saw but left queued
            // wakes the wait too. A wait that fails leaves the join to wait.
            while (MsgWaitForMultipleObjectsEx(1, handles, INFINITE, QS_ALLINPUT,
                                               MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0 + 1) {
                DispatchAllButInput(quitCode);
            }
            worker.join();
            if (quitCode) PostQuitMessage(*quitCode);
        }
    }
    ThreadMessagePump::DeliverQueuedMessages();
    outcome.get();
}

bool IsBusy() { return s_busyDepth > 0; }
