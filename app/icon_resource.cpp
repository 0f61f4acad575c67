/*
 * Builds a QIcon from three embedded PNG sizes for IDI_MAIN; other ids get a null icon.
 */
#include "icon_resource.h"

#include "res/resource.h"

QIcon LoadIconResource(int iconId) {
    QIcon icon;
    if (iconId != IDI_MAIN) return icon;
    for (const int size : {16, 32, 48}) {
        icon.addFile(QStringLiteral(":/icons/boltmender-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
