// Handing a whole text to a descriptor.
#pragma once

#include <string_view>

namespace platform {

// Writes every byte, going on after interruptions and short writes. Returns 0,
// or the errno of the failure: EIO for a write that takes nothing and reports
// no error, which would otherwise be retried forever.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes);

}  // namespace platform
