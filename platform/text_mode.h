// The line ends of a text-mode stream.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The bytes a text-mode stream writes for the text, as readers of the log
// expect them: every LF stored as CR LF, even one that already follows a CR.
std::string TextModeBytes(std::string_view text);

}  // namespace platform
