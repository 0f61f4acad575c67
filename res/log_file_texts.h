// Words of the log file's reports that the string table does not hold.
#pragma once

namespace res {

// Why a log that is a FIFO, a device, a socket or the like is refused.
extern const char kLogNotARegularFile[];

}  // namespace res
