/*
 * Answers assistive technologies for the log box. A factory wraps an EventLogView in an interface
 * that is both Qt's widget interface and a text interface, and the shared selection code reaches
 * the same view through TextControl. No text is kept here: answers are read from the view when
 * asked for, in offsets that count a line break as one character. Points and rectangles are
 * translated between the screen and the viewport.
 */
#include "event_log_accessible.h"

#include <QAccessibleWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "accessible_text_selection.h"
#include "event_log_view.h"

namespace {

class EventLogAccessible : public QAccessibleWidget, public AccessibleTextSelection<EventLogView> {
  public:
    // The role is that of an edit, which has text to read; state() then marks it as read-only.
    explicit EventLogAccessible(EventLogView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

    // The result travels as a void pointer, so it has to be cast to the text interface first: with
    // several base classes that part can lie at another address than the object.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // The value is the whole log; the name, description and other kinds stay with the widget's own
    // interface.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return View().PlainText();
        return QAccessibleWidget::text(kind);
    }

    // The viewport is where the text is drawn, not an object of its own: as a
    // child it was an unnamed filler that said it had the focus too, as a
    // viewport takes its focus from the box. The scroll bars stay.
    int childCount() const override { return int(Children().size()); }
    // The index counts the children left after the viewport is taken out, as childCount and
    // indexOfChild do. Out of range gives null.
    QAccessibleInterface* child(int index) const override {
        const std::vector<QAccessibleInterface*> children = Children();
        return index >= 0 && index < int(children.size()) ? children[std::size_t(index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QAccessibleInterface*> children = Children();
        const auto found = std::find(children.begin(), children.end(), child);
        return found == children.end() ? -1 : int(found - children.begin());
    }

    // The end is exclusive. Offsets in the wrong order give an empty text, and an end past the
    // text is cut off there.
    QString text(int startOffset, int endOffset) const override {
        if (startOffset < 0 || endOffset < startOffset) return {};
        return View().PlainText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return View().CharacterCount(); }

    QRect characterRect(int offset) const override {
        const QRect rect = View().CharacterRect(offset);
        // A null rectangle must stay null; translated to the screen it would look like a real
        // place.
        if (rect.isNull()) return {};
        return QRect(View().viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return View().OffsetAt(View().viewport()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int) override { View().ScrollToOffset(startIndex); }

  private:
    // Holds because the factory makes this interface for an EventLogView only.
    EventLogView& View() const { return *static_cast<EventLogView*>(widget()); }
    EventLogView& TextControl() const override { return View(); }

    // The widget's children as Qt's own interface finds them, but the viewport.
    std::vector<QAccessibleInterface*> Children() const {
        std::vector<QAccessibleInterface*> children;
        // The base class is named on purpose: this class's own childCount and child call Children
        // and would recurse without end.
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            if (child != nullptr && child->object() != View().viewport()) children.push_back(child);
        }
        return children;
    }
};

// The class name is ignored and the object's real type decides. Null leaves the object to Qt's
// other factories.
QAccessibleInterface* MakeEventLogAccessible(const QString&, QObject* object) {
    auto* view = qobject_cast<EventLogView*>(object);
    if (!view) return nullptr;
    // Qt's accessibility cache owns and deletes the interfaces it is given.
    return std::make_unique<EventLogAccessible>(view).release();
}

}  // namespace

void InstallEventLogAccessibility() {
    // The static's initializer runs once, so the call in each view's constructor adds no second
    // factory.
    static const bool installed = (QAccessible::installFactory(&MakeEventLogAccessible), true);
    (void)installed;
}
