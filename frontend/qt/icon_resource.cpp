#include "icon_resource.h"

#include <QImage>
#include <QPixmap>

#include "program_icon_pixels.h"
#include "res/resource.h"

namespace {

// The theme name the package installs the icon under, in the hicolor theme.
constexpr char kThemeIconName[] = "boltmender";

}  // namespace

QIcon LoadIconResource(int iconId) {
    QIcon icon;
    if (iconId != IDI_MAIN) return icon;
    // The installed theme's icon at each size it draws as it is (its scalable
    // image draws every size), so that a desktop's theme wins; the pixels
    // compiled in for the other sizes and where nothing is installed, read
    // without an image reader, which would load every image plugin.
    const QIcon theme = QIcon::fromTheme(QString::fromLatin1(kThemeIconName));
    for (const IconPixels& pixels : ProgramIconPixels()) {
        const QSize size(pixels.size, pixels.size);
        if (!theme.isNull() && theme.actualSize(size) == size) {
            if (const QPixmap drawn = theme.pixmap(size, 1.0); drawn.size() == size) {
                icon.addPixmap(drawn);
                continue;
            }
        }
        const QImage image(reinterpret_cast<const uchar*>(pixels.argb), pixels.size, pixels.size,
                           QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
