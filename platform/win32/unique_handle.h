// Owns one kernel object handle and closes it when it goes.
#pragma once

#include "platform/unique_resource.h"

namespace platform {

// The handle is held as void* (what HANDLE is), so that this header does not
// bring <windows.h> and its macros into the shared headers that hold one.
// Both null and INVALID_HANDLE_VALUE mean no handle, as the API returns either.
struct KernelHandleTraits {
    static void* None() { return nullptr; }
    static bool IsValid(void* handle);
    static void Release(void* handle);
};

using UniqueHandle = UniqueResource<void*, KernelHandleTraits>;

}  // namespace platform
