/*
 * Holds the dialog layouts as constant arrays. Each control array is viewed through the span in
 * its row of kTemplates, and the two lookups hand out pointers and spans into that static data, so
 * their results stay valid for the whole run and nobody frees them. A new dialog needs its control
 * array and a row in kTemplates.
 */
#include "dialog_template.h"

#include "res/product_version.h"
#include "resource.h"

namespace {

using namespace control_style;

// The icon row picks its image through the last field; the other rows leave iconId at 0. The
// version macro must be a string literal, as it is joined to its neighbours at compile time.
constexpr ControlTemplate kAboutControls[] = {
    {IDC_STATIC, ControlKind::Icon, "", 11, 17, 20, 20, 0, IDI_MAIN},
    {IDC_STATIC, ControlKind::Static, "Boltmender Utility", 40, 10, 119, 8, kNoPrefix},
    {IDC_STATIC, ControlKind::Static,
     "Version " BOLTMENDER_PRODUCT_VERSION ", (C) 2026 Fenwyk, MIT License", 40, 25, 158, 8, 0},
    {IDOK, ControlKind::DefaultPushButton, "OK", 202, 7, 50, 16, kTabStop},
};

// The settings box covers y 7 to 75 (7 + 68), so the rows meant to lie inside it must end above
// 75; the Start and Stop buttons begin at 85.
constexpr ControlTemplate kMainControls[] = {
    {IDC_EVENT_LOG, ControlKind::Edit, "", 7, 116, 268, 169,
     kMultiline | kReadOnly | kVerticalScrollBar | kAutoVerticalScroll | kBorder | kTabStop},
    {IDC_STATIC, ControlKind::Static, "Command line:", 13, 18, 48, 8, 0},
    {IDC_COMMAND_LINE, ControlKind::Edit, "", 13, 28, 209, 14,
     kAutoHorizontalScroll | kBorder | kTabStop},
    {IDC_BROWSE, ControlKind::PushButton, "Browse...", 227, 28, 42, 14, kTabStop},
    {IDC_AUTO_START, ControlKind::AutoCheckBox, "Run when Windows starts", 13, 52, 134, 18,
     kWrapText | kTabStop},
    {IDC_START, ControlKind::DefaultPushButton, "Start and monitor", 7, 85, 73, 14, kTabStop},
    {IDC_STOP, ControlKind::PushButton, "Stop monitoring", 88, 85, 73, 14, kTabStop | kDisabled},
    {IDC_SAVE_SETTINGS, ControlKind::PushButton, "Save settings", 201, 53, 69, 14, kTabStop},
    {IDC_STATIC, ControlKind::GroupBox, "Settings", 7, 7, 268, 68, 0},
    {IDC_STATIC, ControlKind::Static, "Event log:", 7, 105, 34, 8, 0},
};

constexpr DialogFont kDialogFont = {kShellDialogFace, 8};

// Keep the rows in the order of their ids, which DialogTemplates promises.
constexpr DialogTemplate kTemplates[] = {
    {IDD_ABOUT, "About Boltmender Utility", kDialogFont, 259, 55,
     dialog_style::kPopup | dialog_style::kCaption | dialog_style::kSystemMenu |
         dialog_style::kModalFrame,
     kAboutControls},
    {IDD_MAIN, "Boltmender Utility", kDialogFont, 282, 292,
     dialog_style::kPopup | dialog_style::kVisible | dialog_style::kCaption |
         dialog_style::kSystemMenu | dialog_style::kMinimizeBox | dialog_style::kModalFrame |
         dialog_style::kAppWindow,
     kMainControls},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate& dialog : kTemplates) {
        if (dialog.id == id) return &dialog;
    }
    return nullptr;
}

std::span<const DialogTemplate> DialogTemplates() { return kTemplates; }
