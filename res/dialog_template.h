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

// Each bit is one style of the other platform's resource scripts, named beside it.
namespace control_style {
inline constexpr unsigned kMultiline = 1u << 0;             // ES_MULTILINE
inline constexpr unsigned kReadOnly = 1u << 1;              // ES_READONLY
inline constexpr unsigned kVerticalScrollBar = 1u << 2;     // WS_VSCROLL
inline constexpr unsigned kAutoVerticalScroll = 1u << 3;    // ES_AUTOVSCROLL
inline constexpr unsigned kAutoHorizontalScroll = 1u << 4;  // ES_AUTOHSCROLL
inline constexpr unsigned kBorder = 1u << 5;                // WS_BORDER
inline constexpr unsigned kTabStop = 1u << 6;               // WS_TABSTOP
inline constexpr unsigned kDisabled = 1u << 7;              // WS_DISABLED
inline constexpr unsigned kNoPrefix = 1u << 8;              // SS_NOPREFIX: "&" shown as it is
inline constexpr unsigned kWrapText = 1u << 9;              // BS_MULTILINE
}  // namespace control_style

namespace dialog_style {
inline constexpr unsigned kCaption = 1u << 0;      // WS_CAPTION
inline constexpr unsigned kSystemMenu = 1u << 1;   // WS_SYSMENU
inline constexpr unsigned kMinimizeBox = 1u << 2;  // WS_MINIMIZEBOX
inline constexpr unsigned kModalFrame = 1u << 3;   // DS_MODALFRAME
inline constexpr unsigned kAppWindow = 1u << 4;    // WS_EX_APPWINDOW: a taskbar entry of its own
inline constexpr unsigned kPopup = 1u << 5;        // WS_POPUP: a top-level window, not a child
inline constexpr unsigned kVisible = 1u << 6;      // WS_VISIBLE: shown as soon as it is made
}  // namespace dialog_style

// The control's symbol is its id's name in res/resource.h (ControlSymbolName).
struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string_view text;
    int x, y, width, height;
    unsigned style;
    int iconId = 0;  // the icon group shown, for ControlKind::Icon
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

// Every template, in the order of their ids.
std::span<const DialogTemplate> DialogTemplates();
