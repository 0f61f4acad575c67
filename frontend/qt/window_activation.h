// Bringing a window back at the user's request, made outside the program.
#pragma once

#include <QWidget>
#include <string>

// Restores `window` when minimized, raises it and gives it the focus, for a
// request the user made elsewhere (a click on the program's notification).
void BringToFrontForUser(QWidget& window);

// Keeps the token the desktop started this launch with (X11's startup
// notification id, Wayland's activation token), before Qt takes it out of
// the environment: called before the application object is made.
void KeepLaunchToken();
// The kept token of the platform in use; empty when the launch had none.
std::string LaunchToken();

// The modal box open over `window`, to be brought back with it (after it),
// made to follow it where the window is minimized; none when no box is open.
QWidget* ModalBoxToBringBackWith(QWidget& window);

// As BringToFrontForUser, for a later launch of the program whose token is
// `launchToken`, and with the modal box in front where one is open.
void BringToFrontForLaunch(QWidget& window, const std::string& launchToken);
