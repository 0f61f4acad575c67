// Handing a whole text to a descriptor.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Writes every byte, going on after interruptions and short writes. Returns 0,
// or the errno of the failure: EIO for a write that takes nothing and reports
// no error, which would otherwise be retried forever. `written`, when given,
// receives how many bytes went out before a failure, so that a caller can tell
// a cut text from one that never started.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes, std::size_t* written = nullptr);

}  // namespace platform
