#include "minimized_focus.h"

void MinimizedFocus::OnSize(HWND dialog, WPARAM kind) {
    if (kind == SIZE_MINIMIZED) {
        const HWND focus = GetFocus();
        if (focus == nullptr || (focus != dialog && !IsChild(dialog, focus))) return;
        if (focus != dialog) m_saved = focus;
        SetFocus(nullptr);
        return;
    }
    if (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED) return;
    // Restoring may have given the dialog itself the focus while it was still down.
    const HWND focus = GetFocus();
    if ((focus != nullptr && focus != dialog) || GetActiveWindow() != dialog) return;
    HWND control = m_saved != nullptr && IsWindow(m_saved) && IsChild(dialog, m_saved)
                       ? m_saved
                       : GetNextDlgTabItem(dialog, nullptr, FALSE);
    m_saved = nullptr;
    if (control == nullptr) return;
    SetFocus(control);
}

bool MinimizedFocus::TakesInitialFocus(HWND dialog) { return !IsIconic(dialog); }
