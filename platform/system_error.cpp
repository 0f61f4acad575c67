#include "system_error.h"

#include <string.h>

namespace platform {

std::string SystemErrorDescription(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    if (text == nullptr || *text == '\0') return "Unknown error " + std::to_string(error);
    return text;
}

std::string SystemErrorText(int error) { return SystemErrorDescription(error) + "\r\n"; }

}  // namespace platform
