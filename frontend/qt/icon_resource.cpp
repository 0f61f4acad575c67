#include "icon_resource.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

#include "program_icon_pixels.h"
#include "res/resource.h"

namespace {

// The theme name the package installs the icon under, in the hicolor theme.
constexpr char kThemeIconName[] = "boltmender";

// Makes each image when it is asked for and keeps none: the window hands its
// icon to the window manager once, and held images of every size up to 256
// pixels would cost the window a few hundred KiB of its own for good.
class ProgramIconEngine final : public QIconEngine {
  public:
    ProgramIconEngine() {
        if (AnIconIsInstalled()) m_theme = QIcon::fromTheme(QString::fromLatin1(kThemeIconName));
    }

    // Qt takes the copy over.
    QIconEngine* clone() const override {
        return std::make_unique<ProgramIconEngine>(*this).release();
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const IconPixels& pixels : ProgramIconPixels()) {
            sizes.append(QSize(pixels.size, pixels.size));
        }
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = Pick(size).size;
        return QSize(side, side).scaled(size, Qt::KeepAspectRatio).boundedTo(QSize(side, side));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const IconPixels& pixels = Pick(size);
        QPixmap drawn = Drawn(pixels);
        if (drawn.size() == size || drawn.width() < size.width()) return drawn;
        return drawn.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

  private:
    // A theme looks for a name in each of its folders, with each ending, and in
    // the themes it falls back to: over a thousand lookups at every start, most
    // of what the window spent beyond its own drawing before its first paint,
    // though none finds anything where the package is not installed. Asked
    // only where an icon of ours is where the package puts its own, in the
    // theme every desktop falls back to.
    static bool AnIconIsInstalled() {
        const QString name = QString::fromLatin1(kThemeIconName);
        const auto installed = [](const QString& path) {
            return !QStandardPaths::locate(QStandardPaths::GenericDataLocation, path).isEmpty();
        };
        if (installed(QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(name))) return true;
        for (const IconPixels& pixels : ProgramIconPixels()) {
            if (installed(
                    QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(pixels.size).arg(name))) {
                return true;
            }
        }
        return false;
    }

    // The smallest image at least as large as `size`, else the largest.
    static const IconPixels& Pick(const QSize& size) {
        const std::span<const IconPixels> all = ProgramIconPixels();
        const int wanted = std::max(size.width(), size.height());
        for (const IconPixels& pixels : all) {
            if (pixels.size >= wanted) return pixels;
        }
        return all.back();
    }

    // The installed theme's icon where the theme draws that size as it is
    // (its scalable image draws every size), so that a desktop's theme wins;
    // else the pixels compiled in, read without an image reader, which would
    // load every image plugin.
    QPixmap Drawn(const IconPixels& pixels) const {
        const QSize size(pixels.size, pixels.size);
        if (!m_theme.isNull() && m_theme.actualSize(size) == size) {
            if (QPixmap drawn = m_theme.pixmap(size, 1.0); drawn.size() == size) return drawn;
        }
        const QImage image(reinterpret_cast<const uchar*>(pixels.argb), pixels.size, pixels.size,
                           QImage::Format_ARGB32);
        return QPixmap::fromImage(image);
    }

    QIcon m_theme;
};

}  // namespace

QIcon LoadIconResource(int iconId) {
    if (iconId != IDI_MAIN) return QIcon();
    // QIcon takes the engine over.
    return QIcon(std::make_unique<ProgramIconEngine>().release());
}
