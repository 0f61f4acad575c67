#include "icon_resource.h"

#include <QImage>
#include <QPixmap>

#include "program_icon_pixels.h"
#include "res/resource.h"

QIcon LoadIconResource(int iconId) {
    QIcon icon;
    if (iconId != IDI_MAIN) return icon;
    // From pixels compiled in: reading PNG files would load every image plugin.
    for (const IconPixels& pixels : ProgramIconPixels()) {
        const QImage image(reinterpret_cast<const uchar*>(pixels.argb), pixels.size, pixels.size,
                           QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
