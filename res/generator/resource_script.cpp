/*
 * Turns the dialog and string data into resource script text, written straight to a stream.
 * WriteResourceScript sets the order: preamble, dialogs, string table, icon. Style masks are
 * translated through tables that pair each bit with its script name, and a bit left over throws,
 * so a new style flag without a table row stops the generator instead of vanishing from the
 * script. A throw can come in the middle of a dialog, so the caller must discard what the stream
 * holds by then.
 */
#include "resource_script.h"

#include <stdexcept>
#include <string>

#include "rc_string.h"
#include "res/resource.h"

namespace {

// The window class a style belongs to: each class gives the same low bits
// meanings of its own (SS_NOPREFIX on a button would be BS_BITMAP).
enum class StyleFamily { AnyWindow, Edit, Static, Button };

// A row that names no family is valid for every window class, as WS_BORDER is; a row with a family
// is refused for controls of another class.
struct StyleName {
    unsigned bit;
    std::string_view name;
    StyleFamily family = StyleFamily::AnyWindow;
};

// The order of the rows is the order of the names in the script.
constexpr StyleName kDialogStyles[] = {
    {dialog_style::kPopup, "WS_POPUP"},
    {dialog_style::kVisible, "WS_VISIBLE"},
    {dialog_style::kCaption, "WS_CAPTION"},
    {dialog_style::kSystemMenu, "WS_SYSMENU"},
    {dialog_style::kMinimizeBox, "WS_MINIMIZEBOX"},
    {dialog_style::kModalFrame, "DS_MODALFRAME"},
};

// WriteDialog splits a dialog's mask by the bits listed here, so a row added to this table moves
// its flag from the STYLE statement to EXSTYLE.
constexpr StyleName kDialogExtendedStyles[] = {
    {dialog_style::kAppWindow, "WS_EX_APPWINDOW"},
};

constexpr StyleName kControlStyles[] = {
    {control_style::kMultiline, "ES_MULTILINE", StyleFamily::Edit},
    {control_style::kReadOnly, "ES_READONLY", StyleFamily::Edit},
    {control_style::kVerticalScrollBar, "WS_VSCROLL"},
    {control_style::kAutoVerticalScroll, "ES_AUTOVSCROLL", StyleFamily::Edit},
    {control_style::kAutoHorizontalScroll, "ES_AUTOHSCROLL", StyleFamily::Edit},
    {control_style::kBorder, "WS_BORDER"},
    {control_style::kTabStop, "WS_TABSTOP"},
    {control_style::kDisabled, "WS_DISABLED"},
    {control_style::kNoPrefix, "SS_NOPREFIX", StyleFamily::Static},
    {control_style::kWrapText, "BS_MULTILINE", StyleFamily::Button},
};

// What a kind becomes in the script: several kinds share one window class, and kindStyle tells
// them apart, as BS_GROUPBOX and BS_PUSHBUTTON do for BUTTON.
struct ControlClass {
    std::string_view windowClass;
    std::string_view kindStyle;
    StyleFamily family;
};

ControlClass ClassOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
            return {"EDIT", "ES_LEFT", StyleFamily::Edit};
        case ControlKind::Static:
            return {"STATIC", "SS_LEFT", StyleFamily::Static};
        case ControlKind::PushButton:
            return {"BUTTON", "BS_PUSHBUTTON", StyleFamily::Button};
        case ControlKind::DefaultPushButton:
            return {"BUTTON", "BS_DEFPUSHBUTTON", StyleFamily::Button};
        case ControlKind::AutoCheckBox:
            return {"BUTTON", "BS_AUTOCHECKBOX", StyleFamily::Button};
        case ControlKind::GroupBox:
            return {"BUTTON", "BS_GROUPBOX", StyleFamily::Button};
        case ControlKind::Icon:
            return {"STATIC", "SS_ICON", StyleFamily::Static};
    }
    // Reached only by a value with no case. The switch has no default, so compilers can warn when
    // a new enumerator is not handled.
    throw std::invalid_argument("a control kind with no window class");
}

// The names of the bits set in `style`, joined by " | " after `first`; empty
// when there are none. Throws for a bit with no name or of another class.
template <std::size_t N>
std::string StyleExpression(unsigned style, const StyleName (&names)[N], std::string first = {},
                            StyleFamily family = StyleFamily::AnyWindow) {
    // For the OK button, `first` is "WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON" and the style is
    // kTabStop (64): the loop appends " | WS_TABSTOP", clears the bit and leaves 0.
    std::string expression = std::move(first);
    for (const StyleName& name : names) {
        if (!(style & name.bit)) continue;
        // kReadOnly on a push button stops here, since Edit is not Button; kWrapText on a check
        // box passes.
        if (name.family != StyleFamily::AnyWindow && name.family != family) {
            throw std::invalid_argument(std::string(name.name) +
                                        " is a style of another window class");
        }
        if (!expression.empty()) expression += " | ";
        expression += name.name;
        // Named bits are cleared, so whatever remains after the loop has no row in the table.
        style &= ~name.bit;
    }
    if (style != 0) {
        throw std::invalid_argument("style bits with no resource script name: " +
                                    std::to_string(style));
    }
    return expression;
}

// The union of a table's bits, so that the split in WriteDialog follows the table without a second
// list to maintain.
template <std::size_t N>
unsigned BitsOf(const StyleName (&names)[N]) {
    unsigned bits = 0;
    for (const StyleName& name : names) bits |= name.bit;
    return bits;
}

}  // namespace

void WriteDialog(std::ostream& script, const DialogTemplate& dialog) {
    // For the main dialog the mask is 127 and the extended bits are 16, so STYLE gets 111 and
    // EXSTYLE 16. The About dialog has 43 and gets no EXSTYLE statement.
    const unsigned extended = BitsOf(kDialogExtendedStyles);
    script << dialog.id << " DIALOGEX 0, 0, " << dialog.width << ", " << dialog.height << "\n";
    // The font is always given, so DS_SETFONT always belongs to the style.
    script << "STYLE " << StyleExpression(dialog.style & ~extended, kDialogStyles, "DS_SETFONT")
           << "\n";
    if (dialog.style & extended) {
        script << "EXSTYLE " << StyleExpression(dialog.style & extended, kDialogExtendedStyles)
               << "\n";
    }
    script << "CAPTION " << RcStringLiteral(dialog.caption) << "\n";
    script << "FONT " << dialog.font.pointSize << ", " << RcStringLiteral(dialog.font.face)
           << ", 0, 0, 1\n";  // any weight, upright, DEFAULT_CHARSET
    script << "BEGIN\n";
    for (const ControlTemplate& control : dialog.controls) {
        const ControlClass controlClass = ClassOf(control.kind);
        // An icon control gives the number of its icon where the other kinds give a quoted text;
        // the number must not be quoted, or it would be read as a name.
        const std::string text = control.kind == ControlKind::Icon ? std::to_string(control.iconId)
                                                                   : RcStringLiteral(control.text);
        script << "    CONTROL " << text << ", " << control.id << ", "
               << RcStringLiteral(controlClass.windowClass) << ", "
               << StyleExpression(control.style, kControlStyles,
                                  "WS_CHILD | WS_VISIBLE | " + std::string(controlClass.kindStyle),
                                  controlClass.family)
               << ", " << control.x << ", " << control.y << ", " << control.width << ", "
               << control.height;
        // The symbol is only a script comment for readers; an id without one gets none.
        if (const std::string_view symbol = ControlSymbolName(control.id); !symbol.empty()) {
            script << "  // " << symbol;
        }
        script << "\n";
    }
    script << "END\n";
}

void WriteStringTable(std::ostream& script, std::span<const StringTableEntry> entries) {
    script << "STRINGTABLE\nBEGIN\n";
    for (const StringTableEntry& entry : entries) {
        script << "    " << entry.id << ", " << RcStringLiteral(entry.text) << "\n";
    }
    script << "END\n";
}

void WriteScriptPreamble(std::ostream& script) {
    script << "// Written at build time from C++ data; edit that instead.\n"
              "#pragma code_page(65001)\n\n";
}

void WriteResourceScript(std::ostream& script, std::span<const DialogTemplate> dialogs,
                         std::span<const StringTableEntry> entries, std::string_view iconFile) {
    WriteScriptPreamble(script);
    for (const DialogTemplate& dialog : dialogs) {
        WriteDialog(script, dialog);
        script << "\n";
    }
    WriteStringTable(script, entries);
    // The path goes through RcStringLiteral too, so the backslashes of a Windows path are doubled.
    // The id is the one the About dialog's icon control refers to.
    script << "\n" << IDI_MAIN << " ICON " << RcStringLiteral(iconFile) << "\n";
}
