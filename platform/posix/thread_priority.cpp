/*
 * Leaves the calling thread's priority as it is on this platform.
 */
#include "platform/thread_priority.h"

namespace platform {

void LowerCurrentThreadPriority() {}

}  // namespace platform
