// Owners of the system's objects this front end makes, each released once.
#pragma once

#include "win32_api.h"

#include <utility>

template <typename Handle, auto Release>
class UniqueSystemObject {
  public:
    UniqueSystemObject() = default;
    explicit UniqueSystemObject(Handle handle) : m_handle(handle) {}
    UniqueSystemObject(UniqueSystemObject&& other) noexcept
        : m_handle(std::exchange(other.m_handle, nullptr)) {}
    UniqueSystemObject& operator=(UniqueSystemObject&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_handle, nullptr));
        return *this;
    }
    UniqueSystemObject(const UniqueSystemObject&) = delete;
    UniqueSystemObject& operator=(const UniqueSystemObject&) = delete;
    ~UniqueSystemObject() { Reset(); }

    Handle Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    void Reset(Handle handle = nullptr) {
        if (m_handle != nullptr) Release(m_handle);
        m_handle = handle;
    }

  private:
    Handle m_handle = nullptr;
};

using UniqueIcon = UniqueSystemObject<HICON, &DestroyIcon>;
using UniqueWindow = UniqueSystemObject<HWND, &DestroyWindow>;
using UniqueEvent = UniqueSystemObject<HANDLE, &CloseHandle>;
