// Where a dialog opens: centred, as the system centres a dialog whose
// template is placed at 0, 0.
#pragma once

#include "win32_api.h"

// Centres `window` over `owner` when the owner is shown normally, otherwise in
// the work area of the window's monitor; never off its top or left edge.
void CenterWindow(HWND window, HWND owner = nullptr);
