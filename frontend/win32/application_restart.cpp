#include "application_restart.h"

#include "platform/utf16.h"
#include "win32_api.h"

void RegisterApplicationRestartWith(const std::string& arguments) {
    const std::wstring line = platform::Utf16FromUtf8(arguments);
    // A registration that fails leaves the installer to ask for a reboot, as
    // before: nothing the user could do about it.
    (void)RegisterApplicationRestart(line.empty() ? nullptr : line.c_str(), RESTART_NO_REBOOT);
}
