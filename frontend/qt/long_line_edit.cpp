/*
 * Edits one line of text of any length while laying out only a stretch of it around the cursor.
 * The text is kept as UTF-8, and the cursor, anchor and undo records are byte offsets into it;
 * callers and assistive technologies give UTF-16 offsets, which are converted on the way in and
 * out. Keys, paste and input methods change the text through Replace, which records the edit and
 * hands it to Apply; undo and redo call Apply alone. Cursor moves pass through MoveCursor, which
 * first makes sure that the stretch laid out surrounds the new place.
 */
#include "long_line_edit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <algorithm>

#include "long_line_edit_accessible.h"
#include "platform/utf8_sequence.h"
#include "res/qt/texts.h"

namespace {

// Bytes laid out on each side of the cursor, far more than any field shows,
// and how near the window's edge the cursor may come before it moves.
constexpr std::size_t kReach = 8192;
constexpr std::size_t kMargin = 2048;
// A line edit's own margins around its text, in pixels.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// Continuation bytes have the form 10xxxxxx. In é, stored as C3 A9, the second byte gives A9 & C0
// = 80 and counts as part of the character before it.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// UTF-16 units of the sequence that starts with `lead`.
int Utf16Units(char lead) { return (static_cast<unsigned char>(lead) >= 0xF0) ? 2 : 1; }

// Steps back to the lead byte of the character that holds `byte`, so that no cut splits a
// sequence. An offset past the end becomes the text's size, which is a valid place for the cursor
// and is returned as it is.
std::size_t CharacterStart(const std::string& text, std::size_t byte) {
    byte = std::min(byte, text.size());
    while (byte > 0 && byte < text.size() && IsContinuation(text[byte])) --byte;
    return byte;
}

// What a line edit draws for a character it has no glyph for or that would
// break the line.
QString DisplayText(QString text) {
    // One unit replaces one unit, so positions in the layout still count the units of the real
    // text. The stored text keeps the character, and a copy of the selection returns it unchanged.
    for (QChar& c : text) {
        if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter) {
            c = u' ';
        }
    }
    return text;
}

// Lets SetUtf8 keep valid text as it came, without the round trip through UTF-16. ASCII bytes are
// passed over without a call to the decoder, and the first incomplete sequence ends the check.
bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const platform::Utf8Sequence sequence =
            platform::ReadUtf8Sequence(text, at, platform::Surrogates::Refused);
        if (!sequence.complete) return false;
        at += sequence.length;
    }
    return true;
}

QString Utf16(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace

LongLineEdit::LongLineEdit(QWidget* parent) : QWidget(parent) {
    InstallLongLineEditAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    QTextOption option = m_layout.textOption();
    // Trailing spaces count in the line's width, so the cursor moves on when a space is typed at
    // the end.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setWrapMode(QTextOption::NoWrap);
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);
    LayOut(0);
}

// Replaces the whole text and puts the cursor at its end. Unlike ReplaceRange, this cannot be
// undone, and it works on a read-only field too.
void LongLineEdit::SetUtf8(std::string_view text) {
    const bool accessible = QAccessible::isActive();
    // The old text is converted only when an assistive technology listens, as the event below
    // needs it and the conversion covers the whole text.
    const QString old = accessible ? this->text() : QString();
    // Decoded and encoded again, each byte that is not UTF-8 becomes U+FFFD.
    m_text = IsUtf8(text) ? std::string(text) : Utf16(text).toStdString();
    m_cursor = m_anchor = m_text.size();
    // The recorded edits hold byte offsets into the old text and would change the wrong bytes of
    // the new one.
    m_undo.clear();
    m_redo.clear();
    m_lastEditTyped = false;
    // Starting from 0, UpdateScroll moves the view just far enough to show the cursor at the end.
    m_scroll = 0;
    LayOut(m_cursor);
    UpdateScroll();
    update();
    if (accessible) {
        QAccessibleTextUpdateEvent updated(this, 0, old, this->text());
        QAccessible::updateAccessibility(&updated);
    }
}

void LongLineEdit::SetFrame(bool frame) {
    m_frame = frame;
    update();
}

int LongLineEdit::Utf16Length() const { return Utf16Offset(m_text.size()); }

// Counts UTF-16 units by the lead bytes before `byte`, walking from the start of the text. In
// "aé😀", which takes 1 + 2 + 4 bytes, byte 3 is offset 2 and byte 7 is offset 4.
int LongLineEdit::Utf16Offset(std::size_t byte) const {
    byte = std::min(byte, m_text.size());
    int units = 0;
    for (std::size_t at = 0; at < byte; ++at) {
        if (!IsContinuation(m_text[at])) units += Utf16Units(m_text[at]);
    }
    return units;
}

// The reverse of Utf16Offset. It moves by whole characters, so an offset between the two halves of
// a surrogate pair gives the byte after that character: in "aé😀" offset 2 is byte 3, while offsets
// 3 and 4 are both byte 7. A negative offset gives 0 and one past the end gives the text's size.
std::size_t LongLineEdit::ByteOffset(int utf16) const {
    std::size_t at = 0;
    while (at < m_text.size() && utf16 > 0) {
        utf16 -= Utf16Units(m_text[at]);
        ++at;
        while (at < m_text.size() && IsContinuation(m_text[at])) ++at;
    }
    return at;
}

// An end past the text is cut to the text's end, while a negative start or a reversed range gives
// an empty string.
QString LongLineEdit::Utf16Text(int start, int end) const {
    if (start < 0 || end < start) return {};
    const std::size_t from = ByteOffset(start);
    return Utf16(std::string_view(m_text).substr(from, ByteOffset(end) - from));
}

std::pair<int, int> LongLineEdit::SelectionOffsets() const {
    return {Utf16Offset(std::min(m_cursor, m_anchor)), Utf16Offset(std::max(m_cursor, m_anchor))};
}

// The anchor is set first, because MoveCursor with `keepAnchor` leaves it alone and then reports
// the selection between the two.
void LongLineEdit::Select(int anchorOffset, int cursorOffset) {
    m_anchor = ByteOffset(anchorOffset);
    MoveCursor(ByteOffset(cursorOffset), true);
}

void LongLineEdit::SelectAll() {
    m_anchor = 0;
    MoveCursor(m_text.size(), true);
}

QString LongLineEdit::SelectedText() const {
    const std::size_t from = std::min(m_cursor, m_anchor);
    return Utf16(std::string_view(m_text).substr(from, std::max(m_cursor, m_anchor) - from));
}

// Takes UTF-16 offsets and goes through Replace, so the change joins the undo history like a typed
// one. Both ends are converted before the text changes.
void LongLineEdit::ReplaceRange(int start, int end, const QString& text) {
    if (m_readOnly || start < 0 || end < start) return;
    Replace(ByteOffset(start), ByteOffset(end), text.toStdString());
}

QRect LongLineEdit::CharacterRect(int offset) const {
    const std::size_t byte = ByteOffset(offset);
    // Text outside the stretch laid out has no place on the screen and gets an empty rectangle.
    // The end of the text gets one too, which also keeps the read of m_text[byte] below within the
    // text.
    if (byte < m_windowStart || byte >= m_windowEnd) return {};
    const QTextLine line = m_layout.lineAt(0);
    const int pos = WindowPos(byte);
    const qreal left = line.cursorToX(pos);
    const qreal right = line.cursorToX(pos + Utf16Units(m_text[byte]));
    const QPoint origin = LayoutOrigin();
    // In right-to-left text a character's start lies to the right of its end, hence the smaller x
    // and the absolute width.
    return QRect(origin.x() + qRound(std::min(left, right)), origin.y(),
                 qRound(std::abs(right - left)), qRound(line.height()));
}

int LongLineEdit::OffsetAt(QPoint point) const {
    const QTextLine line = m_layout.lineAt(0);
    const int pos = line.xToCursor(point.x() - LayoutOrigin().x());
    return Utf16Offset(WindowByte(pos));
}

// Brings an offset into view without moving the cursor or the selection. A place already visible
// leaves the view as it is; another is put in the middle: with a width of 200, x = 1000 sets the
// scroll to 900.
void LongLineEdit::ScrollToOffset(int offset) {
    const std::size_t byte = ByteOffset(offset);
    KeepInWindow(byte);
    const qreal x = m_layout.lineAt(0).cursorToX(WindowPos(byte));
    const int width = TextRect().width();
    if (x < m_scroll || x >= m_scroll + width) m_scroll = std::max<qreal>(0, x - width / 2);
    update();
}

// Editing.

void LongLineEdit::Undo() {
    if (m_undo.empty() || m_readOnly) return;
    // The record moves to the other stack after it is applied, so the same edit can go back and
    // forth. Apply does not touch the stacks, whereas Replace would clear the redo stack.
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    Apply(edit, true);
    m_redo.push_back(std::move(edit));
}

void LongLineEdit::Redo() {
    if (m_redo.empty() || m_readOnly) return;
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    Apply(edit, false);
    m_undo.push_back(std::move(edit));
}

void LongLineEdit::Cut() {
    if (m_readOnly || m_cursor == m_anchor) return;
    Copy();
    DeleteSelection();
}

void LongLineEdit::Copy() const {
    if (m_cursor == m_anchor) return;
    QGuiApplication::clipboard()->setText(SelectedText());
}

void LongLineEdit::Paste() {
    if (m_readOnly) return;
    const QString pasted = QGuiApplication::clipboard()->text();
    // With an empty clipboard and a selection, inserting nothing still removes the selected text.
    if (!pasted.isEmpty() || m_cursor != m_anchor) InsertTyped(pasted);
    // InsertTyped has marked the pasted text as typed; clearing the mark makes the typing that
    // follows an undo step of its own.
    m_lastEditTyped = false;
}

void LongLineEdit::DeleteSelection() {
    if (m_readOnly || m_cursor == m_anchor) return;
    Replace(std::min(m_cursor, m_anchor), std::max(m_cursor, m_anchor), {});
}

void LongLineEdit::InsertTyped(const QString& text) {
    // Read before Replace, which clears the mark. A selection rules out merging, since replacing
    // it also removes text.
    const bool merge = m_lastEditTyped && m_cursor == m_anchor;
    Replace(std::min(m_cursor, m_anchor), std::max(m_cursor, m_anchor), text.toStdString(), merge);
    m_lastEditTyped = true;
}

void LongLineEdit::RemoveBackwards() {
    if (m_cursor != m_anchor) {
        DeleteSelection();
        return;
    }
    if (m_cursor == 0) return;
    // One character back, as a line edit does; a combining mark goes alone.
    Replace(CharacterStart(m_text, m_cursor - 1), m_cursor, {});
}

// The one way in for new edits; undo and redo go round it. The record is made before Apply, as it
// copies the bytes about to be removed. `from` and `to` must lie on character boundaries with
// `from` not after `to`.
void LongLineEdit::Replace(std::size_t from, std::size_t to, std::string_view inserted,
                           bool merge) {
    Edit edit{from, m_text.substr(from, to - from), std::string(inserted)};
    // A new edit makes the undone ones useless, as their offsets belong to a text that will not
    // come back.
    m_redo.clear();
    Apply(edit, false);
    // Typing on at the end of what was typed is undone in one step.
    if (merge && !m_undo.empty() && edit.removed.empty() &&
        m_undo.back().at + m_undo.back().inserted.size() == from) {
        // If "a" was typed at byte 5, its record ends at 5 + 1 = 6; "b" typed at 6 extends it to
        // "ab", and one undo removes both.
        m_undo.back().inserted += edit.inserted;
    } else {
        m_undo.push_back(std::move(edit));
    }
    m_lastEditTyped = false;
}

// Runs an edit forwards or, with the two texts swapped, backwards. It leaves the cursor after the
// text put in and drops the selection. Forward edits must meet the text as it was when they were
// recorded, and undone ones the text just after them, which the order of the two stacks ensures.
void LongLineEdit::Apply(const Edit& edit, bool undoing) {
    const std::string& out = undoing ? edit.inserted : edit.removed;
    const std::string& in = undoing ? edit.removed : edit.inserted;
    // Measured while the old text is still laid out, so that the cursor can be put back at the
    // same distance from the field's left edge; UpdateScroll then corrects the view where that
    // leaves it out of bounds.
    const qreal shownAt = CursorX() - m_scroll;
    m_text.replace(edit.at, out.size(), in);
    m_cursor = m_anchor = edit.at + in.size();
    LayOut(m_cursor);
    m_scroll = CursorX() - shownAt;
    UpdateScroll();
    RestartBlinking();
    update();
    if (QAccessible::isActive()) {
        // The text before the edit is unchanged, so this offset holds for both the removal and the
        // insertion.
        const int at = Utf16Offset(edit.at);
        if (!out.empty()) {
            QAccessibleTextRemoveEvent removed(this, at, Utf16(out));
            QAccessible::updateAccessibility(&removed);
        }
        if (!in.empty()) {
            QAccessibleTextInsertEvent inserted(this, at, Utf16(in));
            QAccessible::updateAccessibility(&inserted);
        }
        QAccessibleValueChangeEvent changed(this, QVariant());
        QAccessible::updateAccessibility(&changed);
    }
}

// The window of layout.

void LongLineEdit::LayOut(std::size_t around) {
    // Lays out up to kReach bytes on each side of `around`, with both ends moved back to a
    // character's start. In a text of 100,000 ASCII bytes, 50,000 gives the stretch from 41,808 to
    // 58,192. Callers must set the scroll afterwards, as x = 0 is now the start of another
    // stretch.
    const std::size_t start =
        around > kReach ? CharacterStart(m_text, around - kReach) : std::size_t(0);
    const std::size_t end = CharacterStart(m_text, around + kReach);
    m_windowStart = start;
    m_windowEnd = end;
    m_layout.setFont(font());
    m_layout.setText(DisplayText(Utf16(std::string_view(m_text).substr(start, end - start))));
    m_layout.beginLayout();
    m_layout.createLine();
    m_layout.endLayout();
}

// Lays out again only when `byte` comes within kMargin of an end that has more text beyond it, so
// most small moves cost no layout. With the stretch 41,808 to 58,192, a move to 56,200 is within
// 2,048 of the end and gives 48,008 to 64,392. The ends of the text itself never count as near.
void LongLineEdit::KeepInWindow(std::size_t byte) {
    const bool nearStart = m_windowStart > 0 && byte < m_windowStart + kMargin;
    const bool nearEnd = m_windowEnd < m_text.size() && byte + kMargin > m_windowEnd;
    if (!nearStart && !nearEnd) return;
    // The text in view stays where it is on the screen.
    const qreal shownAt = CursorX() - m_scroll;
    LayOut(byte);
    m_scroll = CursorX() - shownAt;
}

// Turns a byte offset into a position in the layout, counted from the start of the stretch. A byte
// outside is moved to the nearer end, so a cursor or anchor beyond the stretch still gives a valid
// position.
int LongLineEdit::WindowPos(std::size_t byte) const {
    byte = std::clamp(byte, m_windowStart, m_windowEnd);
    int pos = 0;
    for (std::size_t at = m_windowStart; at < byte; ++at) {
        if (!IsContinuation(m_text[at])) pos += Utf16Units(m_text[at]);
    }
    return pos;
}

// The reverse of WindowPos, also by whole characters; it does not go past the end of the stretch.
std::size_t LongLineEdit::WindowByte(int pos) const {
    std::size_t at = m_windowStart;
    while (at < m_windowEnd && pos > 0) {
        pos -= Utf16Units(m_text[at]);
        ++at;
        while (at < m_windowEnd && IsContinuation(m_text[at])) ++at;
    }
    return at;
}

qreal LongLineEdit::CursorX() const {
    if (m_layout.lineCount() == 0) return 0;
    return m_layout.lineAt(0).cursorToX(WindowPos(m_cursor));
}

// Keeps the cursor in view and leaves no needless gap on the right. With a width of 100 and a
// scroll of 0, a cursor at 150 sets the scroll to 51, so the cursor takes the last pixel, 99. A
// cursor at 30 then sets it back to 30. Call it after each change of the text, the cursor, the
// layout or the width.
void LongLineEdit::UpdateScroll() {
    const int width = TextRect().width();
    const qreal cursorX = CursorX();
    // The extra pixel leaves room for the cursor behind the last character.
    const qreal used = m_layout.lineCount() ? m_layout.lineAt(0).naturalTextWidth() + 1 : 1;
    const bool wholeLine = m_windowStart == 0 && m_windowEnd == m_text.size();
    if (wholeLine && used <= width) {
        m_scroll = 0;
    } else if (cursorX - m_scroll >= width) {
        m_scroll = cursorX - width + 1;
    } else if (cursorX - m_scroll < 0) {
        m_scroll = cursorX;
    } else if (m_windowEnd == m_text.size() && used - m_scroll < width) {
        m_scroll = used - width + 1;
    }
    m_scroll = std::max<qreal>(0, m_scroll);
}

// The layout finds the next stop, so a letter and its combining marks are passed in one step. The
// step cannot leave the stretch laid out: a longer word is crossed in several steps, with a new
// stretch laid out as the cursor nears its end.
std::size_t LongLineEdit::NextPosition(std::size_t byte, QTextLayout::CursorMode mode) const {
    if (byte >= m_text.size()) return m_text.size();
    return WindowByte(m_layout.nextCursorPosition(WindowPos(byte), mode));
}

std::size_t LongLineEdit::PreviousPosition(std::size_t byte, QTextLayout::CursorMode mode) const {
    if (byte == 0) return 0;
    return WindowByte(m_layout.previousCursorPosition(WindowPos(byte), mode));
}

std::size_t LongLineEdit::PositionAt(QPoint point) {
    const QTextLine line = m_layout.lineAt(0);
    const std::size_t byte = WindowByte(line.xToCursor(point.x() - LayoutOrigin().x()));
    return byte;
}

// Moves the cursor to the start of the character at `byte`, with or without the anchor, and
// scrolls to it.
void LongLineEdit::MoveCursor(std::size_t byte, bool keepAnchor) {
    const std::size_t oldCursor = m_cursor;
    const std::size_t oldAnchor = m_anchor;
    byte = CharacterStart(m_text, byte);
    // Must run before m_cursor changes: it uses the old cursor to work out how far the new layout
    // has shifted.
    KeepInWindow(byte);
    m_cursor = byte;
    if (!keepAnchor) m_anchor = byte;
    // After a move, typing starts a new undo step, even if the cursor returns to where it was.
    m_lastEditTyped = false;
    UpdateScroll();
    RestartBlinking();
    update();
    if (m_cursor != oldCursor || m_anchor != oldAnchor) NotifyCursorMoved();
}

void LongLineEdit::NotifyCursorMoved() {
    // The offsets below are counted from the start of the text, a cost worth paying only when
    // someone listens.
    if (!QAccessible::isActive()) return;
    const auto [start, end] = SelectionOffsets();
    const int cursor = CaretOffset();
    QAccessibleTextSelectionEvent selected(this, start, end);
    selected.setCursorPosition(cursor);
    QAccessible::updateAccessibility(&selected);
    QAccessibleTextCursorEvent moved(this, cursor);
    QAccessible::updateAccessibility(&moved);
}

// Painting.

void LongLineEdit::InitStyleOption(QStyleOptionFrame& option) const {
    option.initFrom(this);
    option.rect = contentsRect();
    // A width of 0 tells the style that the field has no frame, and the option is used for
    // measuring as well as painting, so the text area follows.
    option.lineWidth =
        m_frame ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (m_readOnly) option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
}

QRect LongLineEdit::TextRect() const {
    QStyleOptionFrame option;
    InitStyleOption(option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return contents.adjusted(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin,
                             -kVerticalMargin);
}

// Where the layout's top left corner lies in the widget. Painting, hit testing and the rectangles
// given out all start from it, so they agree. The line is centred: 20 pixels of height and a font
// of 15 put it (20 - 15 + 1) / 2 = 3 pixels down.
QPoint LongLineEdit::LayoutOrigin() const {
    const QRect rect = TextRect();
    const int height = fontMetrics().height();
    return QPoint(rect.x() - qRound(m_scroll), rect.y() + (rect.height() - height + 1) / 2);
}

void LongLineEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionFrame option;
    InitStyleOption(option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    const QRect rect = TextRect();
    // Scrolled text starts left of the field and runs on past its right side; the clip keeps it
    // off the frame.
    painter.setClipRect(rect);
    painter.setPen(palette().color(QPalette::Text));
    QList<QTextLayout::FormatRange> selections;
    // Only the part of the selection inside the stretch laid out can be marked. If none of it is,
    // `from` is not below `to` and no range is added.
    const std::size_t from = std::max(std::min(m_cursor, m_anchor), m_windowStart);
    const std::size_t to = std::min(std::max(m_cursor, m_anchor), m_windowEnd);
    if (from < to) {
        QTextLayout::FormatRange selection;
        selection.start = WindowPos(from);
        selection.length = WindowPos(to) - selection.start;
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(selection);
    }
    const QPoint origin = LayoutOrigin();
    m_layout.draw(&painter, origin, selections, rect);
    if (m_cursorShown && hasFocus() && !m_readOnly) {
        m_layout.drawCursor(&painter, origin, WindowPos(m_cursor),
                            style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
    }
}

QSize LongLineEdit::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const int height = metrics.height() + 2 * kVerticalMargin;
    const int width = metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin;
    QStyleOptionFrame option;
    InitStyleOption(option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, height), this);
}

QSize LongLineEdit::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const int height = metrics.height() + 2 * kVerticalMargin;
    // Room for the font's widest character, against the 17 letters x of the preferred size.
    const int width = metrics.maxWidth() + 2 * kHorizontalMargin;
    QStyleOptionFrame option;
    InitStyleOption(option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, height), this);
}

// The cursor blinks while the field has the focus in the active window.

void LongLineEdit::RestartBlinking() {
    // Each move or edit shows the cursor at once, so it does not vanish in the middle of typing. A
    // flash time of 1000 ms toggles it every 500 ms; below 2 the timer stops and the cursor stays
    // on.
    m_cursorShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && isActiveWindow() && flash >= 2) {
        m_blink.start(flash / 2, this);
    } else {
        m_blink.stop();
    }
}

void LongLineEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_blink.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_cursorShown = !m_cursorShown;
    update();
}

void LongLineEdit::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason) {
        // Arriving by keyboard selects the whole text, so typing replaces it; a selection kept
        // from before stays.
        if (m_cursor == m_anchor) SelectAll();
    }
    RestartBlinking();
    update();
    QWidget::focusInEvent(event);
}

void LongLineEdit::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Switching windows or opening a popup, such as the field's own menu, keeps the selection,
    // which the menu's items act on. Any other loss of focus drops it.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        MoveCursor(m_cursor, false);
    }
    // Comes after MoveCursor, which turns the cursor on again.
    m_blink.stop();
    m_cursorShown = false;
    update();
    QWidget::focusOutEvent(event);
}

void LongLineEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The stretch was measured in the old font or style, so its widths no longer hold.
        LayOut(m_cursor);
        UpdateScroll();
    } else if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            RestartBlinking();
        } else {
            m_blink.stop();
        }
        update();
    }
    QWidget::changeEvent(event);
}

void LongLineEdit::resizeEvent(QResizeEvent* event) {
    UpdateScroll();
    QWidget::resizeEvent(event);
}

// Keys, the mouse and input methods.

bool LongLineEdit::event(QEvent* event) {
    // The editing keys are the field's, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's digits carry a modifier of their own, which must not matter here.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                           !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
        const bool editing =
            key == QKeySequence::Copy || key == QKeySequence::Paste || key == QKeySequence::Cut ||
            key == QKeySequence::Undo || key == QKeySequence::Redo ||
            key == QKeySequence::SelectAll || key == QKeySequence::Delete ||
            key == QKeySequence::MoveToStartOfLine || key == QKeySequence::MoveToEndOfLine ||
            key == QKeySequence::MoveToNextWord || key == QKeySequence::MoveToPreviousWord ||
            key == QKeySequence::DeleteStartOfWord || key == QKeySequence::DeleteEndOfWord ||
            key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
        // Accepting the override makes Qt send the key as an ordinary key press instead of
        // triggering a shortcut.
        if (typed || editing) event->accept();
    }
    return QWidget::event(event);
}

// Returns whether the key was used; false lets it go on to the parent. The commands that work on
// read-only text come first, and those before the m_readOnly branch that would change the text
// check the flag themselves.
bool LongLineEdit::HandleKey(QKeyEvent* event) {
    const auto is = [event](QKeySequence::StandardKey key) { return event->matches(key); };
    const std::size_t selectionStart = std::min(m_cursor, m_anchor);
    const std::size_t selectionEnd = std::max(m_cursor, m_anchor);
    const bool selected = m_cursor != m_anchor;
    using Mode = QTextLayout::CursorMode;
    if (is(QKeySequence::Undo)) {
        Undo();
    } else if (is(QKeySequence::Redo)) {
        Redo();
    } else if (is(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (is(QKeySequence::Copy)) {
        Copy();
    } else if (is(QKeySequence::Cut)) {
        Cut();
    } else if (is(QKeySequence::Paste)) {
        Paste();
    } else if (is(QKeySequence::MoveToNextChar)) {
        // With a selection, an arrow key only drops it and puts the cursor at the edge on that
        // side.
        MoveCursor(selected ? selectionEnd : NextPosition(m_cursor, Mode::SkipCharacters), false);
    } else if (is(QKeySequence::MoveToPreviousChar)) {
        MoveCursor(selected ? selectionStart : PreviousPosition(m_cursor, Mode::SkipCharacters),
                   false);
    } else if (is(QKeySequence::SelectNextChar)) {
        MoveCursor(NextPosition(m_cursor, Mode::SkipCharacters), true);
    } else if (is(QKeySequence::SelectPreviousChar)) {
        MoveCursor(PreviousPosition(m_cursor, Mode::SkipCharacters), true);
    } else if (is(QKeySequence::MoveToNextWord)) {
        MoveCursor(NextPosition(m_cursor, Mode::SkipWords), false);
    } else if (is(QKeySequence::MoveToPreviousWord)) {
        MoveCursor(PreviousPosition(m_cursor, Mode::SkipWords), false);
    } else if (is(QKeySequence::SelectNextWord)) {
        MoveCursor(NextPosition(m_cursor, Mode::SkipWords), true);
    } else if (is(QKeySequence::SelectPreviousWord)) {
        MoveCursor(PreviousPosition(m_cursor, Mode::SkipWords), true);
    } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::MoveToStartOfBlock) ||
               is(QKeySequence::MoveToStartOfDocument)) {
        MoveCursor(0, false);
    } else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::MoveToEndOfBlock) ||
               is(QKeySequence::MoveToEndOfDocument)) {
        MoveCursor(m_text.size(), false);
    } else if (is(QKeySequence::SelectStartOfLine) || is(QKeySequence::SelectStartOfBlock) ||
               is(QKeySequence::SelectStartOfDocument)) {
        MoveCursor(0, true);
    } else if (is(QKeySequence::SelectEndOfLine) || is(QKeySequence::SelectEndOfBlock) ||
               is(QKeySequence::SelectEndOfDocument)) {
        // From here on every key would change the text, so a read-only field leaves them to its
        // parent.
        MoveCursor(m_text.size(), true);
    } else if (m_readOnly) {
        return false;
    } else if (is(QKeySequence::Delete)) {
        if (selected) {
            DeleteSelection();
        } else if (m_cursor < m_text.size()) {
            // Delete takes a letter together with its combining marks, whereas Backspace takes one
            // code point.
            Replace(m_cursor, NextPosition(m_cursor, Mode::SkipCharacters), {});
        }
    } else if (is(QKeySequence::DeleteEndOfWord)) {
        // The word is selected first and then removed as a selection; at the end of the text
        // nothing gets selected and nothing is removed.
        if (!selected) MoveCursor(NextPosition(m_cursor, Mode::SkipWords), true);
        DeleteSelection();
    } else if (is(QKeySequence::DeleteStartOfWord)) {
        if (!selected) MoveCursor(PreviousPosition(m_cursor, Mode::SkipWords), true);
        DeleteSelection();
    } else if (is(QKeySequence::DeleteCompleteLine)) {
        SelectAll();
        DeleteSelection();
    } else if (event->key() == Qt::Key_Backspace &&
               !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        RemoveBackwards();
    } else {
        const QString typed = event->text();
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        // Control with Alt still counts as typing, since AltGr may arrive as that pair.
        const bool command = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
        // Enter, Escape and Tab end here, as their text is empty or not printable.
        if (typed.isEmpty() || !typed.at(0).isPrint() || command) return false;
        InsertTyped(typed);
    }
    return true;
}

void LongLineEdit::keyPressEvent(QKeyEvent* event) {
    // Enter goes to the dialog's default button, Escape to the dialog.
    if (HandleKey(event)) {
        event->accept();
    } else {
        event->ignore();
    }
}

void LongLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    // An event that only updates text still being composed has nothing to insert and leaves the
    // field unchanged.
    if (m_readOnly || (event->commitString().isEmpty() && event->replacementLength() == 0)) {
        event->accept();
        return;
    }
    if (event->replacementLength() > 0 && m_cursor == m_anchor) {
        // The start is relative to the cursor: at offset 10, a start of -3 and a length of 3
        // select 7 to 10, and the insertion below replaces that range. An existing selection is
        // replaced instead.
        const int at = CaretOffset() + event->replacementStart();
        Select(at, at + event->replacementLength());
    }
    InsertTyped(event->commitString());
    m_lastEditTyped = false;
    event->accept();
}

QVariant LongLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return !m_readOnly;
        case Qt::ImCursorRectangle: {
            const QPoint origin = LayoutOrigin();
            return QRect(origin.x() + qRound(CursorX()), origin.y(), 1, fontMetrics().height());
        }
        case Qt::ImFont:
            return font();
        // The surrounding text is the stretch laid out, and the positions are in it.
        case Qt::ImSurroundingText:
            return m_layout.text();
        case Qt::ImCursorPosition:
            return WindowPos(m_cursor);
        case Qt::ImAnchorPosition:
            // An anchor outside the stretch is given as its nearer end, to match the surrounding
            // text reported above.
            return WindowPos(m_anchor);
        case Qt::ImCurrentSelection:
            return SelectedText();
        case Qt::ImHints:
            return int(Qt::ImhNoPredictiveText);
        default:
            return QWidget::inputMethodQuery(query);
    }
}

void LongLineEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && !m_readOnly &&
        QGuiApplication::clipboard()->supportsSelection()) {
        // The cursor goes to the click first, which also drops the selection, so the text is
        // inserted there and replaces nothing.
        MoveCursor(PositionAt(event->position().toPoint()), false);
        InsertTyped(QGuiApplication::clipboard()->text(QClipboard::Selection));
        m_lastEditTyped = false;
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_selecting = true;
    MoveCursor(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LongLineEdit::mouseMoveEvent(QMouseEvent* event) {
    if (!m_selecting || !(event->buttons() & Qt::LeftButton)) return;
    // A point beyond the field's edge gives a place outside the view, and MoveCursor scrolls to
    // it, so dragging on past the edge moves through the text.
    MoveCursor(PositionAt(event->position().toPoint()), true);
}

void LongLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_selecting = false;
        // Copied once, when the drag ends, and not at every step of it.
        CopyToSelectionClipboard();
    }
    QWidget::mouseReleaseEvent(event);
}

void LongLineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const std::size_t at = PositionAt(event->position().toPoint());
    using Mode = QTextLayout::CursorMode;
    // Going to the word's end and then back finds the word even when its first letter is clicked;
    // going back from there would reach the word before. Both ends are found before the cursor
    // moves, as a move may lay out another stretch.
    const std::size_t end = NextPosition(at, Mode::SkipWords);
    const std::size_t start = PreviousPosition(end, Mode::SkipWords);
    MoveCursor(start, false);
    MoveCursor(end, true);
    CopyToSelectionClipboard();
}

void LongLineEdit::CopyToSelectionClipboard() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only some platforms, such as X11, have this second clipboard, which the middle button pastes
    // from. An empty selection leaves its contents alone.
    if (m_cursor != m_anchor && clipboard->supportsSelection()) {
        clipboard->setText(SelectedText(), QClipboard::Selection);
    }
}

// Each item is enabled by the conditions its command checks, and Paste also needs text on the
// clipboard. The menu runs until it is closed, so the actions can refer to this field and the menu
// can live on the stack.
void LongLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    const auto text = [](std::string_view utf8) { return Utf16(utf8); };
    const bool selected = m_cursor != m_anchor;
    const bool editable = !m_readOnly;
    QMenu menu(this);
    const auto add = [&](std::string_view label, QKeySequence::StandardKey key, bool enabled,
                         auto&& action) {
        QAction* item = menu.addAction(text(label), this, action);
        item->setShortcut(key);
        item->setEnabled(enabled);
    };
    add(qt_texts::kUndoMenuItem, QKeySequence::Undo, editable && !m_undo.empty(),
        [this] { Undo(); });
    add(qt_texts::kRedoMenuItem, QKeySequence::Redo, editable && !m_redo.empty(),
        [this] { Redo(); });
    menu.addSeparator();
    add(qt_texts::kCutMenuItem, QKeySequence::Cut, editable && selected, [this] { Cut(); });
    add(qt_texts::kCopyMenuItem, QKeySequence::Copy, selected, [this] { Copy(); });
    add(qt_texts::kPasteMenuItem, QKeySequence::Paste,
        editable && !QGuiApplication::clipboard()->text().isEmpty(), [this] { Paste(); });
    add(qt_texts::kDeleteMenuItem, QKeySequence::UnknownKey, editable && selected,
        [this] { DeleteSelection(); });
    menu.addSeparator();
    add(qt_texts::kSelectAllMenuItem, QKeySequence::SelectAll, !m_text.empty(),
        [this] { SelectAll(); });
    menu.exec(event->globalPos());
}
