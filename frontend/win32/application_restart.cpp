#include "application_restart.h"

#include "win32_api.h"

void RegisterApplicationRestartFor(bool monitoring) {
    // Without arguments the restart starts the window as a user would. A
    // registration that fails leaves the installer to ask for a reboot, as
    // before: nothing the user could do about it.
    (void)RegisterApplicationRestart(monitoring ? L"-auto" : nullptr, RESTART_NO_REBOOT);
}
