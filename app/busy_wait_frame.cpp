#include "busy_wait_frame.h"

#include <system_error>
#include <thread>

namespace {

std::exception_ptr Run(const std::function<void()>& call) noexcept {
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace

std::exception_ptr RunWithLoop(const std::function<void()>& call, BusyLoop& loop) {
    std::exception_ptr failure;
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
    if (!worker.joinable()) return Run(call);  // No thread to be had: the call blocks here.
    loop.RunUntilDone();
    // Joined at once, unless the loop was ended early because the program is ending.
    worker.join();
    return failure;
}
