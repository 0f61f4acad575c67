#include "platform/win32/unique_handle.h"

#include <windows.h>

namespace platform {

bool KernelHandleTraits::IsValid(void* handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void KernelHandleTraits::Release(void* handle) { ::CloseHandle(handle); }

}  // namespace platform
