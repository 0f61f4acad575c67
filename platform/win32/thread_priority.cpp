#include "platform/thread_priority.h"

#include <windows.h>

namespace platform {

void LowerCurrentThreadPriority() {
    // Failing leaves the thread at its normal priority: slower to yield, no more.
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_LOWEST);
}

}  // namespace platform
