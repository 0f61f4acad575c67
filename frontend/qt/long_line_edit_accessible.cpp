#include "long_line_edit_accessible.h"

#include <QAccessibleWidget>
#include <memory>

#include "long_line_edit.h"

namespace {

class LongLineEditAccessible : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
  public:
    explicit LongLineEditAccessible(LongLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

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

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const auto [start, end] = Edit().SelectionOffsets();
        const bool exists = selectionIndex == 0 && start != end;
        *startOffset = exists ? start : 0;
        *endOffset = exists ? end : 0;
    }
    int selectionCount() const override {
        const auto [start, end] = Edit().SelectionOffsets();
        return start != end ? 1 : 0;
    }
    // The field holds one selection: a new one takes the place of the old.
    void addSelection(int startOffset, int endOffset) override {
        Edit().Select(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) Edit().Select(Edit().CursorOffset(), Edit().CursorOffset());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) Edit().Select(startOffset, endOffset);
    }

    int cursorPosition() const override { return Edit().CursorOffset(); }
    void setCursorPosition(int position) override { Edit().Select(position, position); }

    QString text(int startOffset, int endOffset) const override {
        return Edit().Utf16Text(startOffset, endOffset);
    }
    int characterCount() const override { return Edit().Utf16Length(); }

    QRect characterRect(int offset) const override {
        const QRect rect = Edit().CharacterRect(offset);
        if (rect.isNull()) return {};
        return QRect(Edit().mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Edit().OffsetAt(Edit().mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int) override { Edit().ScrollToOffset(startIndex); }
    // One run of plain text: no attributes anywhere.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const int count = characterCount();
        *startOffset = offset < 0 || offset > count ? -1 : 0;
        *endOffset = *startOffset < 0 ? -1 : count;
        return {};
    }

    void deleteText(int startOffset, int endOffset) override {
        Edit().ReplaceRange(startOffset, endOffset, {});
    }
    void insertText(int offset, const QString& text) override {
        Edit().ReplaceRange(offset, offset, text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        Edit().ReplaceRange(startOffset, endOffset, text);
    }

  private:
    LongLineEdit& Edit() const { return *static_cast<LongLineEdit*>(widget()); }
};

QAccessibleInterface* MakeLongLineEditAccessible(const QString&, QObject* object) {
    auto* edit = qobject_cast<LongLineEdit*>(object);
    if (!edit) return nullptr;
    // Qt's accessibility cache owns and deletes the interfaces it is given.
    return std::make_unique<LongLineEditAccessible>(edit).release();
}

}  // namespace

void InstallLongLineEditAccessibility() {
    static const bool installed = (QAccessible::installFactory(&MakeLongLineEditAccessible), true);
    (void)installed;
}
