// The program's icons, by resource id.
#pragma once

#include <QIcon>

// The images of that icon group, compiled into the program; a null icon for an
// id the program has no icon for.
QIcon LoadIconResource(int iconId);
