// The sentences only the Qt front end shows: its own window menu, the log
// box's and the command line's menus, the file dialog's filters, the notifications'
// summary and button.
#pragma once

#include <string_view>

namespace qt_texts {

inline constexpr std::string_view kMinimizeMenuItem = "Mi&nimize";
inline constexpr std::string_view kCloseMenuItem = "&Close";
inline constexpr std::string_view kProgramsFilter = "Programs (*)";
inline constexpr std::string_view kAllFilesFilter = "All files (*)";
inline constexpr std::string_view kNotificationSummary = "Boltmender Utility";
// The event log box's own menu.
inline constexpr std::string_view kCopyMenuItem = "&Copy";
inline constexpr std::string_view kSelectAllMenuItem = "Select All";
// The command line field's own menu, beside the two above.
inline constexpr std::string_view kUndoMenuItem = "&Undo";
inline constexpr std::string_view kRedoMenuItem = "&Redo";
inline constexpr std::string_view kCutMenuItem = "Cu&t";
inline constexpr std::string_view kPasteMenuItem = "&Paste";
inline constexpr std::string_view kDeleteMenuItem = "Delete";
// The notification's button that brings the window and its box back.
inline constexpr std::string_view kNotificationShowAction = "Show";

}  // namespace qt_texts
