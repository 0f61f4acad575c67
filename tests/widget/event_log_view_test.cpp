// The log box as a user and an assistive technology meet it: any part selected
// by mouse or keys and copied exactly, the text read with its offsets.
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>

#include "frontend/qt/event_log_view.h"
#include "frontend/qt/qt_ownership.h"

namespace {

// 61 units long, so with its line end the second line of the box starts at offset 62.
const QString kStarted =
    QStringLiteral("01/04/27 11.00.00 - The application was started successfully.");
// Wraps onto several rows in the box below.
const QString kRelaunched = QStringLiteral(
    "01/04/27 11.00.05 - The termination of the application was detected. The application "
    "was restarted successfully. The termination of the application was detected again.");
// Characters of two and of three UTF-8 bytes and one outside the BMP, all
// counted in UTF-16 units by offsets.
const QString kAccented =
    QString::fromUtf8("* ERROR: caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x94\x92 end");

// A shown, focused box holding the three lines above. The window is declared first because the box
// is created as its child.
struct Fixture {
    QWidget window;
    EventLogView* box = MakeChild<EventLogView>(&window);

    Fixture() {
        window.resize(320, 200);
        box->setGeometry(0, 0, 320, 200);
        // The closing line end gives the box a fourth, empty line, which the expected texts below
        // include as a last '\n'.
        box->Append(kStarted + '\n' + kRelaunched + '\n' + kAccented + '\n');
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
    }
    // Adds up the lines before this one, with one unit each for the line end. Sizes are in UTF-16
    // units, the same unit the box's offsets use.
    int OffsetOfLine(int line) const {
        int offset = 0;
        for (int i = 0; i < line; ++i) offset += int(box->Line(i).size()) + 1;
        return offset;
    }
    // In the coordinates of the viewport, which is where the tests send their mouse events.
    QPoint PointOf(int offset) const { return box->CharacterRect(offset).center(); }
};

}  // namespace

class EventLogViewTest : public QObject {
    Q_OBJECT

  private slots:
    void anyPartIsSelectedAndCopiedExactly_data();
    void anyPartIsSelectedAndCopiedExactly();
    void aSelectionStaysOnItsTextWhileOldLinesGo();
    void assistiveTechnologiesReadTheTextWithItsOffsets();
};

// Names the input that a data row wants; the switch in the test turns it into mouse or key events.
enum class Gesture {
    Drag,
    ShiftClick,
    DoubleClick,
    TripleClick,
    SelectAll,
    ShiftDownFromTheWrappedLine
};

void EventLogViewTest::anyPartIsSelectedAndCopiedExactly_data() {
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QString>("selected");
    // From "started" in the first line to "caf" in the third.
    const QString across = kStarted.mid(kStarted.indexOf("started")) + '\n' + kRelaunched + '\n' +
                           kAccented.left(kAccented.indexOf("caf") + 3);
    QTest::newRow("drag across three lines") << Gesture::Drag << across;
    QTest::newRow("shift-click") << Gesture::ShiftClick << across;
    // The word occurs twice in the line; the test clicks inside the first one.
    QTest::newRow("double-click a word") << Gesture::DoubleClick << QStringLiteral("detected");
    QTest::newRow("triple-click a line") << Gesture::TripleClick << kRelaunched;
    QTest::newRow("select all") << Gesture::SelectAll
                                << kStarted + '\n' + kRelaunched + '\n' + kAccented + '\n';
    // Where the first row ends depends on the font, so the expected text stays empty here and is
    // worked out in the test.
    QTest::newRow("shift+down from a wrapped line's start")
        << Gesture::ShiftDownFromTheWrappedLine << QString();
}

void EventLogViewTest::anyPartIsSelectedAndCopiedExactly() {
    QFETCH(Gesture, gesture);
    QFETCH(QString, selected);
    Fixture fixture;
    EventLogView& box = *fixture.box;
    QWidget* viewport = box.viewport();
    const int from = int(kStarted.indexOf("started"));
    // An end offset, one past the last selected character: "caf" is at 9 in its line, so the
    // selection stops before unit 12.
    const int to = fixture.OffsetOfLine(2) + int(kAccented.indexOf("caf") + 3);
    switch (gesture) {
        case Gesture::Drag:
            QTest::mousePress(viewport, Qt::LeftButton, {}, fixture.PointOf(from));
            QTest::mouseMove(viewport, fixture.PointOf(to - 1) + QPoint(1, 0));
            // Past the character's middle: the selection ends after it.
            QTest::mouseMove(viewport, box.CharacterRect(to - 1).topRight() + QPoint(0, 2));
            QTest::mouseRelease(viewport, Qt::LeftButton, {},
                                box.CharacterRect(to - 1).topRight() + QPoint(0, 2));
            break;
        case Gesture::ShiftClick:
            // Clicks close to a character's left edge put the caret in front of it. So the
            // character at "from" is selected and the one at "to" is not.
            QTest::mouseClick(viewport, Qt::LeftButton, {},
                              box.CharacterRect(from).topLeft() + QPoint(0, 2));
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier,
                              box.CharacterRect(to).topLeft() + QPoint(0, 2));
            break;
        case Gesture::DoubleClick: {
            const int inWord = fixture.OffsetOfLine(1) + int(kRelaunched.indexOf("detected")) + 3;
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, fixture.PointOf(inWord));
            break;
        }
        case Gesture::TripleClick: {
            // Some way into a line that wraps: the whole line must be selected, not just the row
            // under the mouse.
            const QPoint inLine = fixture.PointOf(fixture.OffsetOfLine(1) + 30);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, inLine);
            // Qt has no event for a triple click: it is a further press soon after a double-click
            // at the same place.
            QTest::mouseClick(viewport, Qt::LeftButton, {}, inLine);
            break;
        }
        case Gesture::SelectAll:
            QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
            break;
        case Gesture::ShiftDownFromTheWrappedLine: {
            const int lineStart = fixture.OffsetOfLine(1);
            // An empty selection just places the caret, here at the start of the wrapped line.
            box.Select(lineStart, lineStart);
            QTest::keyClick(&box, Qt::Key_Down, Qt::ShiftModifier);
            // One row of the wrapped line: its first row's text, up to where
            // the second starts.
            const QRect firstRow = box.CharacterRect(lineStart);
            QVERIFY(box.CharacterRect(box.CaretOffset()).top() > firstRow.top());
            selected = kRelaunched.left(box.CaretOffset() - lineStart);
            // Keeps the check from proving nothing: the expected text comes from the caret itself,
            // so it must be more than a few characters and less than the whole line.
            QVERIFY(selected.size() > 10 && selected.size() < kRelaunched.size());
            break;
        }
    }
    QCOMPARE(box.SelectedText(), selected);
    // The rows share one clipboard, and drag and shift-click expect the same text. Without this, a
    // copy that did nothing could pass on what the row before left there.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), selected);
}

void EventLogViewTest::aSelectionStaysOnItsTextWhileOldLinesGo() {
    Fixture fixture;
    EventLogView& box = *fixture.box;
    const int start = fixture.OffsetOfLine(2) + int(kAccented.indexOf("caf"));
    box.Select(start, start + 9);
    const QString selected = box.SelectedText();
    QVERIFY(selected.startsWith("caf"));
    box.Append(kStarted + '\n');
    // The notice of 32 units takes the place of a line of 61, so the text behind it moves 29 units
    // towards the start. The selection has to move with it, or it would cover other characters.
    box.DropOldest(1, QStringLiteral("Older entries: see the log file."));
    QCOMPARE(box.Line(0), QStringLiteral("Older entries: see the log file."));
    QCOMPARE(box.Line(1), kRelaunched);
    QCOMPARE(box.SelectedText(), selected);
}

void EventLogViewTest::assistiveTechnologiesReadTheTextWithItsOffsets() {
    Fixture fixture;
    EventLogView& box = *fixture.box;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(accessible);
    // The role says what kind of control it is; that it cannot be typed into is told by the states
    // checked next.
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().readOnly && accessible->state().multiLine);
    QVERIFY(!accessible->state().editable);
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text);
    const QString all = kStarted + '\n' + kRelaunched + '\n' + kAccented + '\n';
    QCOMPARE(text->characterCount(), int(all.size()));
    QCOMPARE(text->text(0, text->characterCount()), all);
    QCOMPARE(accessible->text(QAccessible::Value), all);

    // Past the characters of more than one byte, offsets still meet the text.
    const int end = fixture.OffsetOfLine(2) + int(kAccented.indexOf("end"));
    QCOMPARE(text->text(end, end + 3), QStringLiteral("end"));
    // Set through the interface and read from the box, then read back through the interface: both
    // must work on one and the same selection.
    text->setSelection(0, end, end + 3);
    QCOMPARE(box.SelectedText(), QStringLiteral("end"));
    // Start values that no selection has, so a call that leaves them untouched fails the
    // comparison.
    int start = -1;
    int stop = -1;
    text->selection(0, &start, &stop);
    QCOMPARE(std::pair(start, stop), std::pair(end, end + 3));
    // A character of the wrapped line's last row, and the point found again.
    const int late = fixture.OffsetOfLine(1) + int(kRelaunched.size()) - 4;
    const QRect rect = text->characterRect(late);
    QVERIFY(rect.isValid());
    // A point one pixel inside the left edge, so that it belongs to this character and not to the
    // gap after it. Both calls use screen coordinates.
    QCOMPARE(text->offsetAtPoint(rect.topLeft() + QPoint(1, rect.height() / 2)), late);
    text->setCursorPosition(late);
    QCOMPARE(text->cursorPosition(), late);
    // Placing the cursor must also drop the selection of "end" made above.
    QCOMPARE(text->selectionCount(), 0);

    // The viewport the text is drawn in is no object of its own, which would
    // say it has the focus too; the scroll bar of a full box stays.
    for (int i = 0; i < 20; ++i) box.Append(kStarted + '\n');
    // Waits, because the bar may come with a later pass of the event loop.
    QTRY_VERIFY(box.verticalScrollBar()->isVisible());
    QVERIFY(accessible->state().focused);
    bool scrollBarFound = false;
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        QVERIFY(child);
        // The two calls must be each other's inverse, or a client walking the tree would lose its
        // place.
        QCOMPARE(accessible->indexOfChild(child), i);
        QVERIFY(child->object() != box.viewport());
        QVERIFY(!child->state().focused);
        // Qt puts the scroll bar into a small container widget inside the scroll area, and that
        // container is the child found here, hence parent().
        scrollBarFound |= child->object() == box.verticalScrollBar()->parent();
    }
    QVERIFY(scrollBarFound);
}

QTEST_MAIN(EventLogViewTest)
#include "event_log_view_test.moc"
