#include "platform/executable_path.h"

#include <unistd.h>

namespace platform {

std::string ExecutablePath() {
    // readlink never tells how long the whole target is: an answer that fills the
    // buffer may have been cut short, so ask again with a larger buffer until one fits.
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace platform
