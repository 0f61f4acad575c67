// What assistive technologies read and set of a text control with one
// selection: the selection, the caret, and the attributes of its text (none:
// it is one run of plain text). `Control` gives SelectionOffsets() (start and
// end), Select(start, end) and CaretOffset(), in UTF-16 offsets.
#pragma once

#include <QAccessibleInterface>

template <class Control>
class AccessibleTextSelection : public QAccessibleTextInterface {
  public:
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const auto [start, end] = TextControl().SelectionOffsets();
        const bool exists = selectionIndex == 0 && start != end;
        *startOffset = exists ? start : 0;
        *endOffset = exists ? end : 0;
    }
    int selectionCount() const override {
        const auto [start, end] = TextControl().SelectionOffsets();
        return start != end ? 1 : 0;
    }
    // A new selection takes the place of the old.
    void addSelection(int startOffset, int endOffset) override {
        TextControl().Select(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        const int caret = TextControl().CaretOffset();
        if (selectionIndex == 0) TextControl().Select(caret, caret);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) TextControl().Select(startOffset, endOffset);
    }

    int cursorPosition() const override { return TextControl().CaretOffset(); }
    void setCursorPosition(int position) override { TextControl().Select(position, position); }

    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const int count = characterCount();
        *startOffset = offset < 0 || offset > count ? -1 : 0;
        *endOffset = *startOffset < 0 ? -1 : count;
        return {};
    }

  protected:
    virtual Control& TextControl() const = 0;
};
