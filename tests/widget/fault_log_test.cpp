// Monitoring through the window while no entry can be written to the log file.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <numeric>

#include "app/boltmender_dlg.h"
#include "res/resource.h"
#include "widget_test_support.h"

namespace fs = std::filesystem;

class FaultLogTest : public QObject {
    Q_OBJECT

  private slots:
    void monitoringGoesOnAndEveryEntryReportsItsFailedWrite();
};

void FaultLogTest::monitoringGoesOnAndEveryEntryReportsItsFailedWrite() {
    WidgetTestEnvironment environment;
    fs::create_symlink("/dev/full", environment.WorkDir() / CBoltmenderDlg::kLogFileName);
    RecordedPrograms programs(environment);
    // Outlives the survival wait, then ends: every check finds it gone.
    const QString commandLine = programs.Recorded("exec sleep 0.6");
    const QString restarted = RestartedEntry();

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
        Control<QLineEdit>(dialog, "IDC_COMMAND_LINE")->setText(commandLine);
        Control<QPushButton>(dialog, "IDC_START")->click();
        QVERIFY(ShowsMonitoring(dialog));
        QTRY_VERIFY_WITH_TIMEOUT(restartedFourTimes(), 60000);
        QVERIFY(monitoringThroughout);
        Control<QPushButton>(dialog, "IDC_STOP")->click();
        QVERIFY(ShowsIdle(dialog));
        dialog.reject();
    });

    const QStringList entries = EventLogEntries(dialog);
    const qsizetype stopping = entries.indexOf(Text(IDS_STOPPING));
    QVERIFY(stopping >= 6);
    QCOMPARE(entries.first(), "Starting the application...\n\nCommand line: " + commandLine);
    QCOMPARE(entries[1], Text(IDS_STARTED));
    QCOMPARE(entries.mid(2, stopping - 2), QStringList(stopping - 2, restarted));
    QStringList last = entries.mid(stopping);
    // A relaunch under way when Stop was clicked reports after the stop.
    if (last.size() == 3 && last[2] == restarted) last.removeLast();
    QCOMPARE(last, QStringList({Text(IDS_STOPPING), Text(IDS_STOPPED)}));
    QVERIFY(programs.Pids().size() >= std::size_t(stopping - 1));

    // One report for each entry, shown once the entry is on the screen.
    std::vector<int> expected(std::size_t(entries.size()));
    std::iota(expected.begin(), expected.end(), 1);
    QCOMPARE(entriesAtEachReport, expected);
    for (const MessageBoxRequest& box : environment.boxes) {
        QCOMPARE(box.text,
                 QString("\"Boltmender.log\" cannot be written: No space left on device."));
        QCOMPARE(box.icon, MessageIcon::Warning);
        QCOMPARE(box.buttons, MessageButtons::Ok);
    }
}

QTEST_MAIN(FaultLogTest)
#include "fault_log_test.moc"
