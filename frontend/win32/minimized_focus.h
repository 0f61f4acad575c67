// No keyboard focus in a minimized window, as Windows itself has it: Wine
// leaves it on the edit control, whose caret then blinks on a timer all the
// while the window is down.
#pragma once

#include "win32_api.h"

class MinimizedFocus {
  public:
    // From the dialog's WM_SIZE: drops the focus when it is minimized, and
    // gives it back, or to the first control in tab order, when restored.
    void OnSize(HWND dialog, WPARAM kind);
    // For the end of WM_INITDIALOG: whether the dialog manager is to give the
    // first control the focus, which it must not while the dialog is down.
    static bool TakesInitialFocus(HWND dialog);

  private:
    HWND m_saved = nullptr;
};
