#include "busy_wait_frame.h"

#include <exception>
#include <system_error>
#include <thread>

#include "modal_scope.h"
#include "thread_message_pump.h"

namespace {

int s_busyDepth = 0;

class BusyDepth {
  public:
    BusyDepth() { ++s_busyDepth; }
    BusyDepth(const BusyDepth&) = delete;
    BusyDepth& operator=(const BusyDepth&) = delete;
    ~BusyDepth() { --s_busyDepth; }
};

std::exception_ptr Run(const std::function<void()>& call) noexcept {
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace

void RunWhileBusy(const std::function<void()>& call, BusyLoop& loop) {
    std::exception_ptr failure;
    // A nested loop of ours: the box of a failure reported meanwhile waits
    // until the command is done.
    const ModalScope modal;
    {
        const BusyDepth busy;
        const ThreadMessagePump::HoldScope hold;
        std::jthread worker;
        if (loop.IsReady()) {
            try {
                worker = std::jthread([&] {
                    failure = Run(call);
                    loop.Done();
                });
            } catch (const std::system_error&) {
            }
        }
        if (worker.joinable()) {
            loop.RunUntilDone();
        } else {
            // No thread to be had: the call blocks here, as a plain call would.
            failure = Run(call);
        }
        // The thread is joined here: at once, unless the loop was ended early
        // because the program is ending.
    }
    ThreadMessagePump::DeliverQueuedMessages();
    if (failure) std::rethrow_exception(failure);
}

bool IsBusy() { return s_busyDepth > 0; }
