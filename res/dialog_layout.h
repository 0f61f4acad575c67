// Where a dialog's controls may grow beyond the template, by the template's own
// layout: the same rule for every front end, which measures its texts itself.
#pragma once

#include <cstddef>
#include <span>

#include "res/dialog_template.h"

// A control's place in the built dialog, in pixels.
struct ControlPixels {
    int x, y, width, height;
};

// True when `inner` lies wholly inside `outer`, as a control inside a group box.
bool ControlContains(const ControlTemplate& outer, const ControlTemplate& inner);

// The width static text `index` of `dialog` gets when its text needs `needed`
// pixels: its own width at least; more only as far as the template leaves
// room to the right: up to the next control on its line, inside the frame of a
// group box around it (`frame` pixels clear of its line), or the dialog's edge
// at `dialogWidth`. `placed` holds every control's place, in template order.
int FittedStaticTextWidth(const DialogTemplate& dialog, std::size_t index,
                          std::span<const ControlPixels> placed, int needed, int dialogWidth,
                          int frame);
