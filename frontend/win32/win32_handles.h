// Owners of the system's objects this front end makes, each released once.
#pragma once

#include "win32_api.h"

#include "platform/unique_resource.h"

// An object of the system's, released by `Destroy`; null is none.
template <typename Handle, auto Destroy>
struct SystemObjectTraits {
    static Handle None() { return nullptr; }
    static bool IsValid(Handle handle) { return handle != nullptr; }
    static void Release(Handle handle) { Destroy(handle); }
};

template <typename Handle, auto Destroy>
using UniqueSystemObject = platform::UniqueResource<Handle, SystemObjectTraits<Handle, Destroy>>;

using UniqueIcon = UniqueSystemObject<HICON, &DestroyIcon>;
using UniqueWindow = UniqueSystemObject<HWND, &DestroyWindow>;
using UniqueEvent = UniqueSystemObject<HANDLE, &CloseHandle>;
