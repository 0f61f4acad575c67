/*
 * Sends entries through the dialog's logic object and checks both places they end up: the bytes of
 * Boltmender.log and the text of the log box. Each test sets up its own WidgetTestEnvironment
 * before the dialog. Apart from the test of a failed start-up, they then log from inside RunModal
 * and leave it with reject(). Texts are compared after the run, scroll positions while the dialog
 * is still up. Line ends differ between the two places: CR CR LF on disk, a single LF on screen.
 * Message boxes raised on the way are read back from environment.boxes.
 */
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>

#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/event_log_view.h"
#include "frontend/qt/log_box_lines.h"
#include "platform/text_file.h"
#include "res/resource.h"
#include "widget_test_support.h"

namespace {

// Turns a pattern in which "<ts>" stands for a timestamp into an anchored regular expression.
QRegularExpression Entries(const std::string& pattern) {
    // The split comes before the escaping, so that the dots, stars and percent signs of log text
    // match literally while the timestamp pattern stays a live expression. For example "<ts> -
    // next" splits into an empty piece and " - next", and the join puts the timestamp pattern
    // between them.
    QStringList pieces = QString::fromStdString(pattern).split(QLatin1String("<ts>"));
    for (QString& piece : pieces) piece = QRegularExpression::escape(piece);
    // Anchored at both ends, so a stray entry, a doubled line end or a missing last one fails the
    // match instead of being skipped over.
    return QRegularExpression(
        QRegularExpression::anchoredPattern(pieces.join(QLatin1String(kTimestampPattern))),
        QRegularExpression::DotMatchesEverythingOption);
}

}  // namespace

class EventLogTest : public QObject {
    Q_OBJECT

  private slots:
    void entriesHaveTheirExactBytesOnDiskAndOnScreen();
    void anErrorEntryEndsItsLineOnceWhateverItsTextEndsWith_data();
    void anErrorEntryEndsItsLineOnceWhateverItsTextEndsWith();
    void anExistingLogIsAppendedTo();
    void aLogHeldByAnotherInstanceEndsTheStartUp();
    void everyFailedWriteIsReportedAndTheScreenKeepsTheEntry();
    void theNewestEntryStaysInViewUnlessTheUserScrolledUp();
    void theNewestEntryStaysInViewAsTheScrollBarComes();
    void aLineTooLongToLayOutIsShownCutAndWrittenWhole();
};

// The same run is checked twice, against the file and against the box, because the two differ in
// their line ends and either could go wrong alone.
void EventLogTest::entriesHaveTheirExactBytesOnDiskAndOnScreen() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    RunModal(dialog, [&] {
        dialog.Logic().LogEvent("The application was started successfully.");
        // The percent signs must come out unchanged: text that was used as a format string would
        // lose or garble them.
        dialog.Logic().LogEvent("50%s done, %d left, 100%");
        // An empty field: the starting entry, then an error entry that ends its own line.
        Control<QPushButton>(dialog, "IDC_START")->click();
        // Shows that the error entry closed its line: this timestamp must follow directly, with no
        // empty line between.
        dialog.Logic().LogEvent("next");
        dialog.reject();
    });
    const std::string expectedOnDisk =
        "<ts> - The application was started successfully.\r\r\n"
        "<ts> - 50%s done, %d left, 100%\r\r\n"
        "<ts> - Starting the application...\r\r\n\r\r\nCommand line: \r\r\n"
        "* ERROR: The command line is empty.\r\r\n<ts> - next\r\r\n";
    const std::string bytes = LogFileBytes(environment);
    QVERIFY2(Entries(expectedOnDisk).match(QString::fromStdString(bytes)).hasMatch(),
             bytes.c_str());

    // The text of the file again, with one "\n" for each "\r\r\n". The last "\n" counts too, as
    // the box ends in an empty line.
    const std::string expectedOnScreen =
        "<ts> - The application was started successfully.\n"
        "<ts> - 50%s done, %d left, 100%\n"
        "<ts> - Starting the application...\n\nCommand line: \n"
        "* ERROR: The command line is empty.\n<ts> - next\n";
    QVERIFY2(Entries(expectedOnScreen).match(EventLogText(dialog)).hasMatch(),
             qPrintable(EventLogText(dialog)));
    // The error entry comes with one critical box; the plain entries raise none.
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QCOMPARE(environment.boxes[0].text, QString("The command line is empty."));
    QCOMPARE(environment.boxes[0].icon, MessageIcon::Critical);
}

// The rows fit one rule: a missing line end is completed to CR LF, and then each LF goes to disk
// as CR LF. So "cut" becomes "cut\r\n" and is stored as "cut\r\r\n".
void EventLogTest::anErrorEntryEndsItsLineOnceWhateverItsTextEndsWith_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QString>("onScreen");
    QTest::newRow("no line end") << QByteArray("cut") << QByteArray("cut\r\r\n") << "cut\n";
    // The system's descriptions: written as they always were.
    QTest::newRow("CR LF") << QByteArray("words\r\n") << QByteArray("words\r\r\n") << "words\n";
    // Already ended, so nothing is added; the lone LF gains one CR on disk, which makes this the
    // one row with a single CR.
    QTest::newRow("LF") << QByteArray("words\n") << QByteArray("words\r\n") << "words\n";
    // Just the LF is missing here. Adding a whole CR LF would leave three CRs on disk instead of
    // two.
    QTest::newRow("CR") << QByteArray("words\r") << QByteArray("words\r\r\n") << "words\n";
    // Even an empty text takes up a line of its own, so the next entry does not run on behind "*
    // ERROR: ".
    QTest::newRow("empty") << QByteArray() << QByteArray("\r\r\n") << "\n";
}

void EventLogTest::anErrorEntryEndsItsLineOnceWhateverItsTextEndsWith() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, onDisk);
    QFETCH(QString, onScreen);
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    RunModal(dialog, [&] {
        dialog.Logic().LogError(text.toStdString());
        // A second entry makes the end of the first one visible: with a line end too few or too
        // many, its timestamp would not stand where the patterns below expect it.
        dialog.Logic().LogEvent("next");
        dialog.reject();
    });
    const std::string bytes = LogFileBytes(environment);
    QVERIFY2(Entries("* ERROR: " + onDisk.toStdString() + "<ts> - next\r\r\n")
                 .match(QString::fromStdString(bytes))
                 .hasMatch(),
             bytes.c_str());
    QVERIFY2(Entries("* ERROR: " + onScreen.toStdString() + "<ts> - next\n")
                 .match(EventLogText(dialog))
                 .hasMatch(),
             qPrintable(EventLogText(dialog)));
}

void EventLogTest::anExistingLogIsAppendedTo() {
    WidgetTestEnvironment environment;
    // Has a written-out timestamp, since these bytes go into the file as they are. Entries()
    // escapes them later, so they must survive unchanged at the start of the log.
    const std::string earlier = "01/01/26 10.00.00 - from an earlier run\r\r\n";
    test_support::WriteFile(environment.WorkDir() / "Boltmender.log", earlier);
    // The dialog is destroyed at the end of each round, before the next one starts. Two rounds
    // show that a log the program wrote itself is continued just like one it found.
    for (int run = 0; run < 2; ++run) {
        CBoltmenderDlg dialog({}, kShortTimings);
        RunModal(dialog, [&] {
            dialog.Logic().LogEvent("run " + std::to_string(run));
            dialog.reject();
        });
    }
    QVERIFY(Entries(earlier + "<ts> - run 0\r\r\n<ts> - run 1\r\r\n")
                .match(QString::fromStdString(LogFileBytes(environment)))
                .hasMatch());
}

void EventLogTest::aLogHeldByAnotherInstanceEndsTheStartUp() {
    WidgetTestEnvironment environment;
    // Settings and the switch would start monitoring, if the start-up got that far.
    environment.WriteProfile("[Boltmender]\nCmdLine=sleep 30\nAutoStart=1\n");
    // Stays open until the test ends, so the log is held during the whole start-up. Open() gives a
    // result that tests false on success, hence the negation.
    platform::TextFile otherInstance;
    QVERIFY(!otherInstance.Open("Boltmender.log"));

    CBoltmenderDlg dialog(QStringLiteral("-auto"), kShortTimings);
    // Catches a window that appears just for a moment. If an event loop runs during the start-up,
    // the timer reads the visibility then; if none runs, the flag stays false, which is right as
    // well.
    bool shown = false;
    QTimer::singleShot(0, &dialog, [&] { shown = dialog.isVisible(); });
    // The program's exit code says the start-up failed.
    QCOMPARE(dialog.Logic().RunMainWindow(), 1);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!shown);
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QCOMPARE(environment.boxes[0].icon, MessageIcon::Warning);
    QCOMPARE(environment.boxes[0].title, QCoreApplication::applicationName());
    QVERIFY(environment.boxes[0].text.contains("Boltmender.log"));
    QVERIFY(environment.boxes[0].text.contains("in use by another program"));
    // The log is opened by a bare file name, so the message has to tell the user which folder that
    // meant.
    QVERIFY(environment.boxes[0].text.contains(
        "in the folder \"" + QString::fromStdString(std::filesystem::current_path().string()) +
        "\""));
    // The profile's "sleep 30" must not have reached the field: the start-up ends before the
    // settings are shown, and nothing is being monitored.
    QVERIFY(Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE")->text().isEmpty());
    QVERIFY(ShowsIdle(dialog));
    QCOMPARE(LogFileBytes(environment), std::string());
}

void EventLogTest::everyFailedWriteIsReportedAndTheScreenKeepsTheEntry() {
    WidgetTestEnvironment environment;
    const test_support::LogAtSizeLimit full(environment.WorkDir() / "Boltmender.log");
    // Without the limit in force the writes would succeed and the missing boxes would point to the
    // wrong cause.
    QVERIFY(full.Applied());
    CBoltmenderDlg dialog({}, kShortTimings);
    RunModal(dialog, [&] {
        // Three entries, so that reporting just the first failure, or giving up on the log after
        // it, shows up as a wrong number of boxes.
        for (const char* message : {"first", "second", "third"}) dialog.Logic().LogEvent(message);
        dialog.reject();
    });
    QCOMPARE(environment.boxes.size(), std::size_t(3));
    for (const MessageBoxRequest& box : environment.boxes) {
        QVERIFY(box.text.contains("Boltmender.log"));
        // The system's own reason for a file at its size limit has to reach the user, not just the
        // name of the file.
        QVERIFY(box.text.contains(strerror(EFBIG)));
        QCOMPARE(box.icon, MessageIcon::Warning);
    }
    QVERIFY(Entries("<ts> - first\n<ts> - second\n<ts> - third\n")
                .match(EventLogText(dialog))
                .hasMatch());
}

void EventLogTest::theNewestEntryStaysInViewUnlessTheUserScrolledUp() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    RunModal(dialog, [&] {
        QScrollBar* scrollBar = Control<EventLogView>(dialog, "IDC_EVENT_LOG")->verticalScrollBar();
        for (int i = 0; i < 200; ++i) dialog.Logic().LogEvent("entry " + std::to_string(i));
        // Guards the next check: with nothing to scroll, value and maximum would both be 0 and
        // compare equal whatever the box did.
        QVERIFY(scrollBar->maximum() > 0);
        QCOMPARE(scrollBar->value(), scrollBar->maximum());
        // Away from the end, as if the user were reading older lines. The next entry must leave
        // the position alone; going back to the maximum turns the following on again.
        scrollBar->setValue(10);
        dialog.Logic().LogEvent("while reading");
        QCOMPARE(scrollBar->value(), 10);
        scrollBar->setValue(scrollBar->maximum());
        dialog.Logic().LogEvent("back at the end");
        QCOMPARE(scrollBar->value(), scrollBar->maximum());
        dialog.reject();
    });
}

// The bar comes when the text first overflows and narrows the box, which wraps
// the lines again into more: the end must still be in view after that.
void EventLogTest::theNewestEntryStaysInViewAsTheScrollBarComes() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    RunModal(dialog, [&] {
        auto* box = Control<EventLogView>(dialog, "IDC_EVENT_LOG");
        QScrollBar* scrollBar = box->verticalScrollBar();
        // The test is about the moment the bar arrives, so it has to start without one.
        QVERIFY(!scrollBar->isVisible());
        // Of every length up to a few lines, so that some end just short of
        // the box's width and wrap once the bar takes its share.
        for (int i = 0; i < 120 && !scrollBar->isVisible(); ++i) {
            // The length runs through i * 7 % 150: 0, 7, 14 and so on to 147, then 4, 11 and up
            // again. As 7 and 150 share no factor, no length comes twice in 120 rounds.
            dialog.Logic().LogEvent("entry " + std::to_string(i) + " " +
                                    std::string(std::size_t(i) * 7 % 150, 'w'));
            // Lets pending layout and show events run, so that the loop's condition sees a bar
            // that this entry brought.
            QCoreApplication::processEvents();
        }
        QVERIFY(scrollBar->isVisible());
        for (int i = 0; i < 20; ++i) {
            dialog.Logic().LogEvent("after " + std::to_string(i) + " " +
                                    std::string(std::size_t(i) * 11 % 150, 'w'));
            QCoreApplication::processEvents();
            QCOMPARE(scrollBar->value(), scrollBar->maximum());
        }
        // The bottom of the view shows the newest entry, or the empty line
        // that follows it.
        const QPoint bottom(1, box->viewport()->height() - 5);
        // The text ends in a line end, so the last line, LineCount() - 1, is empty and the newest
        // entry is at LineCount() - 2. Either one at the bottom is right.
        QVERIFY(LogLineAt(*box, bottom) >= box->LineCount() - 2);
        QVERIFY(box->Line(box->LineCount() - 2).contains("after 19"));
        dialog.reject();
    });
}

// A line with no place to wrap took seconds to lay out: 250 KB about 5 s.
void EventLogTest::aLineTooLongToLayOutIsShownCutAndWrittenWhole() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    const std::string longLine(300'000, 'a');
    const QString ellipsis = QString::fromUtf8("\xE2\x80\xA6");
    const std::size_t longest = std::size_t(kLongestShownLine);
    RunModal(dialog, [&] {
        // One entry of three lines: the cut applies to each line by itself, so the short ones
        // around the long one stay whole.
        dialog.Logic().LogEvent("first\r\n" + longLine + "\r\nlast");
        // Exactly at the limit, so it must be shown in full and without an ellipsis.
        dialog.Logic().AppendToEventLog(std::string(longest, 'c') + "\r\n");
        // A character of two UTF-16 units across the cut is left out whole.
        dialog.Logic().AppendToEventLog(std::string(longest - 1, 'b') + "\xF0\x9F\x98\x80z\r\n");
        dialog.reject();
    });
    const QStringList lines = EventLogText(dialog).split(QLatin1Char('\n'));
    // Three lines from the entry, the two appended ones and the empty line after the last line
    // end.
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines[0].endsWith(" - first"));
    QCOMPARE(lines[1], QString(kLongestShownLine, QLatin1Char('a')) + ellipsis);
    QCOMPARE(lines[2], QString("last"));
    QCOMPARE(lines[3], QString(kLongestShownLine, QLatin1Char('c')));
    // The pair would begin at the last unit allowed, so the cut moves back by one and the line
    // keeps one unit less than the limit before its ellipsis.
    QCOMPARE(lines[4], QString(kLongestShownLine - 1, QLatin1Char('b')) + ellipsis);
    QCOMPARE(lines[5], QString());
    // The file keeps every byte.
    const std::string bytes = LogFileBytes(environment);
    // The file ends with the logged entry: the two lines given to AppendToEventLog went to the box
    // alone.
    QVERIFY(bytes.ends_with(" - first\r\r\n" + longLine + "\r\r\nlast\r\r\n"));
}

QTEST_MAIN(EventLogTest)
#include "event_log_test.moc"
