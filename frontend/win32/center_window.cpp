/*
 * Centres a window over its owner, or in the monitor's work area when the owner is absent, hidden
 * or minimized; even such an owner still decides which monitor is used.
 */
#include "center_window.h"

#include <algorithm>

void CenterWindow(HWND window, HWND owner) {
    RECT placed;
    if (!GetWindowRect(window, &placed)) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const HWND reference = owner != nullptr ? owner : window;
    if (!GetMonitorInfoW(MonitorFromWindow(reference, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
    const RECT& area = monitor.rcWork;
    RECT over = area;
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);
    const LONG width = placed.right - placed.left;
    const LONG height = placed.bottom - placed.top;
    LONG x = over.left + ((over.right - over.left) - width) / 2;
    LONG y = over.top + ((over.bottom - over.top) - height) / 2;
    // Inside the work area where it fits, its title bar always on the screen.
    x = std::max(area.left, std::min(x, area.right - width));
    // The outer max wins for a window too tall to fit: in an area from 0 to 700, a height of 800
    // gives -100, raised to 0.
    y = std::max(area.top, std::min(y, area.bottom - height));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
