#include "platform/wake_event.h"

#include <errno.h>
#include <sys/eventfd.h>

#include <cstdint>

namespace platform {

// An eventfd is readable while its count is above zero: Set adds one, Reset
// reads the count back to zero.
WakeEvent::WakeEvent() noexcept : m_event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!IsValid()) m_creationError = errno;
}

void WakeEvent::Set() noexcept {
    if (!IsValid()) return;
    const std::uint64_t one = 1;
    while (::write(m_event.Get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WakeEvent::Reset() noexcept {
    if (!IsValid()) return;
    std::uint64_t count = 0;
    while (::read(m_event.Get(), &count, sizeof count) < 0 && errno == EINTR) {
    }
}

}  // namespace platform
