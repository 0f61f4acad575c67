// Why a file cannot be written, for writers that do not say (the profile's).
#pragma once

#include <filesystem>

namespace platform {

// The error number that writing `file` by replacing it (a new file in its
// folder, renamed over it) meets: a folder on the way that is missing and
// cannot be made, that is not a folder, that takes no new file, or a file that
// is a folder. 0 when nothing is found in the way. Leaves nothing behind.
int FileReplaceError(const std::filesystem::path& file);

}  // namespace platform
