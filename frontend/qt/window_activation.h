// Bringing a window back at the user's request, made outside the program.
#pragma once

#include <QWidget>

// Restores `window` when minimized, raises it and gives it the focus, for a
// request the user made elsewhere (a click on the program's notification).
void BringToFrontForUser(QWidget& window);
