#include "titled_group_box.h"

#include <QPainter>
#include <QRegion>
#include <QStyle>

void TitledGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.height();
    const int padding = lineHeight / 5;
    const QRect titleBox(lineHeight / 2, 0, metrics.horizontalAdvance(title()) + 2 * padding,
                         lineHeight);
    // The frame's line stops either side of the title.
    painter.setClipRegion(QRegion(rect()).subtracted(titleBox));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, lineHeight / 2 + 0.5, -0.5, -0.5), 2, 2);
    painter.setClipping(false);
    style()->drawItemText(&painter, titleBox.adjusted(padding, 0, -padding, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), title(), QPalette::WindowText);
}
