#include "static_text_fit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "res/dialog_layout.h"
#include "res/dialog_template.h"

namespace {

std::wstring TextOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), int(text.size()))));
    return text;
}

// The width of the control's text in the font it is drawn with, mnemonics
// taken out as they are drawn.
int TextWidth(HWND control, bool noPrefix) {
    const std::wstring text = TextOf(control);
    const HDC dc = GetDC(control);
    if (dc == nullptr) return 0;
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    RECT rect{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &rect,
              DT_CALCRECT | DT_SINGLELINE | (noPrefix ? DT_NOPREFIX : 0));
    if (previous != nullptr) SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return rect.right - rect.left;
}

}  // namespace

void FitStaticTexts(HWND dialog, int dialogId) {
    const DialogTemplate* layout = FindDialogTemplate(dialogId);
    if (layout == nullptr) return;
    // The dialog makes its controls in template order, each after the last.
    std::vector<HWND> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        controls.push_back(child);
    if (controls.size() != layout->controls.size()) return;

    std::vector<ControlPixels> placed;
    for (HWND control : controls) {
        RECT rect{};
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        placed.push_back({rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top});
    }
    RECT client{};
    GetClientRect(dialog, &client);
    // Inside a group box's frame, clear of its line: one dialog unit.
    RECT unit{0, 0, 1, 1};
    MapDialogRect(dialog, &unit);
    const int frame = std::max<int>(1, unit.right);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlTemplate& control = layout->controls[i];
        if (control.kind != ControlKind::Static) continue;
        const int needed = TextWidth(controls[i], control.style & control_style::kNoPrefix);
        const int width =
            FittedStaticTextWidth(*layout, i, placed, needed, client.right - client.left, frame);
        if (width == placed[i].width) continue;
        placed[i].width = width;
        SetWindowPos(controls[i], nullptr, 0, 0, width, placed[i].height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
