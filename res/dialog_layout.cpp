#include "res/dialog_layout.h"

#include <algorithm>

namespace {

bool OverlapVertically(const ControlTemplate& first, const ControlTemplate& second) {
    return first.y < second.y + second.height && second.y < first.y + first.height;
}

}  // namespace

bool ControlContains(const ControlTemplate& outer, const ControlTemplate& inner) {
    return outer.x <= inner.x && inner.x + inner.width <= outer.x + outer.width &&
           outer.y <= inner.y && inner.y + inner.height <= outer.y + outer.height;
}

int FittedStaticTextWidth(const DialogTemplate& dialog, std::size_t index,
                          std::span<const ControlPixels> placed, int needed, int dialogWidth,
                          int frame) {
    const ControlTemplate& text = dialog.controls[index];
    const ControlPixels& own = placed[index];
    if (needed <= own.width) return own.width;
    int limit = dialogWidth;
    for (std::size_t i = 0; i < dialog.controls.size() && i < placed.size(); ++i) {
        if (i == index) continue;
        const ControlTemplate& control = dialog.controls[i];
        const ControlPixels& pixels = placed[i];
        if (control.kind == ControlKind::GroupBox && ControlContains(control, text)) {
            limit = std::min(limit, pixels.x + pixels.width - frame);
        } else if (OverlapVertically(control, text) && control.x >= text.x + text.width) {
            limit = std::min(limit, pixels.x);
        }
    }
    return std::max(own.width, std::min(needed, limit - own.x));
}
