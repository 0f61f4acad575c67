// A flag another thread can wait on together with a process's end.
#pragma once

#ifdef _WIN32
#include "platform/win32/unique_handle.h"
#else
#include "platform/posix/unique_fd.h"
#endif

namespace platform {

// Stays set until reset, so a wait that begins after Set returns at once. An
// event the system could not make is invalid: waits on it are not possible,
// and Set and Reset do nothing.
class WakeEvent {
  public:
    WakeEvent() noexcept;
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    bool IsValid() const { return m_event.IsValid(); }
    // The system's error code from making an invalid event; 0 for a valid one.
    int CreationError() const { return m_creationError; }
    void Set() noexcept;
    void Reset() noexcept;

#ifdef _WIN32
    void* NativeHandle() const { return m_event.Get(); }
#else
    int Descriptor() const { return m_event.Get(); }
#endif

  private:
#ifdef _WIN32
    UniqueHandle m_event;
#else
    UniqueFd m_event;
#endif
    int m_creationError = 0;
};

}  // namespace platform
