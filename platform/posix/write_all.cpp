/*
 * Loops over write, dropping from the front of the view what each call took, so the next call
 * resumes there: of 10 bytes with 4 taken, 6 remain.
 */
#include "platform/posix/write_all.h"

#include <errno.h>
#include <unistd.h>

namespace platform {

int WriteAll(int fd, std::string_view bytes, std::size_t* written) {
    std::size_t total = 0;
    // Success reports the count through here too.
    const auto finish = [&](int error) {
        if (written) *written = total;
        return error;
    };
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return finish(errno);
        }
        if (count == 0) return finish(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(count));
        total += static_cast<std::size_t>(count);
    }
    return finish(0);
}

}  // namespace platform
