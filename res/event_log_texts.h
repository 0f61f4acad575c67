// Texts of the event log box that are not entries of the log.
#pragma once

#include <string_view>

// The first line of the box once its oldest entries have made way for newer ones.
std::string_view OlderEntriesNotice();
