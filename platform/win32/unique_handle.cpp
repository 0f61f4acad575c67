/*
 * Closes the handle held before storing another, skipping the two values that mean none.
 */
#include "platform/win32/unique_handle.h"

#include <windows.h>

namespace platform {

bool UniqueHandle::IsValid() const {
    return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE;
}

void UniqueHandle::Reset(void* handle) {
    if (IsValid()) ::CloseHandle(m_handle);
    m_handle = handle;
}

}  // namespace platform
