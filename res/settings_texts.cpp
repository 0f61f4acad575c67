#include "res/settings_texts.h"

namespace res {

const char kProfileNotWritten[] = "The settings cannot be saved to \"%1!s!\": %2!s!.";
const char kAutostartNotWritten[] = "The autostart entry cannot be written to \"%1!s!\": %2!s!.";
const char kAutostartNotRemoved[] = "The autostart entry \"%1!s!\" cannot be removed: %2!s!.";
const char kExecutableNotFound[] =
    "The autostart entry cannot be written: the path of this program cannot be found.";

}  // namespace res
