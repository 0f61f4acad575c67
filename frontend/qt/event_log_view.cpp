/*
 * A read-only text box that keeps the log as a list of UTF-8 lines and lays a line out only when
 * it needs its rows or places. The scroll bar counts wrapped rows, so the row count of each line
 * and their total must match the current width, font and wrapping; appending, dropping and
 * wrapping again keep them so and then set the bar's range. Places are an offset in the whole
 * text, a line with an offset in it, or a line with a row in it. Mouse, keys and selection calls
 * all end in MoveCaret, which scrolls, repaints and reports. The last line is the open one that
 * new text continues, so the list must never be empty.
 */
#include "event_log_view.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "event_log_accessible.h"
#include "res/qt/texts.h"

namespace {

// Room around the text, as a text edit leaves it.
constexpr int kMargin = 4;

// Every row as high as the font's line, whatever a row's characters need.
int RowHeightFor(const QFont& font) {
    // Rounded up so that rows do not overlap, and at least 1 because row heights are divided by.
    return std::max(1, int(std::ceil(QFontMetricsF(font).height())));
}

}  // namespace

EventLogView::EventLogView(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallEventLogAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    m_nRowHeight = RowHeightFor(font());
    // Remembers after each scroll whether the end is in view. Changes made while the range is
    // being set are left out, as the value may be moved by the new limits and not by the user.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_bUpdatingRange) m_bShowsTheEnd = ShowsTheEnd();
    });
}

void EventLogView::SetWrapsLines(bool wraps) {
    if (wraps == m_bWrapsLines) return;
    m_bWrapsLines = wraps;
    WrapAgain();
}

// The text continues the open last line, and a newline closes that line and opens another. After
// "x", appending "a\nb" leaves "xa" and the open line "b"; a text that ends in a newline leaves an
// empty open line.
void EventLogView::Append(const QString& text) {
    if (text.isEmpty()) return;
    // Asked before the range grows, since afterwards the old end no longer counts as the end.
    const bool followingTheEnd = ShowsTheEnd();
    // The insertion point is the length before the change. Counting walks all lines, so it is done
    // only when someone listens.
    const int at = QAccessible::isActive() ? CharacterCount() : 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        ShownLine& last = m_lines.back();
        const QStringView piece = QStringView(text).mid(start, end < 0 ? -1 : end - start);
        // The line's old rows come off before its new ones go on, because the piece can make it
        // wrap again: a line that grows from 2 rows to 3 adds 1 to the total.
        m_nTotalRows -= last.rows;
        last.utf8 += piece.toUtf8();
        // The conversion leaves room for three bytes a unit.
        last.utf8.squeeze();
        // Lengths are in UTF-16 units, as Qt counts offsets, not in stored bytes: "é" adds 1 here
        // and 2 bytes above.
        last.length += int(piece.size());
        last.rows = RowsOf(QString::fromUtf8(last.utf8));
        m_nTotalRows += last.rows;
        if (end < 0) break;
        m_lines.push_back({});
        // The empty line counts for one row at once, as RowsOf has it, since the next pass first
        // takes the line's rows off the total.
        ++m_nTotalRows;
        start = end + 1;
    }
    UpdateScrollRange(followingTheEnd);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent inserted(this, at, text);
        QAccessible::updateAccessibility(&inserted);
    }
}

void EventLogView::DropOldest(int count, const QString& notice) {
    const bool followingTheEnd = ShowsTheEnd();
    // Kept as a line and a row in it, because a plain row number would mean other text once rows
    // above it are gone.
    RowPlace top = PlaceOfRow(verticalScrollBar()->value());
    if (!m_bHasNotice) {
        m_lines.push_front({notice.toUtf8(), int(notice.size()), RowsOf(notice)});
        m_lines.front().utf8.squeeze();
        m_nTotalRows += m_lines.front().rows;
        m_bHasNotice = true;
        // The notice pushes all text down by one line, so the places held move with it.
        ++top.line;
        ++m_anchor.line;
        ++m_caret.line;
        if (QAccessible::isActive()) {
            QAccessibleTextInsertEvent inserted(this, 0, notice + QLatin1Char('\n'));
            QAccessible::updateAccessibility(&inserted);
        }
    }
    // Below the notice, and never the open last line.
    count = std::clamp(count, 0, LineCount() - 2);
    const int firstKept = 1 + count;
    const int from = OffsetOf({1, 0});
    QString removed;
    // Must be read before the lines are erased, and is built only for a listener, as it copies the
    // whole log.
    if (QAccessible::isActive()) removed = PlainText().mid(from, OffsetOf({firstKept, 0}) - from);
    for (int line = 1; line < firstKept; ++line) m_nTotalRows -= m_lines[std::size_t(line)].rows;
    m_lines.erase(m_lines.begin() + 1, m_lines.begin() + firstKept);

    // The text the user was reading stays, or the oldest line left if it went.
    const auto shifted = [count, firstKept](int line) {
        if (line >= firstKept) return line - count;
        return line >= 1 ? 1 : line;
    };
    // An end of the selection in a dropped line goes to the start of the oldest line left;
    // elsewhere it keeps its offset within the line. A selection that lay wholly in dropped lines
    // is empty afterwards.
    for (Position* position : {&m_anchor, &m_caret}) {
        if (position->line >= 1 && position->line < firstKept)
            *position = {1, 0};
        else
            position->line = shifted(position->line);
    }
    if (top.line >= 1 && top.line < firstKept) top.row = 0;
    top.line = shifted(top.line);
    UpdateScrollRange(followingTheEnd);
    // The row is counted anew over the lines that are left, so this has to follow the erasing.
    if (!followingTheEnd) verticalScrollBar()->setValue(FirstRowOf(top.line) + top.row);
    viewport()->update();
    if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent gone(this, from, removed);
        QAccessible::updateAccessibility(&gone);
    }
}

QString EventLogView::Line(int index) const {
    return QString::fromUtf8(m_lines[std::size_t(index)].utf8);
}

// Newlines stand between lines only, so the open line has none after it. The bytes are joined
// first and converted once; the reserved size counts characters, so text beyond ASCII can still
// make the buffer grow.
QString EventLogView::PlainText() const {
    QByteArray text;
    text.reserve(qsizetype(CharacterCount()));
    for (const ShownLine& line : m_lines) {
        if (&line != &m_lines.front()) text += '\n';
        text += line.utf8;
    }
    return QString::fromUtf8(text);
}

int EventLogView::CharacterCount() const { return OffsetOf(EndPosition()); }

int EventLogView::CaretOffset() const { return OffsetOf(m_caret); }

// The caret may stand before the anchor, so the two are put in order here.
std::pair<int, int> EventLogView::SelectionOffsets() const {
    return {OffsetOf(std::min(m_anchor, m_caret)), OffsetOf(std::max(m_anchor, m_caret))};
}

// The anchor is set first and MoveCaret told to keep it. Offsets outside the text end up at its
// start or end.
void EventLogView::Select(int anchorOffset, int caretOffset) {
    m_anchor = PositionOf(anchorOffset);
    MoveCaret(PositionOf(caretOffset), true);
}

QString EventLogView::SelectedText() const {
    const auto [start, end] = SelectionOffsets();
    if (start == end) return {};
    return PlainText().mid(start, end - start);
}

void EventLogView::SelectAll() {
    m_anchor = {};
    MoveCaret(EndPosition(), true);
}

void EventLogView::CopySelection() const {
    const QString selected = SelectedText();
    // Copying with nothing selected leaves the clipboard as it was.
    if (!selected.isEmpty()) QGuiApplication::clipboard()->setText(selected);
}

// The result is in viewport coordinates and may lie outside the visible part. With the bar at 10
// and rows 16 high, a character in row 12 has its top at 4 + 2 * 16 = 36. At a line's end there is
// no character to measure, so the width is 1.
QRect EventLogView::CharacterRect(int offset) const {
    const Position position = PositionOf(offset);
    QTextLayout layout;
    LayOut(layout, Line(position.line));
    const QTextLine row = layout.lineForTextPosition(position.offset);
    if (!row.isValid()) return {};
    const int left = int(row.cursorToX(position.offset));
    const int right = position.offset < LengthOf(position.line)
                          ? int(row.cursorToX(position.offset + 1))
                          : left + 1;
    const int top =
        kMargin + (FirstRowOf(position.line) + row.lineNumber() - verticalScrollBar()->value()) *
                      m_nRowHeight;
    return QRect(kMargin + left, top, std::max(1, right - left), m_nRowHeight);
}

int EventLogView::OffsetAt(QPoint point) const { return OffsetOf(PositionAt(point)); }

void EventLogView::ScrollToOffset(int offset) { EnsureVisible(PositionOf(offset)); }

void EventLogView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const auto [selectionStart, selectionEnd] =
        std::pair(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret));
    RowPlace place = PlaceOfRow(verticalScrollBar()->value());
    // The first line may begin above the view. If its third row is the top one and rows are 16
    // high, it is drawn from 4 - 32 = -28, which puts that row at the margin.
    int top = kMargin - place.row * m_nRowHeight;
    // Only lines that reach into the viewport are laid out, however long the log is.
    for (int line = place.line; line < LineCount() && top < viewport()->height(); ++line) {
        const QString text = Line(line);
        QTextLayout layout;
        LayOut(layout, text);
        QList<QTextLayout::FormatRange> selections;
        if (selectionStart < selectionEnd && selectionStart.line <= line &&
            line <= selectionEnd.line) {
            // The first and last selected lines are marked in part, and the lines between them
            // from 0 to their full length.
            const int from = line == selectionStart.line ? selectionStart.offset : 0;
            const int to = line == selectionEnd.line ? selectionEnd.offset : int(text.size());
            QTextLayout::FormatRange range;
            range.start = from;
            range.length = to - from;
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selections.append(range);
        }
        const QPointF origin(kMargin, top);
        layout.draw(&painter, origin, selections, event->rect());
        if (line == m_caret.line && hasFocus()) layout.drawCursor(&painter, origin, m_caret.offset);
        top += m_lines[std::size_t(line)].rows * m_nRowHeight;
    }
}

void EventLogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Another width can change how many rows a line takes, and another height how far the bar can
    // go.
    WrapAgain();
}

void EventLogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The new height has to be in place first, since wrapping again sets the range from the
        // rows that fit.
        m_nRowHeight = RowHeightFor(font());
        WrapAgain();
    }
}

// The bar's value is the only scroll position and painting reads it, so a repaint is enough. The
// deltas are in rows, not pixels.
void EventLogView::scrollContentsBy(int, int) { viewport()->update(); }

void EventLogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Position at = PositionAt(event->position().toPoint());
    m_bSelecting = true;
    // A third click right after a double-click takes the whole line.
    const bool thirdClick = m_tripleClickTime &&
                            event->timestamp() - *m_tripleClickTime <
                                ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                            (event->position().toPoint() - m_tripleClickPoint).manhattanLength() <
                                QGuiApplication::styleHints()->startDragDistance();
    // Cleared on a press whether it counted as the third or not, so a fourth click starts a new
    // selection.
    m_tripleClickTime.reset();
    if (thirdClick) {
        m_anchor = {at.line, 0};
        MoveCaret({at.line, LengthOf(at.line)}, true);
        return;
    }
    // With Shift the old anchor stays and the selection reaches to the click. The anchor is
    // settled by now, so MoveCaret is told to keep it.
    if (!(event->modifiers() & Qt::ShiftModifier)) m_anchor = at;
    MoveCaret(at, true);
}

void EventLogView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bSelecting || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    // Past the top or the bottom, the view follows the pointer a row at a time.
    QScrollBar* bar = verticalScrollBar();
    // The bar stops at its own limits, so no check is needed at either end of the log.
    if (point.y() < 0) bar->setValue(bar->value() - 1);
    if (point.y() >= viewport()->height()) bar->setValue(bar->value() + 1);
    // The place is looked up after scrolling, because it depends on the bar's value.
    MoveCaret(PositionAt(point), true);
}

void EventLogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_bSelecting) return;
    m_bSelecting = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString selected = SelectedText();
    // Where the platform has a selection clipboard, as X11 does, marked text can be pasted with
    // the middle button. A plain click selects nothing and leaves the earlier content there.
    if (clipboard->supportsSelection() && !selected.isEmpty()) {
        clipboard->setText(selected, QClipboard::Selection);
    }
}

void EventLogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Position at = PositionAt(event->position().toPoint());
    const QString text = Line(at.line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(at.offset);
    // At a word's first character the previous boundary belongs to what stands before it, so the
    // offset itself is the start. In "foo bar", offset 4 gives 4 to 7, and offset 5 steps back to
    // 4 and gives the same.
    const bool atAStart =
        words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem);
    const int start = atAStart ? at.offset : std::max(0, int(words.toPreviousBoundary()));
    words.setPosition(at.offset);
    const qsizetype next = words.toNextBoundary();
    // There is no boundary after the end of the text; the finder then answers -1 and the line's
    // length is used.
    const int end = next < 0 ? int(text.size()) : int(next);
    m_anchor = {at.line, start};
    m_bSelecting = true;
    // Qt sends the double-click in place of the second press, so the time and point are kept for
    // the press that may follow.
    m_tripleClickTime = event->timestamp();
    m_tripleClickPoint = event->position().toPoint();
    MoveCaret({at.line, end}, true);
}

void EventLogView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        CopySelection();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    Position moved;
    if (MovedByKey(*event, moved)) {
        // Shift keeps the anchor and so extends the selection; without it the anchor follows and
        // the selection is gone.
        MoveCaret(moved, event->modifiers() & Qt::ShiftModifier);
        return;
    }
    // Escape, Return and the rest are the window's.
    event->ignore();
}

void EventLogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QString::fromUtf8(qt_texts::kCopyMenuItem), this,
                                   [this] { CopySelection(); });
    // The entry follows the selection as it is when the menu opens.
    copy->setEnabled(!SelectedText().isEmpty());
    menu.addAction(QString::fromUtf8(qt_texts::kSelectAllMenuItem), this, [this] { SelectAll(); });
    menu.exec(event->globalPos());
}

void EventLogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The caret is drawn only with the focus, so gaining it needs a repaint.
    viewport()->update();
}

void EventLogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Counting rows, painting and finding places all use this one layout, so they agree on where a
// line wraps. Changing the font, width or wrapping here makes the stored row counts wrong until
// WrapAgain has run.
void EventLogView::LayOut(QTextLayout& layout, const QString& text) const {
    layout.setText(text);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(m_bWrapsLines ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                     : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int row = 0;; ++row) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(TextWidth());
        // Rows are placed by the fixed height, not by the height of the characters in them, so
        // that a row number can be turned into pixels by multiplying.
        line.setPosition(QPointF(0, row * m_nRowHeight));
    }
    layout.endLayout();
}

// Without wrapping, or without text, the answer is one row and the costly layout is skipped.
int EventLogView::RowsOf(const QString& text) const {
    if (!m_bWrapsLines || text.isEmpty()) return 1;
    QTextLayout layout;
    LayOut(layout, text);
    return std::max(1, layout.lineCount());
}

// A viewport 200 wide leaves 200 - 8 - 1 = 191 for text. The lower limit keeps the width positive
// in a box that is narrower than its margins.
int EventLogView::TextWidth() const {
    // The caret's pixel at a line's end stays inside the box.
    return std::max(1, viewport()->width() - 2 * kMargin - 1);
}

int EventLogView::VisibleRows() const {
    // Only whole rows count: a height of 100 with rows of 16 gives 92 / 16 = 5. At least one, so
    // that a page key still moves the caret.
    return std::max(1, (viewport()->height() - 2 * kMargin) / m_nRowHeight);
}

// Counts the rows of all lines again after a change of width, font or wrapping, and keeps either
// the end or the text at the top in view.
void EventLogView::WrapAgain() {
    // The remembered answer is used, not the bar's present value, which can be between two states
    // when this runs from within a range change.
    const bool followingTheEnd = m_bShowsTheEnd;
    // Has to come before the loop, as the bar's value still refers to the old row counts.
    const RowPlace top = PlaceOfRow(verticalScrollBar()->value());
    m_nTotalRows = 0;
    for (ShownLine& line : m_lines) {
        line.rows = RowsOf(QString::fromUtf8(line.utf8));
        m_nTotalRows += line.rows;
    }
    UpdateScrollRange(followingTheEnd);
    if (!followingTheEnd) {
        const int rows = m_lines[std::size_t(top.line)].rows;
        // The top line may have fewer rows than before: its row 4 becomes row 2 when only 3 are
        // left.
        verticalScrollBar()->setValue(FirstRowOf(top.line) + std::min(top.row, rows - 1));
    }
    viewport()->update();
}

void EventLogView::UpdateScrollRange(bool keepToTheEnd) {
    QScrollBar* bar = verticalScrollBar();
    // The earlier flag is put back at the end, so an inner call does not end the outer call's
    // protection from the scroll handler.
    const bool nested = m_bUpdatingRange;
    m_bUpdatingRange = true;
    // A bar that comes or goes here resizes the viewport, which wraps the lines
    // again and sets the range anew before this returns.
    bar->setRange(0, std::max(0, m_nTotalRows - VisibleRows()));
    bar->setPageStep(VisibleRows());
    if (keepToTheEnd) bar->setValue(bar->maximum());
    m_bUpdatingRange = nested;
    // Only the outermost call records the result, once the range and the value have settled.
    if (!nested) m_bShowsTheEnd = ShowsTheEnd();
}

// Also true when the whole text fits, as value and maximum are then both 0.
bool EventLogView::ShowsTheEnd() const {
    return verticalScrollBar()->value() == verticalScrollBar()->maximum();
}

EventLogView::RowPlace EventLogView::PlaceOfRow(int row) const {
    for (int line = 0; line < LineCount(); ++line) {
        const int rows = m_lines[std::size_t(line)].rows;
        if (row < rows) return {line, row};
        row -= rows;
    }
    return {LineCount() - 1, m_lines.back().rows - 1};
}

// The reverse of PlaceOfRow for a line's first row: the sum of the rows above it.
int EventLogView::FirstRowOf(int line) const {
    int row = 0;
    for (int i = 0; i < line; ++i) row += m_lines[std::size_t(i)].rows;
    return row;
}

int EventLogView::RowOf(Position position) const {
    QTextLayout layout;
    LayOut(layout, Line(position.line));
    const QTextLine row = layout.lineForTextPosition(position.offset);
    return FirstRowOf(position.line) + (row.isValid() ? row.lineNumber() : 0);
}

EventLogView::Position EventLogView::PositionAt(QPoint point) const {
    // Any point above the text counts as one row above the view, however far up it is. The
    // explicit -1 is needed because integer division would round a small negative distance to 0.
    const int rowInView = point.y() < kMargin ? -1 : (point.y() - kMargin) / m_nRowHeight;
    const int row = verticalScrollBar()->value() + rowInView;
    if (row < 0) return {};
    if (row >= m_nTotalRows) return EndPosition();
    const RowPlace place = PlaceOfRow(row);
    // The margin comes off because positions in a layout start at the text's own left edge.
    return {place.line, OffsetInRow(place, point.x() - kMargin)};
}

int EventLogView::OffsetInRow(RowPlace place, qreal x) const {
    QTextLayout layout;
    LayOut(layout, Line(place.line));
    const QTextLine row = layout.lineAt(place.row);
    return row.isValid() ? row.xToCursor(x) : 0;
}

// Takes off each line's length and one for its newline. With lines "ab" and "cde", offset 2 is the
// end of the first line and 3 the start of the second. Negative offsets give the start, offsets
// past the text its end.
EventLogView::Position EventLogView::PositionOf(int offset) const {
    offset = std::max(0, offset);
    for (int line = 0; line < LineCount(); ++line) {
        const int length = LengthOf(line);
        if (offset <= length) return {line, offset};
        offset -= length + 1;
    }
    return EndPosition();
}

int EventLogView::OffsetOf(Position position) const {
    int offset = 0;
    for (int line = 0; line < position.line; ++line) offset += LengthOf(line) + 1;
    return offset + position.offset;
}

EventLogView::Position EventLogView::EndPosition() const {
    return {LineCount() - 1, m_lines.back().length};
}

// Works out where a movement key takes the caret, without moving it. False means the key is no
// movement, and `moved` is then left untouched.
bool EventLogView::MovedByKey(const QKeyEvent& event, Position& moved) const {
    // A movement has a plain and a selecting key; both lead to the same place, and keyPressEvent
    // looks at Shift itself.
    const auto is = [&event](QKeySequence::StandardKey move, QKeySequence::StandardKey select) {
        return event.matches(move) || event.matches(select);
    };
    const QString text = Line(m_caret.line);
    QTextLayout layout;
    LayOut(layout, text);
    const QTextLine row = layout.lineForTextPosition(m_caret.offset);
    if (is(QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar)) {
        if (m_caret.offset < text.size()) {
            // The layout steps by whole characters as the user sees them, so the caret never lands
            // inside a surrogate pair.
            moved = {m_caret.line, layout.nextCursorPosition(m_caret.offset)};
        } else {
            // The step over the newline goes to the next line's start. At the end of the text the
            // caret stays, but the key still counts as handled.
            moved = m_caret.line + 1 < LineCount() ? Position{m_caret.line + 1, 0} : m_caret;
        }
    } else if (is(QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar)) {
        if (m_caret.offset > 0) {
            moved = {m_caret.line, layout.previousCursorPosition(m_caret.offset)};
        } else {
            moved =
                m_caret.line > 0 ? Position{m_caret.line - 1, LengthOf(m_caret.line - 1)} : m_caret;
        }
    } else if (is(QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord)) {
        // A word step stops at the line's end; the next one crosses to the following line.
        moved = m_caret.offset < text.size()
                    ? Position{m_caret.line,
                               layout.nextCursorPosition(m_caret.offset, QTextLayout::SkipWords)}
                    : (m_caret.line + 1 < LineCount() ? Position{m_caret.line + 1, 0} : m_caret);
    } else if (is(QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord)) {
        moved = m_caret.offset > 0
                    ? Position{m_caret.line, layout.previousCursorPosition(m_caret.offset,
                                                                           QTextLayout::SkipWords)}
                    : (m_caret.line > 0 ? Position{m_caret.line - 1, LengthOf(m_caret.line - 1)}
                                        : m_caret);
    } else if (is(QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine)) {
        moved = ByRows(m_caret, 1);
    } else if (is(QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine)) {
        moved = ByRows(m_caret, -1);
    } else if (is(QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage)) {
        moved = ByRows(m_caret, VisibleRows());
    } else if (is(QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage)) {
        moved = ByRows(m_caret, -VisibleRows());
    } else if (is(QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine)) {
        // The start of the wrapped row, not of the whole line.
        moved = {m_caret.line, row.isValid() ? row.textStart() : 0};
    } else if (is(QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine)) {
        // The offset just past a wrapped row is also the start of the next row, and the caret
        // would be shown there. So a row from 20 with 15 characters ends at 34, and only the last
        // row goes to the line's full length.
        const bool lastRow = !row.isValid() || row.lineNumber() + 1 == layout.lineCount();
        // A wrapped row ends before the blank it wrapped at.
        moved = {m_caret.line,
                 lastRow ? int(text.size())
                         : std::max(row.textStart(), row.textStart() + row.textLength() - 1)};
    } else if (is(QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument)) {
        moved = {};
    } else if (is(QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument)) {
        moved = EndPosition();
    } else {
        return false;
    }
    return true;
}

// Moves by shown rows and keeps the horizontal place, measured anew from the caret at each call.
// Going above the first row gives the start of the text, going below the last its end.
EventLogView::Position EventLogView::ByRows(Position from, int rows) const {
    QTextLayout layout;
    LayOut(layout, Line(from.line));
    const QTextLine row = layout.lineForTextPosition(from.offset);
    const qreal x = row.isValid() ? row.cursorToX(from.offset) : 0;
    const int target = FirstRowOf(from.line) + (row.isValid() ? row.lineNumber() : 0) + rows;
    if (target < 0) return {};
    if (target >= m_nTotalRows) return EndPosition();
    const RowPlace place = PlaceOfRow(target);
    return {place.line, OffsetInRow(place, x)};
}

// The one way the caret moves on input. A caller that wants a new anchor sets it beforehand and
// passes true; with false the anchor joins the caret and nothing stays selected.
void EventLogView::MoveCaret(Position to, bool keepAnchor) {
    const bool hadSelection = m_anchor != m_caret;
    m_caret = to;
    if (!keepAnchor) m_anchor = to;
    EnsureVisible(m_caret);
    viewport()->update();
    ReportCaret();
    // Reported also when a selection has just vanished, so that a screen reader does not go on
    // with the old one.
    if (QAccessible::isActive() && (hadSelection || m_anchor != m_caret)) {
        const auto [start, end] = SelectionOffsets();
        QAccessibleTextSelectionEvent selected(this, start, end);
        QAccessible::updateAccessibility(&selected);
    }
}

// Scrolls no further than needed. With 5 rows visible from row 10, row 17 moves the bar to 17 - 5
// + 1 = 13, which makes it the lowest row in view.
void EventLogView::EnsureVisible(Position position) {
    QScrollBar* bar = verticalScrollBar();
    const int row = RowOf(position);
    if (row < bar->value()) bar->setValue(row);
    if (row >= bar->value() + VisibleRows()) bar->setValue(row - VisibleRows() + 1);
}

void EventLogView::ReportCaret() {
    // Leaves early when nobody listens, because the caret's offset is summed over the lines above
    // it.
    if (!QAccessible::isActive()) return;
    QAccessibleTextCursorEvent moved(this, CaretOffset());
    QAccessible::updateAccessibility(&moved);
}
