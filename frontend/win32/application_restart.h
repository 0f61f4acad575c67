// How the system starts the program again after an installer's Restart
// Manager closed it to replace its files: with "-auto" while it monitors, so
// that it comes back monitoring, and as it was started otherwise.
#pragma once

// Registers the restart for the state shown; once at the start and with each
// change of state. Not after a reboot: the logon's Run value starts it then.
void RegisterApplicationRestartFor(bool monitoring);
