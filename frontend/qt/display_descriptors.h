// The window's drawing on X11 without descriptors from the display server.
#pragma once

#include <QByteArray>

// Qt's X11 platform draws through shared-memory segments that the X server
// hands over as descriptors on the connection. One that arrives while every
// descriptor we may have is taken is dropped by the kernel, and the X library
// then waits for it for ever: the window, and with it every log entry, stops
// while the monitor goes on relaunching. Where the descriptors we may have
// are few, the window is drawn through the connection alone and needs no new
// descriptor to paint.
//
// Made before the QApplication and ended right after it: Qt reads the choice
// when it connects to the display, and the programs we start inherit our
// environment as it was.
class DrawingWithoutPassedDescriptors {
  public:
    DrawingWithoutPassedDescriptors();
    ~DrawingWithoutPassedDescriptors();
    DrawingWithoutPassedDescriptors(const DrawingWithoutPassedDescriptors&) = delete;
    DrawingWithoutPassedDescriptors& operator=(const DrawingWithoutPassedDescriptors&) = delete;

  private:
    // Left as the user set it, if set.
    bool m_set = false;
};
