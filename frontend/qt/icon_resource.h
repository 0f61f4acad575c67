// The program's icons, by resource id.
#pragma once

#include <QIcon>

// The images of that icon group at 16 to 256 pixels: the installed theme
// icon's where the theme draws that size, else those compiled into the
// program; a null icon for an id the program has no icon for.
QIcon LoadIconResource(int iconId);
