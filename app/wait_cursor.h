// The wait cursor while the user-interface thread is busy.
#pragma once

#include <QApplication>

// Qt sends the cursor change to the window system at once, so it shows even
// though the thread then blocks.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
