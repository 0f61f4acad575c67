// Owns one kernel object handle and closes it when it goes.
#pragma once

#include <utility>

namespace platform {

// The handle is held as void* (what HANDLE is), so that this header does not
// bring <windows.h> and its macros into the shared headers that hold one.
// Both null and INVALID_HANDLE_VALUE mean no handle, as the API returns either.
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(void* handle) : m_handle(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }

    void* Get() const { return m_handle; }
    bool IsValid() const;
    void* Release() { return std::exchange(m_handle, nullptr); }
    void Reset(void* handle = nullptr);

  private:
    void* m_handle = nullptr;
};

}  // namespace platform
