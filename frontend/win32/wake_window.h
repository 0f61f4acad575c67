// A window of the user-interface thread that other threads can wake.
#pragma once

#include "win32_api.h"

#include <functional>

#include "win32_handles.h"

// A message-only window: Wake, from any thread, makes the thread that made it
// run `onWake` soon. It is woken by a window message, which every message loop
// dispatches, the system's own ones in boxes and the file dialog included; a
// thread message would be lost in those.
class WakeWindow {
  public:
    explicit WakeWindow(std::function<void()> onWake);
    WakeWindow(const WakeWindow&) = delete;
    WakeWindow& operator=(const WakeWindow&) = delete;
    ~WakeWindow();

    // False when the system would not make the window.
    bool IsValid() const { return static_cast<bool>(m_hWnd); }
    // Thread-safe.
    void Wake() const;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::function<void()> m_onWake;
    UniqueWindow m_hWnd;
};
