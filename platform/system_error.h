// The system's own words for an error number.
#pragma once

#include <string>

namespace platform {

// The description alone, for example "No such file or directory"; never empty.
std::string SystemErrorDescription(int error);

// The description followed by CR LF, the form the system's error texts take in
// the event log, where such a text ends its own line.
std::string SystemErrorText(int error);

}  // namespace platform
