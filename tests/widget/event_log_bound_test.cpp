// The log box keeps its newest lines under a notice; the log file keeps everything.
#include <QScrollBar>
#include <QTest>

#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/event_log_view.h"
#include "res/messages.h"
#include "widget_test_support.h"

namespace {

EventLogView* Box(const CBoltmenderDlg& dialog) {
    return Control<EventLogView>(dialog, "IDC_EVENT_LOG");
}

// The text of the line at the top of the box's viewport.
QString TopLineInView(const EventLogView& box) { return box.Line(LogLineAt(box, {1, 5})); }

// The last line of text at the bottom of the box's viewport.
QString BottomLineInView(const EventLogView& box) {
    int line = LogLineAt(box, {1, box.viewport()->height() - 5});
    while (line > 0 && box.Line(line).isEmpty()) --line;
    return box.Line(line);
}

bool EndsWithEntry(const QString& line, int index) {
    return line.endsWith(QStringLiteral(" - entry %1").arg(index));
}

// As long as a relaunch entry, so that each wraps in the box.
void LogEntries(CBoltmenderDlg& dialog, int from, int to) {
    for (int i = from; i < to; ++i) {
        dialog.Logic().LogEvent(
            "The termination of the application was detected. The application was restarted "
            "successfully - entry " +
            std::to_string(i));
    }
}

}  // namespace

class EventLogBoundTest : public QObject {
    Q_OBJECT

  private slots:
    void pastTheBoundTheBoxKeepsTheNewestLinesUnderOneNotice();
    void scrolledUpTheTextInViewStaysWhileOldLinesGo();
};

void EventLogBoundTest::pastTheBoundTheBoxKeepsTheNewestLinesUnderOneNotice() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    const int entries = kEventLogMaxLines + 500;
    RunModal(dialog, [&] {
        LogEntries(dialog, 0, entries);
        dialog.reject();
    });
    EventLogView& box = *Box(dialog);
    const QString notice = QString::fromStdString(
        ComposeMessage(MessageId::OlderEntriesNotice, {MainWindowLogic::kLogFileName}));
    QCOMPARE(box.Line(0), notice);
    QCOMPARE(EventLogText(dialog).count(notice), 1);
    // The notice, then the newest entries and the empty line after the last one.
    const int lines = box.LineCount() - 1;
    QVERIFY2(lines <= kEventLogMaxLines && lines >= kEventLogMaxLines - kEventLogDropLines,
             qPrintable(QString::number(lines)));
    const int oldestKept = entries - (lines - 1);
    QVERIFY2(EndsWithEntry(box.Line(1), oldestKept), qPrintable(box.Line(1)));
    QVERIFY(EndsWithEntry(box.Line(box.LineCount() - 2), entries - 1));
    QCOMPARE(box.verticalScrollBar()->value(), box.verticalScrollBar()->maximum());
    QVERIFY2(EndsWithEntry(BottomLineInView(box), entries - 1), qPrintable(BottomLineInView(box)));

    const std::string file = LogFileBytes(environment);
    std::size_t lineEnds = 0;
    for (std::size_t at = file.find("\r\r\n"); at != std::string::npos;
         at = file.find("\r\r\n", at + 1)) {
        ++lineEnds;
    }
    QCOMPARE(lineEnds, std::size_t(entries));
    QVERIFY(file.find(" - entry 0\r\r\n") != std::string::npos);
}

void EventLogBoundTest::scrolledUpTheTextInViewStaysWhileOldLinesGo() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    RunModal(dialog, [&] {
        EventLogView& box = *Box(dialog);
        QScrollBar* scrollBar = box.verticalScrollBar();
        int logged = kEventLogMaxLines - 100;
        LogEntries(dialog, 0, logged);
        scrollBar->setValue(scrollBar->maximum() / 2);
        const QString reading = TopLineInView(box);
        QVERIFY(!reading.isEmpty());
        // The first batch brings the notice and drops lines; the next ones only drop.
        for (int batch = 0; batch < 3; ++batch) {
            LogEntries(dialog, logged, logged + 200);
            logged += 200;
            QCOMPARE(TopLineInView(box), reading);
            QVERIFY(scrollBar->value() < scrollBar->maximum());
        }
        QVERIFY(box.LineCount() <= 1 + kEventLogMaxLines);

        // Back at the end, the box follows the newest entry again.
        scrollBar->setValue(scrollBar->maximum());
        LogEntries(dialog, logged, logged + 200);
        logged += 200;
        QCOMPARE(scrollBar->value(), scrollBar->maximum());
        QVERIFY2(EndsWithEntry(BottomLineInView(box), logged - 1),
                 qPrintable(BottomLineInView(box)));
        dialog.reject();
    });
}

QTEST_MAIN(EventLogBoundTest)
#include "event_log_bound_test.moc"
