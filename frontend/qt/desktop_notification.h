// Failures told to the desktop's notification service as well, for a user who
// is not looking at the window: with "-auto" it lives minimized.
#pragma once

#include <QWidget>
#include <string>

// Sends `text` as a critical desktop notification of the program's through the
// session bus, on one line. Returns at once and never waits for a reply: with
// no session bus or no notification service nothing happens, and a service
// that does not answer gets the notification all the same, a moment later.
// Choosing the notification (its default action, or its "Show" button where
// the server shows buttons) restores and raises `window` and puts its open box
// in front. `window` holds the calls under way and the notifications' ids.
void NotifyDesktop(QWidget& window, const std::string& text);
