// The monitor's texts for a process that was started but could not be watched.
#pragma once

#include <string>

// Each takes the system's reason, which ends with its own line end.

// The survival wait after a launch failed; the program may be running.
std::string SurvivalCheckFailedText(const std::string& reason);
// The check of the running application failed, so it was not started again.
std::string CheckFailedText(const std::string& reason);
