// Dialog layouts as data: each control with its id, kind, text, place and size
// in dialog units, and its styles, in template order (which is the tab order).
#pragma once

#include <span>
#include <string_view>

enum class ControlKind {
    Edit,
    Static,
    PushButton,
    DefaultPushButton,
    AutoCheckBox,
    GroupBox,
    Icon
};

namespace control_style {
inline constexpr unsigned kMultiline = 1u << 0;
inline constexpr unsigned kReadOnly = 1u << 1;
inline constexpr unsigned kVerticalScrollBar = 1u << 2;
inline constexpr unsigned kAutoVerticalScroll = 1u << 3;
inline constexpr unsigned kAutoHorizontalScroll = 1u << 4;
inline constexpr unsigned kBorder = 1u << 5;
inline constexpr unsigned kTabStop = 1u << 6;
inline constexpr unsigned kDisabled = 1u << 7;
inline constexpr unsigned kNoPrefix = 1u << 8;
inline constexpr unsigned kWrapText = 1u << 9;
}  // namespace control_style

namespace dialog_style {
inline constexpr unsigned kCaption = 1u << 0;
inline constexpr unsigned kSystemMenu = 1u << 1;
inline constexpr unsigned kMinimizeBox = 1u << 2;
inline constexpr unsigned kModalFrame = 1u << 3;
inline constexpr unsigned kAppWindow = 1u << 4;  // a taskbar entry of its own
}  // namespace dialog_style

// The control's symbol is its id's name in res/resource.h (ControlSymbolName).
struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string_view text;
    int x, y, width, height;
    unsigned style;
    int iconId = 0;  // for ControlKind::Icon
};

// The logical face that stands for the desktop's own dialog font.
inline constexpr std::string_view kShellDialogFace = "MS Shell Dlg";

struct DialogFont {
    std::string_view face;
    int pointSize;
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    DialogFont font;  // its size scales every dialog unit
    int width, height;
    unsigned style;
    std::span<const ControlTemplate> controls;
};

// The template with that id, or null.
const DialogTemplate* FindDialogTemplate(int id);
