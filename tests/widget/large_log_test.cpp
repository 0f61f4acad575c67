// A long-running session's worth of entries through the real window: the file
// keeps them all, the box the newest.
#include <unistd.h>

#include <QTest>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "app/log_box_limits.h"
#include "frontend/qt/boltmender_dlg.h"
#include "res/messages.h"
#include "widget_test_support.h"

namespace {

constexpr int kEntries = 100000;

std::string EntryText(int index) {
    char text[32];
    std::snprintf(text, sizeof text, "entry %06d", index);
    return text;
}

long long ResidentBytes() { return test_support::ResidentKiB() * 1024LL; }

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's allocator holds freed blocks back and shadows every byte, so
// resident memory says nothing about the box's own cost there.
constexpr bool kResidentMemoryIsTheBoxs = false;
#else
constexpr bool kResidentMemoryIsTheBoxs = true;
#endif

// Whether `text` starts with a timestamp, "dd/mm/yy hh.mm.ss".
template <class Text>
bool StartsWithTimestamp(const Text& text) {
    constexpr std::string_view kShape = "00/00/00 00.00.00";
    if (std::size_t(text.size()) < kShape.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const auto c = text[i];
        if (kShape[i] == '0' ? !(c >= '0' && c <= '9') : c != kShape[i]) return false;
    }
    return true;
}

}  // namespace

class LargeLogTest : public QObject {
    Q_OBJECT

  private slots:
    void aHundredThousandEntriesAreAllOnDiskAndTheNewestOnScreen();
};

void LargeLogTest::aHundredThousandEntriesAreAllOnDiskAndTheNewestOnScreen() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    long long growth = 0;
    qsizetype textBytes = 0;
    RunModal(dialog, [&] {
        // The first entries also lay out the box and fill the allocator's first pages.
        for (int i = 0; i < 100; ++i) dialog.Logic().LogEvent(EntryText(i));
        QTest::qWait(0);
        const long long before = ResidentBytes();
        // Entries come from commands and notifications, each in a turn of the
        // event loop; without those turns Qt holds on to what each entry left
        // to do (about 450 bytes of it) until the loop runs again.
        for (int i = 100; i < kEntries; ++i) {
            dialog.Logic().LogEvent(EntryText(i));
            if (i % 100 == 0) QTest::qWait(0);
        }
        QTest::qWait(0);
        growth = ResidentBytes() - before;
        textBytes = EventLogText(dialog).size() * qsizetype(sizeof(QChar));
        dialog.reject();
    });
    QVERIFY(environment.boxes.empty());

    // The box: the notice, then the newest entries and the empty line after the last.
    const QStringList lines = EventLogText(dialog).split('\n');
    QVERIFY(lines.size() <= 1 + kEventLogMaxLines);
    QVERIFY(lines.size() >= 1 + kEventLogMaxLines - kEventLogDropLines);
    QCOMPARE(lines.first(), QString::fromStdString(ComposeMessage(
                                MessageId::OlderEntriesNotice, {MainWindowLogic::kLogFileName})));
    QCOMPARE(lines.last(), QString());
    const int firstShown = kEntries - int(lines.size() - 2);
    for (int i = firstShown; i < kEntries; ++i) {
        const QString& line = lines[1 + i - firstShown];
        const QString expected = " - " + QString::fromStdString(EntryText(i));
        if (!StartsWithTimestamp(line) || line.mid(17) != expected) {
            QFAIL(qPrintable(QString("line %1 of the box is \"%2\"").arg(i).arg(line)));
        }
    }

    // Every entry on its own line with its exact line end, and nothing else.
    const std::string bytes = LogFileBytes(environment);
    std::size_t at = 0;
    for (int i = 0; i < kEntries; ++i) {
        const std::string expected = " - " + EntryText(i) + "\r\r\n";
        if (bytes.size() < at + 17 + expected.size() ||
            !StartsWithTimestamp(std::string_view(bytes).substr(at)) ||
            bytes.compare(at + 17, expected.size(), expected) != 0) {
            QFAIL(
                qPrintable(QString("entry %1 is not whole in the file at byte %2").arg(i).arg(at)));
        }
        at += 17 + expected.size();
    }
    QCOMPARE(at, bytes.size());

    // The box keeps the text and the laid-out lines of its entries only: about
    // 900 bytes a line of these where this was written. The bound is four times
    // the box's lines; a copy of the log per entry, or a leak, is far above.
    qInfo("resident memory grew by %lld bytes; the text in the box is %lld bytes", growth,
          static_cast<long long>(textBytes));
    if (kResidentMemoryIsTheBoxs)
        QVERIFY2(growth < 4000LL * kEventLogMaxLines,
                 qPrintable(QString("resident memory grew by %1 bytes").arg(growth)));
}

QTEST_MAIN(LargeLogTest)
#include "large_log_test.moc"
