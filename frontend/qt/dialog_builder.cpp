#include "dialog_builder.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "dialog_fit.h"
#include "event_log_view.h"
#include "icon_resource.h"
#include "long_line_edit.h"
#include "qt_ownership.h"
#include "res/dialog_layout.h"
#include "res/messages.h"
#include "res/resource.h"
#include "titled_group_box.h"

namespace {

using namespace control_style;

// Breaks a check box's text into lines that fit its width, since a check box
// cannot wrap by itself.
QString WrapToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ')) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    lines << line;
    return lines.join('\n');
}

// Qt's edits always follow their caret, a single-line one sideways and a
// multi-line one downwards; an edit that does not has no widget here.
void RequireAutomaticScrolling(const ControlTemplate& control, unsigned scrolling) {
    if (!(control.style & scrolling)) {
        throw std::logic_error(
            "dialog template: an edit without automatic scrolling along its "
            "lines cannot be built with Qt's edits");
    }
}

// What a box of many lines takes from its style, read-only or not.
void ApplyBoxStyle(QAbstractScrollArea& box, unsigned style) {
    box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar comes once the text overflows: an empty box's bar would be drawn,
    // gradient and all, on the style's painting threads at every start.
    box.setVerticalScrollBarPolicy((style & kVerticalScrollBar) ? Qt::ScrollBarAsNeeded
                                                                : Qt::ScrollBarAlwaysOff);
    if (!(style & kBorder)) box.setFrameShape(QFrame::NoFrame);
}

QWidget* MakeEdit(QWidget& dialog, const ControlTemplate& control, const QString& text) {
    const unsigned style = control.style;
    if (!(style & kMultiline)) {
        RequireAutomaticScrolling(control, kAutoHorizontalScroll);
        // The light edit, which a line of megabytes needs; nothing the user
        // pastes or the profile holds is cut short.
        auto* edit = MakeChild<LongLineEdit>(&dialog);
        edit->setText(text);
        edit->SetReadOnly(style & kReadOnly);
        edit->SetFrame(style & kBorder);
        return edit;
    }
    RequireAutomaticScrolling(control, kAutoVerticalScroll);
    // Lines wrap at the box's width unless the box scrolls sideways instead.
    const bool wraps = !(style & kAutoHorizontalScroll);
    if (style & kReadOnly) {
        // The light box, which a log of thousands of lines needs.
        auto* box = MakeChild<EventLogView>(&dialog);
        box->Append(text);
        box->SetWrapsLines(wraps);
        ApplyBoxStyle(*box, style);
        return box;
    }
    auto* edit = MakeChild<QPlainTextEdit>(&dialog, text);
    edit->setTabChangesFocus(true);
    edit->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    ApplyBoxStyle(*edit, style);
    return edit;
}

QLabel* MakeLabel(QWidget& dialog, const ControlTemplate& control) {
    auto* label = MakeChild<QLabel>(&dialog);
    if (control.style & kBorder) label->setFrameShape(QFrame::Box);
    return label;
}

QWidget* MakeControl(QWidget& dialog, const ControlTemplate& control, const QString& text,
                     const QRect& geometry) {
    switch (control.kind) {
        case ControlKind::Edit:
            return MakeEdit(dialog, control, text);
        case ControlKind::Static: {
            QLabel* label = MakeLabel(dialog, control);
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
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
                const int indicator =
                    check->sizeHint().width() - check->fontMetrics().horizontalAdvance(text);
                check->setText(WrapToWidth(text, check->fontMetrics(),
                                           geometry.width() - std::max(0, indicator)));
            }
            return check;
        }
        case ControlKind::GroupBox: {
            return MakeChild<TitledGroupBox>(&dialog, text);
        }
        case ControlKind::Icon: {
            QLabel* label = MakeLabel(dialog, control);
            label->setPixmap(LoadIconResource(control.iconId).pixmap(geometry.size()));
            return label;
        }
    }
    return nullptr;
}

// A static text's mnemonic moves the focus to the next control in tab order.
// Qt's label shows "&" as it is until it has such a buddy, so a text shown
// without mnemonics simply gets none.
void LinkMnemonics(const std::vector<BuiltControl>& built) {
    for (auto label = built.begin(); label != built.end(); ++label) {
        const ControlTemplate& control = *label->control;
        if (control.kind != ControlKind::Static || (control.style & kNoPrefix) ||
            control.text.find('&') == std::string_view::npos) {
            continue;
        }
        const auto next = std::find_if(label + 1, built.end(), [](const BuiltControl& other) {
            return (other.control->style & kTabStop) != 0;
        });
        if (next != built.end()) static_cast<QLabel*>(label->widget)->setBuddy(next->widget);
    }
}

// A control's text as it reads without mnemonics: "&&" is a plain "&", any
// other "&" only marks the next letter.
QString WithoutMnemonics(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}

// The static text that labels an edit: the one just above it, starting where
// it starts, or the one just before it on its line; null when there is none.
const BuiltControl* LabelOf(const std::vector<BuiltControl>& built, const ControlTemplate& edit) {
    // Dialog units between a label and its edit at most: a line's spacing
    // above it, two characters' before it.
    constexpr int kAbove = 4;
    constexpr int kBefore = 8;
    const BuiltControl* nearest = nullptr;
    int nearestGap = std::numeric_limits<int>::max();
    for (const BuiltControl& candidate : built) {
        const ControlTemplate& label = *candidate.control;
        if (label.kind != ControlKind::Static || label.text.empty()) continue;
        const int above = edit.y - (label.y + label.height);
        const int before = edit.x - (label.x + label.width);
        const bool sameLine = label.y < edit.y + edit.height && edit.y < label.y + label.height;
        int gap = nearestGap;
        if (std::abs(label.x - edit.x) <= 1 && above >= 0 && above <= kAbove) {
            gap = above;
        } else if (sameLine && before >= 0 && before <= kBefore) {
            gap = before;
        }
        if (gap < nearestGap) {
            nearest = &candidate;
            nearestGap = gap;
        }
    }
    return nearest;
}

// Assistive technologies read each control by the words the user sees: an
// edit by the static text that labels it, without its colon; every other
// control by its own text, without mnemonics and without the line breaks of a
// wrapped check box.
void NameForAssistiveTechnologies(const std::vector<BuiltControl>& built, int dialogId) {
    const auto readText = [dialogId](const ControlTemplate& control) {
        const QString text =
            QString::fromStdString(ControlText(dialogId, control.id, control.text));
        const bool literal = control.kind == ControlKind::Static && (control.style & kNoPrefix);
        return (literal ? text : WithoutMnemonics(text)).trimmed();
    };
    for (const BuiltControl& each : built) {
        const ControlTemplate& control = *each.control;
        QString name;
        if (control.kind == ControlKind::Edit) {
            if (const BuiltControl* label = LabelOf(built, control)) {
                name = readText(*label->control);
                if (name.endsWith(':')) name.chop(1);
                // The buddy gives the label-for and labelled-by relations. A
                // literal "&" would turn into a mnemonic with it.
                const bool literalAmpersand =
                    (label->control->style & kNoPrefix) &&
                    label->control->text.find('&') != std::string_view::npos;
                if (!literalAmpersand) static_cast<QLabel*>(label->widget)->setBuddy(each.widget);
            }
        } else if (control.kind != ControlKind::Icon) {
            name = readText(control);
        }
        if (!name.isEmpty()) each.widget->setAccessibleName(name);
    }
}

// Assistive technologies take a control's parent for its container: the
// controls inside a group box's frame become its children, in the same place
// on the screen and the same tab order.
void NestInGroupBoxes(const std::vector<BuiltControl>& built) {
    bool nested = false;
    for (const BuiltControl& group : built) {
        if (group.control->kind != ControlKind::GroupBox) continue;
        for (const BuiltControl& inner : built) {
            if (&inner == &group || !ControlContains(*group.control, *inner.control)) continue;
            const QPoint at = inner.widget->pos() - group.widget->pos();
            inner.widget->setParent(group.widget);
            inner.widget->move(at);
            nested = true;
        }
    }
    if (!nested) return;
    QWidget* previous = nullptr;
    for (const BuiltControl& each : built) {
        if (!(each.control->style & kTabStop)) continue;
        if (previous) QWidget::setTabOrder(previous, each.widget);
        previous = each.widget;
    }
}

// The logical shell face stands for the desktop's dialog font, taken as the
// desktop sets it, size included: the template's size is the other platform's
// size for that font. Any other face is taken as named, at the template's size.
void ApplyFont(QWidget& dialog, const DialogFont& font) {
    if (font.face == kShellDialogFace) return;
    dialog.setFont(
        QFont(QString::fromUtf8(font.face.data(), qsizetype(font.face.size())), font.pointSize));
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetricsF metrics(font);
    // The average width is taken over the alphabet, as dialog units always were.
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_horizontal = metrics.horizontalAdvance(alphabet) / alphabet.size() / 4.0;
    m_vertical = metrics.height() / 8.0;
}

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

Qt::WindowFlags WindowFlagsFor(unsigned dialogStyle) {
    using namespace dialog_style;
    // A window with a taskbar entry of its own is a normal top-level window;
    // any other stays with its owner, as a dialog.
    Qt::WindowFlags flags = (dialogStyle & kAppWindow) ? Qt::Window : Qt::Dialog;
    // Only the title bar buttons the style names; never a maximize button. As
    // on the other platform, the system menu needs the caption and the
    // minimize box needs the system menu.
    flags |= Qt::CustomizeWindowHint;
    if (dialogStyle & kCaption) {
        flags |= Qt::WindowTitleHint;
        if (dialogStyle & kSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (dialogStyle & kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
        }
    }
    // The thin frame of a dialog that is not resized.
    if (dialogStyle & kModalFrame) flags |= Qt::MSWindowsFixedSizeDialogHint;
    return flags;
}

std::vector<BuiltControl> BuildDialog(QWidget& dialog, const DialogTemplate& dialogTemplate) {
    dialog.setWindowFlags(WindowFlagsFor(dialogTemplate.style));
    ApplyFont(dialog, dialogTemplate.font);
    const DialogUnits units(dialog.font());
    const QString caption =
        QString::fromUtf8(dialogTemplate.caption.data(), qsizetype(dialogTemplate.caption.size()));
    dialog.setWindowTitle(caption);
    // A minimized window is named by its icon text, by the desktop and by
    // assistive technologies alike: it keeps the same name.
    dialog.setWindowIconText(caption);
    dialog.setFixedSize(units.ToPixels(dialogTemplate.width, dialogTemplate.height));

    std::vector<BuiltControl> built;
    QWidget* previousInTabOrder = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        const QRect geometry = units.ToPixels(control.x, control.y, control.width, control.height);
        const QString text =
            QString::fromStdString(ControlText(dialogTemplate.id, control.id, control.text));
        QWidget* widget = MakeControl(dialog, control, text, geometry);
        const std::string_view symbol = ControlSymbolName(control.id);
        widget->setObjectName(QString::fromUtf8(symbol.data(), qsizetype(symbol.size())));
        widget->setProperty("controlId", control.id);
        widget->setGeometry(geometry);
        widget->setEnabled(!(control.style & kDisabled));
        if (control.style & kTabStop) {
            widget->setFocusPolicy(Qt::StrongFocus);
            if (previousInTabOrder) QWidget::setTabOrder(previousInTabOrder, widget);
            previousInTabOrder = widget;
        } else if (control.kind != ControlKind::Edit) {
            widget->setFocusPolicy(Qt::NoFocus);
        }
        if (control.kind == ControlKind::GroupBox) widget->lower();
        built.push_back({&control, widget});
    }
    LinkMnemonics(built);
    NameForAssistiveTechnologies(built, dialogTemplate.id);
    WidenStaticTexts(built, dialogTemplate, units);
    if (const QScreen* screen = dialog.screen()) {
        // The window manager's frame is not known before the window is shown;
        // a title bar of the style's stands for it.
        FitToHeight(dialog, built, screen->availableGeometry(),
                    dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    }
    NestInGroupBoxes(built);
    return built;
}

QWidget* FindControl(const std::vector<BuiltControl>& controls, int id) {
    for (const BuiltControl& built : controls) {
        if (built.control->id == id) return built.widget;
    }
    return nullptr;
}
