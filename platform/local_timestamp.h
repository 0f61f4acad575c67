// The timestamp that begins an ordinary event log entry.
#pragma once

#include <ctime>
#include <string>

namespace platform {

// The local time as day/month/two-digit year, then hours.minutes.seconds on
// the 24-hour clock; empty when the local time cannot be formed.
std::string LocalTimestamp(std::time_t when);

}  // namespace platform
