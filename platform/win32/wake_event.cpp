#include "platform/wake_event.h"

#include <windows.h>

namespace platform {

// Manual reset: every wait sees it set until Reset.
WakeEvent::WakeEvent() noexcept : m_event(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!IsValid()) m_creationError = static_cast<int>(::GetLastError());
}

void WakeEvent::Set() noexcept {
    if (IsValid()) ::SetEvent(m_event.Get());
}

void WakeEvent::Reset() noexcept {
    if (IsValid()) ::ResetEvent(m_event.Get());
}

}  // namespace platform
