// The wait cursor while the user-interface thread is busy.
#pragma once

#include <QApplication>

// Qt sends the cursor change to the window system at once, so it shows at
// once, whatever the thread does next.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
