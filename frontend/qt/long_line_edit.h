// A one-line edit on Qt that keeps its text once, as UTF-8, and lays out only
// the stretch around the cursor: a line of megabytes costs about its bytes and
// a few kilobytes of layout, where a line edit lays out all of it (some forty
// bytes a byte, and its time). The user edits it with the usual keys, mouse
// and menu; assistive technologies read and edit it as an editable text.
#pragma once

#include <QBasicTimer>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QStyleOptionFrame;

class LongLineEdit : public QWidget {
    Q_OBJECT

  public:
    explicit LongLineEdit(QWidget* parent = nullptr);

    // The text as UTF-8; given bytes that are not UTF-8 are kept as U+FFFD,
    // each where it stands.
    const std::string& Utf8() const { return m_text; }
    void SetUtf8(std::string_view text);
    // The same as a QString, as a line edit gives it.
    QString text() const { return QString::fromStdString(m_text); }
    void setText(const QString& text) { SetUtf8(text.toStdString()); }

    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void SetFrame(bool frame);
    bool HasFrame() const { return m_frame; }

    // Offsets in UTF-16 units of the whole text, as input methods and
    // assistive technologies count.
    int Utf16Length() const;
    int Utf16Offset(std::size_t byte) const;
    std::size_t ByteOffset(int utf16) const;
    QString Utf16Text(int start, int end) const;
    int CaretOffset() const { return Utf16Offset(m_cursor); }
    // The selection's start and end; equal when nothing is selected.
    std::pair<int, int> SelectionOffsets() const;
    void Select(int anchorOffset, int cursorOffset);
    void SelectAll();
    QString SelectedText() const;
    // Replaces `start` to `end` with `text`, as the user would, undo and all.
    void ReplaceRange(int start, int end, const QString& text);
    // Widget coordinates; empty where the character is not laid out.
    QRect CharacterRect(int offset) const;
    int OffsetAt(QPoint point) const;
    void ScrollToOffset(int offset);

    void Undo();
    void Redo();
    void Cut();
    void Copy() const;
    void Paste();
    void DeleteSelection();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    struct Edit {
        std::size_t at;
        std::string removed;
        std::string inserted;
    };

    void InitStyleOption(QStyleOptionFrame& option) const;
    QRect TextRect() const;
    QPoint LayoutOrigin() const;

    // The layout holds the text from m_windowStart to m_windowEnd.
    void LayOut(std::size_t around);
    void KeepInWindow(std::size_t byte);
    int WindowPos(std::size_t byte) const;
    std::size_t WindowByte(int pos) const;
    qreal CursorX() const;
    void UpdateScroll();

    // The byte offset the layout's step from `byte` lands on.
    std::size_t NextPosition(std::size_t byte, QTextLayout::CursorMode mode) const;
    std::size_t PreviousPosition(std::size_t byte, QTextLayout::CursorMode mode) const;
    std::size_t PositionAt(QPoint point);
    void MoveCursor(std::size_t byte, bool keepAnchor);
    void Replace(std::size_t from, std::size_t to, std::string_view inserted, bool merge = false);
    void Apply(const Edit& edit, bool undoing);
    void InsertTyped(const QString& text);
    void RemoveBackwards();
    void CopyToSelectionClipboard() const;
    void RestartBlinking();
    void NotifyCursorMoved();
    bool HandleKey(QKeyEvent* event);

    std::string m_text;
    std::size_t m_cursor = 0;
    std::size_t m_anchor = 0;
    std::size_t m_windowStart = 0;
    std::size_t m_windowEnd = 0;
    QTextLayout m_layout;
    qreal m_scroll = 0;
    bool m_readOnly = false;
    bool m_frame = true;
    bool m_cursorShown = false;
    bool m_selecting = false;
    QBasicTimer m_blink;
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
    bool m_lastEditTyped = false;
};
