// How the system starts the program again after an installer's Restart
// Manager closed it to replace its files: with the arguments the window's
// logic gives ("-auto" and the process to take over while it monitors), so
// that it comes back monitoring the program it left running.
#pragma once

#include <string>

// Registers the restart with `arguments` (none: as a user would start it),
// replacing the registration before. Not after a reboot: the logon's Run
// value starts it then.
void RegisterApplicationRestartWith(const std::string& arguments);
