/*
 * Lets one thread run a callback on another by posting to a hidden window. The constructor hands
 * `this` to the window, WindowProc stores it at WM_NCCREATE, and a WM_WAKE posted by Wake then
 * runs the callback on the thread that created the window.
 */
#include "wake_window.h"

namespace {

constexpr wchar_t kClassName[] = L"BoltmenderWakeWindow";
constexpr UINT WM_WAKE = WM_APP + 1;

}  // namespace

WakeWindow::WakeWindow(std::function<void()> onWake) : m_onWake(std::move(onWake)) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    // A second registration in the same process fails harmlessly.
    RegisterClassExW(&windowClass);
    m_hWnd.Reset(CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 windowClass.hInstance, this));
}

// Members go in reverse order, so the window is destroyed before the callback it calls.
// DestroyWindow works only on the thread that made the window.
WakeWindow::~WakeWindow() = default;

void WakeWindow::Wake() const { PostMessageW(m_hWnd.Get(), WM_WAKE, 0, 0); }

LRESULT CALLBACK WakeWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == WM_WAKE) {
        if (auto* self = reinterpret_cast<WakeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            self->m_onWake();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
