#include "platform/system_error.h"

#include <string.h>

namespace platform {

std::string SystemErrorDescription(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text != nullptr ? text : "";
}

}  // namespace platform
