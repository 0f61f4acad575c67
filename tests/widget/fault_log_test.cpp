// Monitoring through the window while no entry can be written to the log file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <cstring>
#include <filesystem>

#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/long_line_edit.h"
#include "platform/posix/unique_fd.h"
#include "res/messages.h"
#include "res/resource.h"
#include "widget_test_support.h"

namespace fs = std::filesystem;

class FaultLogTest : public QObject {
    Q_OBJECT

  private slots:
    void monitoringGoesOnAndEveryEntryReportsItsFailedWrite();
    void whileTheFailureBoxIsOpenLaterFailuresAreCountedAndEveryEntryIsKept();
    void aLogThatIsNotARegularFileEndsTheStartUpAtOnce_data();
    void aLogThatIsNotARegularFileEndsTheStartUpAtOnce();
};

void FaultLogTest::monitoringGoesOnAndEveryEntryReportsItsFailedWrite() {
    WidgetTestEnvironment environment;
    const test_support::LogAtSizeLimit full(environment.WorkDir() / MainWindowLogic::kLogFileName);
    QVERIFY(full.Applied());
    RecordedPrograms programs(environment);
    // Outlives the survival wait, then ends: every check finds it gone.
    const QString commandLine = programs.Recorded("exec sleep 0.6");
    const QString restarted = RestartedEntry();

    // What failed while a report waited for its command is counted below it.
    const auto counted = [](int failures) {
        return QString::fromStdString(
            ComposeMessage(MessageId::LogFailuresWhileBoxShown, {std::to_string(failures)}));
    };
    CBoltmenderDlg dialog({}, kShortTimings);
    // How many entries the log box held as each report was shown.
    std::vector<int> entriesAtEachReport;
    environment.whileBoxIsOpen = [&](const MessageBoxRequest&) {
        entriesAtEachReport.push_back(int(EventLogEntries(dialog).size()));
    };
    bool monitoringThroughout = true;
    const auto restartedFourTimes = [&] {
        monitoringThroughout = monitoringThroughout && ShowsMonitoring(dialog);
        return EventLogEntries(dialog).count(restarted) >= 4;
    };
    RunModal(dialog, [&] {
        Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE")->setText(commandLine);
        Control<QPushButton>(dialog, "IDC_START")->click();
        QVERIFY(ShowsMonitoring(dialog));
        QTRY_VERIFY_WITH_TIMEOUT(restartedFourTimes(), 60000);
        QVERIFY(monitoringThroughout);
        Control<QPushButton>(dialog, "IDC_STOP")->click();
        QVERIFY(ShowsIdle(dialog));
        // The stop's report comes once the stop is done.
        QTRY_VERIFY_WITH_TIMEOUT(EventLogEntries(dialog).last().endsWith(counted(1).mid(1)), 10000);
        dialog.reject();
    });

    const QStringList entries = EventLogEntries(dialog);
    const qsizetype stopping = entries.indexOf(Text(IDS_STOPPING));
    QVERIFY(stopping >= 7);
    QCOMPARE(entries.first(), "Starting the application...\n\nCommand line: " + commandLine);
    QCOMPARE(entries[1], Text(IDS_STARTED));
    QCOMPARE(entries[2], counted(1));
    QCOMPARE(entries.mid(3, stopping - 3), QStringList(stopping - 3, restarted));
    QStringList last = entries.mid(stopping);
    // A relaunch under way when Stop was clicked reports within the stop.
    const bool lateRelaunch = last.size() == 4;
    if (lateRelaunch) {
        QCOMPARE(last[1], restarted);
        last.removeAt(1);
    }
    QCOMPARE(last,
             QStringList({Text(IDS_STOPPING), Text(IDS_STOPPED), counted(lateRelaunch ? 2 : 1)}));
    QVERIFY(programs.Pids().size() >= std::size_t(stopping - 2));

    // One report for the start, after it; one for each relaunch, once its
    // entry is on the screen; one for the stop, after it.
    std::vector<int> expected{2};
    for (int shown = 4; shown <= stopping; ++shown) expected.push_back(shown);
    expected.push_back(int(entries.size()) - 1);
    QCOMPARE(entriesAtEachReport, expected);
    for (const MessageBoxRequest& box : environment.boxes) {
        QCOMPARE(box.text, QString("\"Boltmender.log\" cannot be written in the folder \"%1\": %2.")
                               .arg(QString::fromStdString(environment.WorkDir().string()),
                                    QString(strerror(EFBIG))));
        QCOMPARE(box.icon, MessageIcon::Warning);
        QCOMPARE(box.buttons, MessageButtons::Ok);
    }
}

// The folder removed as a cleaner would: one box however many entries fail
// while it is open, and every entry in the log once the folder is back.
void FaultLogTest::whileTheFailureBoxIsOpenLaterFailuresAreCountedAndEveryEntryIsKept() {
    WidgetTestEnvironment environment;
    const fs::path work = environment.WorkDir();
    const QString folder = QString::fromStdString(work.string());
    CBoltmenderDlg dialog({}, kShortTimings);
    environment.whileBoxIsOpen = [&](const MessageBoxRequest&) {
        if (environment.boxes.size() != 1) return;
        dialog.Logic().LogEvent("second");
        dialog.Logic().LogEvent("third");
    };
    RunModal(dialog, [&] {
        fs::remove_all(work);
        dialog.Logic().LogEvent("first");
        fs::create_directory(work);
        dialog.Logic().LogEvent("fourth");
        dialog.reject();
    });

    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QCOMPARE(environment.boxes[0].text,
             QString("\"Boltmender.log\" cannot be opened in the folder \"%1\": %2.")
                 .arg(folder, QString(strerror(ENOENT))));
    const QString counted =
        "2 more entries could not be written to the log file while its failure was shown.";
    QCOMPARE(EventLogEntries(dialog), QStringList({"first", "second", "third", counted, "fourth"}));
    static const QRegularExpression timestamp(QString::fromLatin1(kTimestampPattern) + " - ");
    QString log = QString::fromStdString(LogFileBytes(environment));
    log.replace(timestamp, QString());
    QCOMPARE(log, "first\r\r\nsecond\r\r\nthird\r\r\n" + counted + "\r\r\nfourth\r\r\n");
}

void FaultLogTest::aLogThatIsNotARegularFileEndsTheStartUpAtOnce_data() {
    QTest::addColumn<QString>("kind");
    // Opening a FIFO for writing alone waits for a reader, while with a reader it succeeds at
    // once. The two rows therefore cover both the wait and an open that would seem to work.
    QTest::newRow("FIFO without a reader") << "fifo";
    QTest::newRow("FIFO with a reader") << "fifo with reader";
    QTest::newRow("device") << "/dev/null";
}

// A FIFO used to block the start-up for good, before any window. Started by
// hand, the user is there to read why it ends (with "-auto" the program is
// started all the same, and the box follows).
void FaultLogTest::aLogThatIsNotARegularFileEndsTheStartUpAtOnce() {
    QFETCH(QString, kind);
    WidgetTestEnvironment environment;
    environment.WriteProfile("[Boltmender]\nCmdLine=sleep 30\nAutoStart=1\n");
    const fs::path log = environment.WorkDir() / MainWindowLogic::kLogFileName;
    platform::UniqueFd reader;
    if (kind.startsWith("fifo")) {
        QCOMPARE(::mkfifo(log.c_str(), 0600), 0);
        if (kind == "fifo with reader") {
            reader.Reset(::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            QVERIFY(reader.IsValid());
        }
    } else {
        fs::create_symlink(kind.toStdString(), log);
    }

    CBoltmenderDlg dialog({}, kShortTimings);
    // The program's exit code says the start-up failed.
    QCOMPARE(dialog.Logic().RunMainWindow(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QCOMPARE(environment.boxes[0].text,
             QString("\"Boltmender.log\" cannot be opened in the folder \"%1\": it is not a "
                     "regular file.")
                 .arg(QString::fromStdString(fs::current_path().string())));
    QCOMPARE(environment.boxes[0].icon, MessageIcon::Warning);
    QCOMPARE(environment.boxes[0].title, QCoreApplication::applicationName());
    QVERIFY(Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE")->text().isEmpty());
    QVERIFY(ShowsIdle(dialog));
    if (reader.IsValid()) {
        char byte;
        QVERIFY(::read(reader.Get(), &byte, 1) <= 0);
    }
}

QTEST_MAIN(FaultLogTest)
#include "fault_log_test.moc"
