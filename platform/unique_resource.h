// The owners of the system's descriptors, handles and objects: each is
// released once, when its owner goes or is given another.
#pragma once

#include <utility>

namespace platform {

// `Traits` says what the system means by none, whether a value is one to
// release, and how to release it:
//   static Handle None();
//   static bool IsValid(Handle handle);
//   static void Release(Handle handle);
template <class Handle, class Traits>
class UniqueResource {
  public:
    UniqueResource() = default;
    explicit UniqueResource(Handle handle) : m_handle(handle) {}
    UniqueResource(UniqueResource&& other) noexcept : m_handle(other.Release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { Reset(); }

    Handle Get() const { return m_handle; }
    bool IsValid() const { return Traits::IsValid(m_handle); }
    explicit operator bool() const { return IsValid(); }
    // Gives the handle up without releasing it.
    Handle Release() { return std::exchange(m_handle, Traits::None()); }
    void Reset(Handle handle = Traits::None()) {
        if (Traits::IsValid(m_handle)) Traits::Release(m_handle);
        m_handle = handle;
    }

  private:
    Handle m_handle = Traits::None();
};

// An object the system makes in place and that may not be copied or moved
// once made (POSIX's spawn attributes and file actions): made with its owner
// and, when making it succeeded, destroyed with it. `Traits`:
//   static int Make(Object* object);  // 0, or the system's error code
//   static void Destroy(Object* object);
template <class Object, class Traits>
class InPlaceResource {
  public:
    InPlaceResource() : m_error(Traits::Make(&m_object)) {}
    InPlaceResource(const InPlaceResource&) = delete;
    InPlaceResource& operator=(const InPlaceResource&) = delete;
    ~InPlaceResource() {
        if (m_error == 0) Traits::Destroy(&m_object);
    }

    // 0 once made, otherwise why it could not be.
    int Error() const { return m_error; }
    Object* Get() { return &m_object; }

  private:
    Object m_object{};
    int m_error;
};

}  // namespace platform
