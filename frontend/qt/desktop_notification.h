// Failures told to the desktop's notification service as well, for a user who
// is not looking at the window: with "-auto" it lives minimized.
#pragma once

#include <QObject>
#include <string>

// Sends `text` as a critical desktop notification of the program's through the
// session bus, on one line. Returns at once and never waits for a reply: with
// no session bus or no notification service nothing happens. `owner` holds the
// calls still under way.
void NotifyDesktop(QObject& owner, const std::string& text);
