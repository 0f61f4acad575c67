/*
 * Builds both texts as plain strings from literals, the version constant and the program's name,
 * and leaves the printing to the caller.
 */
#include "usage_text.h"

#include "res/product_version.h"

std::string VersionText() { return std::string("Boltmender Utility ") + kProductVersion; }

// The name goes into both usage lines and the settings path exactly as given, so a folder in it
// would show there too: boltmender yields Fenwyk/boltmender.conf. The autostart and log names are
// fixed and do not follow it.
std::string UsageText(std::string_view programName) {
    const std::string name(programName);
    // The seven blanks are as wide as "Usage: ", so the two forms line up.
    return "Usage: " + name + " [-auto]\n" + "       " + name +
           " -h | --help | --version\n"
           "\n"
           "Boltmender Utility keeps one other application running: it starts the\n"
           "command line given in its window, checks about every eleven seconds that\n"
           "the application still runs, starts it again whenever it has ended, and\n"
           "logs every event.\n"
           "\n"
           "  -auto       start minimized and monitor the saved command line at once\n"
           "              (the logon autostart entry starts the utility this way)\n"
           "  -h, --help  print this help and exit\n"
           "  --version   print the version and exit\n"
           "\n"
           "Files ($XDG_CONFIG_HOME is ~/.config when it is not set):\n"
           "  $XDG_CONFIG_HOME/Fenwyk/" +
           name +
           ".conf\n"
           "              the settings\n"
           "  $XDG_CONFIG_HOME/autostart/Boltmender.desktop\n"
           "              the logon autostart entry, while autostart is saved checked\n"
           "  Boltmender.log\n"
           "              the event log, in the folder the utility is started in\n";
}
