/*
 * Two adjustments to a dialog that is already built. Both consult the template's coordinates to
 * decide which controls matter, then measure and resize the widgets in pixels. WidenStaticTexts
 * lets a label grow into the free space on its right, with RoomToTheRight scanning the other
 * controls for the nearest obstacle. FitToHeight takes the same number of pixels from the lowest
 * control and from the dialog, so the margin below that control stays as it was.
 */
#include "dialog_fit.h"

#include <QFrame>
#include <QLabel>
#include <algorithm>

namespace {

// Lines that a log box keeps however small the screen.
constexpr int kMinimumLines = 3;

// The ranges are half-open: a control at y 10 that is 8 high only touches one at y 18, since 18 <
// 18 fails, and so does not block it.
bool OverlapVertically(const ControlTemplate& first, const ControlTemplate& second) {
    return first.y < second.y + second.height && second.y < first.y + first.height;
}

bool Contains(const ControlTemplate& outer, const ControlTemplate& inner) {
    return outer.x <= inner.x && inner.x + inner.width <= outer.x + outer.width &&
           outer.y <= inner.y && inner.y + inner.height <= outer.y + outer.height;
}

// The rightmost pixel column, exclusive, that a static text may reach.
int RoomToTheRight(const std::vector<BuiltControl>& built, const BuiltControl& label,
                   const DialogTemplate& dialogTemplate, const DialogUnits& units) {
    const ControlTemplate& text = *label.control;
    int limit = units.ToPixels(dialogTemplate.width, dialogTemplate.height).width();
    for (const BuiltControl& other : built) {
        const ControlTemplate& control = *other.control;
        if (&other == &label) continue;
        const QRect pixels = other.widget->geometry();
        if (control.kind == ControlKind::GroupBox && Contains(control, text)) {
            // Inside the frame, clear of its line.
            const int frame = std::max(1, int(units.HorizontalUnit()));
            // With a horizontal unit of 1.75 the margin truncates to 1 pixel, so a group box at x
            // 10 that is 200 wide caps the text at column 209.
            limit = std::min(limit, pixels.x() + pixels.width() - frame);
        } else if (OverlapVertically(control, text) && control.x >= text.x + text.width) {
            limit = std::min(limit, pixels.x());
        }
    }
    return limit;
}

}  // namespace

void WidenStaticTexts(const std::vector<BuiltControl>& built, const DialogTemplate& dialogTemplate,
                      const DialogUnits& units) {
    for (const BuiltControl& each : built) {
        if (each.control->kind != ControlKind::Static) continue;
        auto* label = static_cast<QLabel*>(each.widget);
        const QRect geometry = label->geometry();
        const int needed = label->sizeHint().width();
        if (needed <= geometry.width()) continue;
        const int room = RoomToTheRight(built, each, dialogTemplate, units) - geometry.x();
        // A label 70 wide that needs 120 and has room for 90 becomes 90 wide. The outer max keeps
        // a label from shrinking where the room is less than its present width.
        label->resize(std::max(geometry.width(), std::min(needed, room)), geometry.height());
    }
}

int FitToHeight(QWidget& dialog, const std::vector<BuiltControl>& built, const QRect& available,
                int frameHeight) {
    const int excess = dialog.height() + frameHeight - available.height();
    if (excess <= 0 || built.empty()) return 0;
    const auto bottom = [](const BuiltControl& control) {
        return control.control->y + control.control->height;
    };
    const BuiltControl& lowest = *std::max_element(
        built.begin(), built.end(),
        [&](const BuiltControl& a, const BuiltControl& b) { return bottom(a) < bottom(b); });
    const ControlTemplate& log = *lowest.control;
    if (log.kind != ControlKind::Edit || !(log.style & control_style::kMultiline)) return 0;
    // Only what lies wholly above the edit stays in place when it gets shorter.
    for (const BuiltControl& other : built) {
        if (&other != &lowest && bottom(other) > log.y && !Contains(*other.control, log)) return 0;
    }
    QWidget& box = *lowest.widget;
    const auto* frame = qobject_cast<const QFrame*>(&box);
    const int smallest =
        box.fontMetrics().lineSpacing() * kMinimumLines + 2 * (frame ? frame->frameWidth() : 0);
    // A box 200 high with a smallest height of 60 and an excess of 180 gives up 140, which leaves
    // the dialog 40 pixels too tall. A box already below the smallest height gives up nothing.
    const int givenUp = std::min(excess, std::max(0, box.height() - smallest));
    if (givenUp == 0) return 0;
    box.resize(box.width(), box.height() - givenUp);
    dialog.setFixedSize(dialog.width(), dialog.height() - givenUp);
    return givenUp;
}
