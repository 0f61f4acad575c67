// The sentences only the Windows front end shows: the file dialog's filters,
// where programs are known by their extension.
#pragma once

#include <string_view>

namespace win32_texts {

inline constexpr std::string_view kProgramsFilter = "Programs (*.exe)";
inline constexpr std::string_view kAllFilesFilter = "All files";

}  // namespace win32_texts
