// The About box.
#pragma once

#include "win32_api.h"

class CAboutDlg {
  public:
    explicit CAboutDlg(HWND parent) : m_hWndParent(parent) {}

    // Runs the box from template 100 modally; IDOK or IDCANCEL.
    INT_PTR DoModal();

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWndParent;
};
