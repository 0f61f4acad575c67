// The application's own message box.
#pragma once

#include "win32_api.h"

#include <string>

#include "app/main_window_view.h"

// The application name: the executable's file name without its extension.
const std::wstring& ApplicationName();

// A box titled with the application name, modal to `owner` (null for none).
// Notifications are handled meanwhile; what needs the user waits until it is
// gone.
MessageAnswer AppMessageBox(HWND owner, const std::string& text, MessageIcon icon,
                            MessageButtons buttons);
