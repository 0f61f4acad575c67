// Owns one file descriptor and closes it when it goes.
#pragma once

#include <unistd.h>

#include "platform/unique_resource.h"

namespace platform {

struct FileDescriptorTraits {
    static int None() { return -1; }
    static bool IsValid(int fd) { return fd >= 0; }
    static void Release(int fd) { ::close(fd); }
};

using UniqueFd = UniqueResource<int, FileDescriptorTraits>;

}  // namespace platform
