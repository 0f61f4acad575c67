/*
 * Forms the local date and time as text through whichever thread-safe conversion the platform has.
 */
#include "local_timestamp.h"

namespace platform {

std::string LocalTimestamp(std::time_t when) {
    std::tm local{};
#ifdef _WIN32
    if (::localtime_s(&local, &when) != 0) return {};
#else
    if (::localtime_r(&when, &local) == nullptr) return {};
#endif
    char buffer[128];
    // strftime's count leaves out the terminating null.
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%d/%m/%y %H.%M.%S", &local);
    return std::string(buffer, length);
}

}  // namespace platform
