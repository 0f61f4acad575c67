#include "event_log_bound.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariant>
#include <memory>

namespace {

// Marks the notice's block, so that no entry is ever taken for it.
constexpr int kNoticeState = 1;

bool HasNotice(const QTextDocument& document) {
    return document.firstBlock().userState() == kNoticeState;
}

void InsertNotice(QTextDocument& document, const QString& notice) {
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(notice + QLatin1Char('\n'));
    document.firstBlock().setUserState(kNoticeState);
}

// Marks a box whose bar already keeps to the end.
constexpr char kKeepsToTheEnd[] = "boltmenderKeepsToTheEnd";

// The lines wrap again, into more, after the entry is in: when the bar first
// comes and narrows the box, or when the box is laid out later. A view at the
// end before such a change stays at the end after it.
void KeepToTheEndAcrossNewLayouts(QPlainTextEdit& box) {
    if (box.property(kKeepsToTheEnd).toBool()) return;
    box.setProperty(kKeepsToTheEnd, true);
    QScrollBar* scrollBar = box.verticalScrollBar();
    auto lastMaximum = std::make_shared<int>(scrollBar->maximum());
    QObject::connect(scrollBar, &QScrollBar::rangeChanged, scrollBar,
                     [scrollBar, lastMaximum](int, int maximum) {
                         if (scrollBar->value() == *lastMaximum) scrollBar->setValue(maximum);
                         *lastMaximum = maximum;
                     });
}

}  // namespace

void AppendBounded(QPlainTextEdit& box, const QString& text, const QString& notice,
                   int dropOldestLines) {
    QTextDocument& document = *box.document();
    // Undo would keep every dropped line's text in the document.
    if (document.isUndoRedoEnabled()) document.setUndoRedoEnabled(false);
    KeepToTheEndAcrossNewLayouts(box);
    QScrollBar* scrollBar = box.verticalScrollBar();
    const bool followingTheEnd = scrollBar->value() == scrollBar->maximum();
    // The scroll bar counts laid-out lines; the block at the top and the line
    // within it are what stays put when lines above it go.
    const QTextBlock top = document.findBlockByLineNumber(scrollBar->value());
    const int topBlock = top.blockNumber();
    const int lineInTopBlock = scrollBar->value() - top.firstLineNumber();

    // Appending at the end costs the entry, not the whole log.
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);

    const int noticeBlocks = HasNotice(document) ? 1 : 0;
    const int excess = dropOldestLines;
    if (excess > 0) {
        if (noticeBlocks == 0) InsertNotice(document, notice);
        const QTextBlock firstDropped = document.findBlockByNumber(1);
        const QTextBlock firstKept = document.findBlockByNumber(1 + excess);
        cursor.setPosition(firstDropped.position());
        cursor.setPosition(firstKept.position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // The box keeps its top block's number, not its text: move back to the
        // text the user was reading, or to the oldest line left had it gone.
        if (!followingTheEnd) {
            const int shiftedTop = topBlock + 1 - noticeBlocks;
            int newTop = 0;
            int line = 0;
            if (noticeBlocks == 1 && topBlock == 0) {
                line = lineInTopBlock;
            } else if (shiftedTop - excess >= 1) {
                newTop = shiftedTop - excess;
                line = lineInTopBlock;
            } else {
                newTop = 1;
            }
            scrollBar->setValue(document.findBlockByNumber(newTop).firstLineNumber() + line);
        }
    }
    // The newest entry stays in view unless the user has scrolled up to read.
    if (followingTheEnd) scrollBar->setValue(scrollBar->maximum());
}
