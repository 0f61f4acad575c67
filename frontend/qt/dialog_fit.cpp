/*
 * Adjusts a built dialog in pixels, while the kinds, styles and vertical order of its controls are
 * read from the template. Static texts grow towards their labels' size hints; a dialog too tall
 * for the screen takes the missing height from its lowest control and from itself by the same
 * amount. The widening needs the built controls in template order, because one index serves both
 * lists.
 */
#include "dialog_fit.h"

#include <QFrame>
#include <QLabel>
#include <algorithm>

#include "res/dialog_layout.h"

namespace {

// Lines that a log box keeps however small the screen.
constexpr int kMinimumLines = 3;

}  // namespace

void WidenStaticTexts(const std::vector<BuiltControl>& built, const DialogTemplate& dialogTemplate,
                      const DialogUnits& units) {
    std::vector<ControlPixels> placed;
    for (const BuiltControl& each : built) {
        const QRect geometry = each.widget->geometry();
        placed.push_back({geometry.x(), geometry.y(), geometry.width(), geometry.height()});
    }
    const int dialogWidth = units.ToPixels(dialogTemplate.width, dialogTemplate.height).width();
    // Inside a group box's frame, clear of its line.
    const int frame = std::max(1, int(units.HorizontalUnit()));
    for (std::size_t i = 0; i < built.size(); ++i) {
        if (built[i].control->kind != ControlKind::Static) continue;
        // The cast is unchecked: it relies on the builder making a QLabel for a Static control.
        auto* label = static_cast<QLabel*>(built[i].widget);
        // The new width goes back into the list, so labels further on are fitted against the
        // widths already given.
        placed[i].width = FittedStaticTextWidth(dialogTemplate, i, placed,
                                                label->sizeHint().width(), dialogWidth, frame);
        label->resize(placed[i].width, placed[i].height);
    }
}

int FitToHeight(QWidget& dialog, const std::vector<BuiltControl>& built, const QRect& available,
                int frameHeight) {
    const int excess = dialog.height() + frameHeight - available.height();
    if (excess <= 0 || built.empty()) return 0;
    const auto bottom = [](const BuiltControl& control) {
        return control.control->y + control.control->height;
    };
    // Bottoms are compared in the template's units, clear of pixel rounding. On a tie the first
    // control in the list is taken.
    const BuiltControl& lowest = *std::max_element(
        built.begin(), built.end(),
        [&](const BuiltControl& a, const BuiltControl& b) { return bottom(a) < bottom(b); });
    const ControlTemplate& log = *lowest.control;
    if (log.kind != ControlKind::Edit || !(log.style & control_style::kMultiline)) return 0;
    // Only what lies wholly above the edit stays in place when it gets shorter.
    for (const BuiltControl& other : built) {
        // A control around the edit, such as a group box, may reach below the edit's top; a
        // control beside it stops the fitting.
        if (&other != &lowest && bottom(other) > log.y && !ControlContains(*other.control, log))
            return 0;
    }
    QWidget& box = *lowest.widget;
    const auto* frame = qobject_cast<const QFrame*>(&box);
    // With a line spacing of 16 and a frame of 1 the least height is 3 * 16 + 2 = 50. A box 90
    // high with an excess of 60 then gives up 40, and the dialog stays 20 too tall.
    const int smallest =
        box.fontMetrics().lineSpacing() * kMinimumLines + 2 * (frame ? frame->frameWidth() : 0);
    const int givenUp = std::min(excess, std::max(0, box.height() - smallest));
    if (givenUp == 0) return 0;
    box.resize(box.width(), box.height() - givenUp);
    dialog.setFixedSize(dialog.width(), dialog.height() - givenUp);
    return givenUp;
}
