#include "platform/standard_descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::optional<Failure> OpenClosedStandardDescriptors() {
    constexpr const char* kNull = "/dev/null";
    std::optional<Failure> failure;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Every lower descriptor is open by now, so open takes this one. Not
        // close-on-exec: the programs we start inherit them.
        int opened = -1;
        do {
            opened = ::open(kNull, O_RDWR);
        } while (opened < 0 && errno == EINTR);
        if (opened < 0) {
            if (!failure) failure = Failure{Operation::Open, errno, kNull};
        } else if (opened != fd) {
            // Someone else opened this one meanwhile: it is open all the same.
            ::close(opened);
        }
    }
    return failure;
}

}  // namespace platform
