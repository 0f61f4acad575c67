// The sentences only the Qt front end shows: its own window menu, the file
// dialog's filters and the notifications' summary.
#pragma once

#include <string_view>

namespace qt_texts {

inline constexpr std::string_view kMinimizeMenuItem = "Mi&nimize";
inline constexpr std::string_view kCloseMenuItem = "&Close";
inline constexpr std::string_view kProgramsFilter = "Programs (*)";
inline constexpr std::string_view kAllFilesFilter = "All files (*)";
inline constexpr std::string_view kNotificationSummary = "Boltmender Utility";

}  // namespace qt_texts
