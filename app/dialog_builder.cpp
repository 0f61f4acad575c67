/*
 * Creates a dialog's child widgets from a template. BuildDialog derives DialogUnits from the
 * dialog's current font, so the font has to be set beforehand. It converts each template rectangle
 * to pixels, lets MakeControl create the widget, then applies what the kinds share: name, id,
 * geometry, enabled state and focus. The returned list points into the template's controls, which
 * must outlive it; FindControl searches that list.
 */
#include "dialog_builder.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <cmath>
#include <limits>

#include "qt_ownership.h"

namespace {

using namespace control_style;

// Breaks a check box's text into lines that fit its width, since a check box
// cannot wrap by itself.
QString WrapToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ')) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        // With a width of 100, a line of 80 that the next word would stretch to 110 is closed at
        // 80. A word wider than the limit stays whole on its own line, with no empty line before
        // it.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    // The last line is still open when the loop ends.
    lines << line;
    return lines.join('\n');
}

// `geometry` only guides the check box's wrapping and the icon's size; the caller positions the
// widget.
QWidget* MakeControl(QWidget& dialog, const ControlTemplate& control, const QIcon& icon,
                     const QRect& geometry) {
    const QString text = QString::fromUtf8(control.text.data(), qsizetype(control.text.size()));
    switch (control.kind) {
        case ControlKind::Edit: {
            if (!(control.style & kMultiline)) {
                auto* edit = MakeChild<QLineEdit>(&dialog, text);
                // Nothing the user pastes or the profile holds is cut short.
                edit->setMaxLength(std::numeric_limits<int>::max());
                return edit;
            }
            auto* edit = MakeChild<QPlainTextEdit>(&dialog, text);
            edit->setReadOnly(control.style & kReadOnly);
            // Tab moves on to the next control instead of being typed into the text.
            edit->setTabChangesFocus(true);
            edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->setVerticalScrollBarPolicy((control.style & kVerticalScrollBar)
                                                 ? Qt::ScrollBarAlwaysOn
                                                 : Qt::ScrollBarAsNeeded);
            if (control.style & kReadOnly) {
                // Must follow setReadOnly, which resets these flags itself; this adds selection by
                // keyboard to selection by mouse.
                edit->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                              Qt::TextSelectableByKeyboard);
            }
            return edit;
        }
        case ControlKind::Static: {
            auto* label = MakeChild<QLabel>(&dialog, text);
            // Otherwise QLabel would guess the format, and text resembling markup would be
            // rendered as rich text.
            label->setTextFormat(Qt::PlainText);
            return label;
        }
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton: {
            auto* button = MakeChild<QPushButton>(&dialog, text);
            button->setDefault(control.kind == ControlKind::DefaultPushButton);
            return button;
        }
        case ControlKind::AutoCheckBox: {
            auto* check = MakeChild<QCheckBox>(&dialog, text);
            if (control.style & kWrapText) {
                // What the size hint needs beyond the text is the room for the box and its
                // spacing. A hint of 220 with text of 200 leaves 20, so a control 180 wide wraps
                // at 160.
                const int indicator =
                    check->sizeHint().width() - check->fontMetrics().horizontalAdvance(text);
                check->setText(WrapToWidth(text, check->fontMetrics(),
                                           geometry.width() - std::max(0, indicator)));
            }
            return check;
        }
        case ControlKind::GroupBox: {
            auto* group = MakeChild<QGroupBox>(&dialog, text);
            // Only a frame: the controls it surrounds are its siblings, above it.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The title sits in the frame's top line, half a line below the
            // box's top, where the template's layout expects the frame.
            group->setStyleSheet(QStringLiteral(
                "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: "
                "0.5em; }"
                "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                " left: 0.5em; padding: 0 0.2em; }"));
            return group;
        }
        case ControlKind::Icon: {
            auto* label = MakeChild<QLabel>(&dialog);
            label->setPixmap(icon.pixmap(geometry.size()));
            return label;
        }
    }
    // A new control kind needs its own case above, because BuildDialog uses the returned widget at
    // once.
    return nullptr;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetricsF metrics(font);
    // The average width is taken over the alphabet, as dialog units always were.
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // If the 52 letters measure 364 pixels, the average is 7 and a unit is 1.75 pixels.
    m_horizontal = metrics.horizontalAdvance(alphabet) / alphabet.size() / 4.0;
    m_vertical = metrics.height() / 8.0;
}

// Rounds the edges, not the sizes, so that controls sharing an edge in the template still meet in
// pixels. At 1.75 pixels a unit, x 2 and width 1 give edges 3.5 and 5.25, rounded to 4 and 5; a
// neighbour at x 3 also starts at 5.
QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
    const int left = int(std::lround(x * m_horizontal));
    const int top = int(std::lround(y * m_vertical));
    const int right = int(std::lround((x + width) * m_horizontal));
    const int bottom = int(std::lround((y + height) * m_vertical));
    return QRect(left, top, right - left, bottom - top);
}

QSize DialogUnits::ToPixels(int width, int height) const {
    return ToPixels(0, 0, width, height).size();
}

std::vector<BuiltControl> BuildDialog(QWidget& dialog, const DialogTemplate& dialogTemplate,
                                      const QIcon& icon) {
    const DialogUnits units(dialog.font());
    dialog.setWindowTitle(
        QString::fromUtf8(dialogTemplate.caption.data(), qsizetype(dialogTemplate.caption.size())));
    dialog.setFixedSize(units.ToPixels(dialogTemplate.width, dialogTemplate.height));

    std::vector<BuiltControl> built;
    QWidget* previousInTabOrder = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        const QRect geometry = units.ToPixels(control.x, control.y, control.width, control.height);
        QWidget* widget = MakeControl(dialog, control, icon, geometry);
        widget->setObjectName(
            QString::fromUtf8(control.symbol.data(), qsizetype(control.symbol.size())));
        widget->setProperty("controlId", control.id);
        widget->setGeometry(geometry);
        widget->setEnabled(!(control.style & kDisabled));
        if (control.style & kTabStop) {
            widget->setFocusPolicy(Qt::StrongFocus);
            // Chains each tab stop to the one before it; the first has no predecessor.
            if (previousInTabOrder) QWidget::setTabOrder(previousInTabOrder, widget);
            previousInTabOrder = widget;
        } else if (control.kind != ControlKind::Edit) {
            // Edits are left out, so one without the tab stop style keeps Qt's own focus policy.
            widget->setFocusPolicy(Qt::NoFocus);
        }
        // Later siblings are stacked on top, so a frame listed after its controls would otherwise
        // cover them.
        if (control.kind == ControlKind::GroupBox) widget->lower();
        built.push_back({&control, widget});
    }
    return built;
}

QWidget* FindControl(const std::vector<BuiltControl>& controls, int id) {
    for (const BuiltControl& built : controls) {
        // When controls share an id, the first in template order is returned.
        if (built.control->id == id) return built.widget;
    }
    return nullptr;
}
