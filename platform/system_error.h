// The system's own words for an error number.
#pragma once

#include <string>

namespace platform {

// The description alone, for example "No such file or directory"; empty when
// the system has none for the number.
std::string SystemErrorDescription(int error);

}  // namespace platform
