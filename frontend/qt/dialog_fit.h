// A built dialog fitted to what the template cannot know: the width of its
// texts in the desktop's font and the size of the screen it opens on.
#pragma once

#include <QRect>
#include <QWidget>
#include <vector>

#include "dialog_builder.h"

// Widens each static text that is narrower than its text, to the right only,
// as far as the template leaves room: up to the next control on its line, the
// frame of a group box around it or the dialog's edge.
void WidenStaticTexts(const std::vector<BuiltControl>& built, const DialogTemplate& dialogTemplate,
                      const DialogUnits& units);

// When the dialog, with `frameHeight` for its title bar and frame, is taller
// than `available`, its bottom-most control, when that is a multi-line edit,
// gives up height until the dialog fits, down to a few lines; nothing else
// moves. Returns the height given up.
int FitToHeight(QWidget& dialog, const std::vector<BuiltControl>& built, const QRect& available,
                int frameHeight);
