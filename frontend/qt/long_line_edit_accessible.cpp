/*
 * Presents a LongLineEdit to assistive technologies as an editable text. Once the factory is
 * installed, Qt calls it for an object that needs an interface, and it answers for LongLineEdits
 * alone. The interface keeps no copy of the text: reads go to the widget, with offsets in UTF-16
 * units, and edits go through its ReplaceRange, so the user can undo them.
 */
#include "long_line_edit_accessible.h"

#include <QAccessibleWidget>
#include <memory>

#include "accessible_text_selection.h"
#include "long_line_edit.h"

namespace {

class LongLineEditAccessible : public QAccessibleWidget,
                               public AccessibleTextSelection<LongLineEdit>,
                               public QAccessibleEditableTextInterface {
  public:
    explicit LongLineEditAccessible(LongLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    // With several bases, each interface may sit at its own address in the object. The caller
    // casts the void* straight back to the type it asked for, so each branch must convert to
    // exactly that base first.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = Edit().IsReadOnly();
        state.editable = !Edit().IsReadOnly();
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return Edit().text();
        return QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind != QAccessible::Value) {
            QAccessibleWidget::setText(kind, text);
            return;
        }
        Edit().ReplaceRange(0, Edit().Utf16Length(), text);
    }

    QString text(int startOffset, int endOffset) const override {
        return Edit().Utf16Text(startOffset, endOffset);
    }
    int characterCount() const override { return Edit().Utf16Length(); }

    QRect characterRect(int offset) const override {
        const QRect rect = Edit().CharacterRect(offset);
        // Mapping a null rectangle would turn "not laid out" into a plausible spot on the screen,
        // so it is returned empty.
        if (rect.isNull()) return {};
        return QRect(Edit().mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Edit().OffsetAt(Edit().mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int) override { Edit().ScrollToOffset(startIndex); }
    void deleteText(int startOffset, int endOffset) override {
        Edit().ReplaceRange(startOffset, endOffset, {});
    }
    // An empty range makes the replacement an insertion: "ab" at 5 replaces 5 to 5.
    void insertText(int offset, const QString& text) override {
        Edit().ReplaceRange(offset, offset, text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        Edit().ReplaceRange(startOffset, endOffset, text);
    }

  private:
    // The cast holds because the constructor takes nothing but a LongLineEdit.
    LongLineEdit& Edit() const { return *static_cast<LongLineEdit*>(widget()); }
    LongLineEdit& TextControl() const override { return Edit(); }
};

QAccessibleInterface* MakeLongLineEditAccessible(const QString&, QObject* object) {
    auto* edit = qobject_cast<LongLineEdit*>(object);
    // Null leaves the object to Qt's other factories.
    if (!edit) return nullptr;
    // Qt's accessibility cache owns and deletes the interfaces it is given.
    return std::make_unique<LongLineEditAccessible>(edit).release();
}

}  // namespace

void InstallLongLineEditAccessibility() {
    // The static's initialiser runs once, however often this is called; the comma supplies a
    // value, as installFactory returns none.
    static const bool installed = (QAccessible::installFactory(&MakeLongLineEditAccessible), true);
    (void)installed;
}
