// The file dialog that chooses the program to monitor.
#pragma once

#include "win32_api.h"

#include <optional>
#include <string>

// The chosen file's full path as UTF-8; empty when the user cancelled or the
// dialog could not be shown.
std::optional<std::string> ChooseProgramFile(HWND owner);
