// The switches by which the system starts the utility again after an
// installer closed it: "-auto" while it monitors, so that it comes back
// monitoring, and with it "-resume <id>:<start>" naming the program's process,
// which an installer leaves running, so that it is taken over rather than
// started a second time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/process_identity.h"

// The arguments to be started again with: none when idle; "-auto" while
// monitoring, with "-resume" when the monitored process is known.
std::string RestartArguments(bool monitoring,
                             const std::optional<platform::ProcessIdentity>& monitored);

// The process named by a "-resume" among `arguments` (the program's arguments
// joined by blanks), read case-insensitively; nothing without one, or when the
// word after it is not an identity.
std::optional<platform::ProcessIdentity> ResumedProcess(std::string_view arguments);
