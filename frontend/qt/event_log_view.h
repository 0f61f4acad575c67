// The event log box on Qt. A read-only text the user selects and copies, and
// assistive technologies read, kept as plain lines and laid out only while in
// view: a full box costs about its text, where a text document kept a record
// and a layout of every line.
#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QString>
#include <deque>
#include <optional>
#include <utility>

class QTextLayout;

class EventLogView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit EventLogView(QWidget* parent = nullptr);

    // Lines wrap at the box's width, or run on past its edge.
    void SetWrapsLines(bool wraps);

    // Adds `text` at the end: each LF ends a line; the last line stays open and
    // the next text continues it. The newest text stays in view unless the
    // user has scrolled up, and then the text in view stays put.
    void Append(const QString& text);
    // Drops the `count` oldest lines below `notice`, which becomes the box's
    // first line if it is not yet; the open last line always stays.
    void DropOldest(int count, const QString& notice);

    int LineCount() const { return int(m_lines.size()); }
    QString Line(int index) const;
    // The lines joined by LF, as the box's text.
    QString PlainText() const;

    // Offsets are those of PlainText().
    int CharacterCount() const;
    int CaretOffset() const;
    // The selection's start and end; equal when nothing is selected.
    std::pair<int, int> SelectionOffsets() const;
    void Select(int anchorOffset, int caretOffset);
    QString SelectedText() const;
    void SelectAll();
    void CopySelection() const;
    // Viewport coordinates.
    QRect CharacterRect(int offset) const;
    int OffsetAt(QPoint point) const;
    void ScrollToOffset(int offset);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    struct Position {
        int line = 0;
        int offset = 0;
        auto operator<=>(const Position&) const = default;
    };
    // UTF-8 takes half the room of the box's UTF-16 for a log's text.
    struct ShownLine {
        QByteArray utf8;
        int length = 0;  // in UTF-16 units, which offsets count
        int rows = 1;    // at the box's current width
    };
    int LengthOf(int line) const { return m_lines[std::size_t(line)].length; }
    // A row of the whole text: its line and the row within that line.
    struct RowPlace {
        int line = 0;
        int row = 0;
    };

    void LayOut(QTextLayout& layout, const QString& text) const;
    int RowsOf(const QString& text) const;
    int TextWidth() const;
    int VisibleRows() const;
    void WrapAgain();
    // `keepToTheEnd`: the view shows the last row once the range is set.
    void UpdateScrollRange(bool keepToTheEnd);
    bool ShowsTheEnd() const;
    RowPlace PlaceOfRow(int row) const;
    int FirstRowOf(int line) const;
    int RowOf(Position position) const;
    Position PositionAt(QPoint point) const;
    // The offset nearest to `x` in the row at `place`.
    int OffsetInRow(RowPlace place, qreal x) const;
    Position PositionOf(int offset) const;
    int OffsetOf(Position position) const;
    Position EndPosition() const;
    // Where a key moves the caret to, if it is one that moves it.
    bool MovedByKey(const QKeyEvent& event, Position& moved) const;
    Position ByRows(Position from, int rows) const;
    void MoveCaret(Position to, bool keepAnchor);
    void EnsureVisible(Position position);
    void ReportCaret();

    std::deque<ShownLine> m_lines{1};
    bool m_bHasNotice = false;
    bool m_bWrapsLines = true;
    int m_nTotalRows = 1;
    int m_nRowHeight = 1;
    bool m_bShowsTheEnd = true;
    bool m_bUpdatingRange = false;
    Position m_anchor;
    Position m_caret;
    bool m_bSelecting = false;
    std::optional<ulong> m_tripleClickTime;  // of the last double-click
    QPoint m_tripleClickPoint;
};
