// A dialog from the program's resources fitted to its texts: the template's
// sizes are those of another font than the one the system gives it.
#pragma once

#include "win32_api.h"

// Widens each static text of `dialog`, made from the template with id
// `dialogId`, that is narrower than its text in the dialog's own font, as far
// as the template leaves room (res/dialog_layout.h). Nothing else moves.
void FitStaticTexts(HWND dialog, int dialogId);
