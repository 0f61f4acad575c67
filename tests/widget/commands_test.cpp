/*
 * Drives the real dialog through its modal loop by filling the command field, clicking buttons,
 * sending keys or posting monitor messages, and then checks the buttons' state, the log on screen
 * and on disk, the recorded message boxes, the saved profile and the surviving processes. Each
 * test declares its environment before the dialog, so the dialog is destroyed while the
 * environment still exists. The steps run in a lambda given to RunModal and must end the loop
 * themselves, by a close, a reject, EndDialog or a quit. Relaunch results come either from short
 * shell scripts that really end or from notifications posted by hand, which need a running event
 * loop to arrive.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <thread>

#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/busy_wait.h"
#include "frontend/qt/long_line_edit.h"
#include "frontend/qt/program_file_dialog.h"
#include "platform/local_timestamp.h"
#include "res/messages.h"
#include "res/resource.h"
#include "widget_test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Replaces the whole content at once without key events, so it works wherever the focus is. Tests
// about keyboard input itself send keys with QTest instead.
void Type(CBoltmenderDlg& dialog, const QString& commandLine) {
    Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE")->setText(commandLine);
}
// The click is handled before this returns, so after Start the whole start wait is over and the
// state can be checked on the next line. A disabled button ignores the call.
void Click(CBoltmenderDlg& dialog, const char* symbol) {
    Control<QPushButton>(dialog, symbol)->click();
}

// Puts a message on the calling thread's queue as the monitor's own would be: 1 reports a restart,
// 0 a failed one, kMonitorCheckFailed a failed check. A null text is sent as a null pointer, not
// as an empty string, and `when` is the time the log entry must carry. Nothing is handled until
// the event loop runs, so callers wait with a QTRY macro.
void PostNotification(std::uintptr_t wParam, const char* text,
                      std::time_t when = std::time(nullptr)) {
    platform::PostThreadMessage(
        platform::CurrentThreadQueue(),
        {WM_MONITOR_NOTIFY, wParam, text ? std::make_unique<std::string>(text) : nullptr, when});
}

// Reads the profile from disk through a separate QSettings object. The file's existence is tested
// first, because a missing file would otherwise read as an empty command line and "never saved"
// would look like "saved empty".
std::string SavedCommandLine(const WidgetTestEnvironment& environment) {
    const fs::path profile = environment.ProfilePath();
    if (!fs::exists(profile)) return "<no profile>";
    return QSettings(QString::fromStdString(profile.string()), QSettings::IniFormat)
        .value("Boltmender/CmdLine")
        .toString()
        .toStdString();
}

}  // namespace

// Qt Test pairs a slot with its table by name alone: renaming one that has a _data partner means
// renaming both.
class CommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void startWithAnEmptyFieldFailsAndStaysIdle();
    void startThenStopLogsEachStepAndLeavesTheProgramRunning();
    void aRestartIsLoggedAsOneEntry();
    void aFailedRestartIsLoggedShownAndEndsMonitoring();
    void aNotificationWithoutTextStillReportsTheFailure();
    void aFailedCheckIsToldAsSuchAndEndsMonitoring();
    void aRelaunchUnderWayAtStopIsLoggedBeforeTheStop_data();
    void aRelaunchUnderWayAtStopIsLoggedBeforeTheStop();
    void inputDuringTheStartWaitIsDroppedWhileTheLoopRuns();
    void notificationsDuringABoxAreLoggedAtOnceWithTheirOwnTime();
    void closingWhileIdleAsksNothingAndSaves();
    void closingWhileMonitoringAsksFirst_data();
    void closingWhileMonitoringAsksFirst();
    void escapeAsksWhileMonitoringAndNeverSaves_data();
    void escapeAsksWhileMonitoringAndNeverSaves();
    void theSessionManagersQuitEndsTheWindowAsALogoutDoes();
    void theAutoSwitchStartsMonitoringMinimized_data();
    void theAutoSwitchStartsMonitoringMinimized();
    void aFailingAutomaticStartRestoresTheWindowBeforeItsBox();
    void browseReplacesTheWholeFieldWithTheQuotedPath();
    void theFocusMovesToTheButtonThatComesOn();
};

// The start is refused without any program being involved. The window is idle again afterwards, so
// reject() can end the loop without a question.
void CommandsTest::startWithAnEmptyFieldFailsAndStaysIdle() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    RunModal(dialog, [&] {
        Click(dialog, "IDC_START");
        QVERIFY(ShowsIdle(dialog));
        dialog.reject();
    });
    // The starting entry is written before the line is found to be empty, so the error follows a
    // blank "Command line: " directly, with no timestamp of its own.
    QVERIFY(EventLogText(dialog).endsWith(
        "Command line: \n* ERROR: " + Text(IDS_EMPTY_COMMAND_LINE) + "\n"));
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QCOMPARE(environment.boxes[0].text, Text(IDS_EMPTY_COMMAND_LINE));
    QCOMPARE(environment.boxes[0].icon, MessageIcon::Critical);
    QCOMPARE(environment.boxes[0].buttons, MessageButtons::Ok);
}

void CommandsTest::startThenStopLogsEachStepAndLeavesTheProgramRunning() {
    WidgetTestEnvironment environment;
    RecordedPrograms programs(environment);
    CBoltmenderDlg dialog({}, kShortTimings);
    // exec replaces the shell with sleep under the same process id, so a pid noted by the shell
    // stays that of the long-running program.
    const QString commandLine = programs.Recorded("exec sleep 30");
    RunModal(dialog, [&] {
        Type(dialog, commandLine);
        Click(dialog, "IDC_START");
        QVERIFY(ShowsMonitoring(dialog));
        Click(dialog, "IDC_STOP");
        QVERIFY(ShowsIdle(dialog));
        dialog.reject();
    });
    QCOMPARE(EventLogEntries(dialog),
             QStringList({"Starting the application...\n\nCommand line: " + commandLine,
                          Text(IDS_STARTED), Text(IDS_STOPPING), Text(IDS_STOPPED)}));
    QVERIFY(environment.boxes.empty());
    // One pid shows that neither button launched a second copy; that it is still alive shows that
    // Stop ends the watching and not the program.
    QCOMPARE(programs.Pids().size(), std::size_t(1));
    QVERIFY(test_support::IsAlive(programs.Pids()[0]));
}

void CommandsTest::aRestartIsLoggedAsOneEntry() {
    WidgetTestEnvironment environment;
    RecordedPrograms programs(environment);
    CBoltmenderDlg dialog({}, kShortTimings);
    RunModal(dialog, [&] {
        // Every run ends after 0.6 s, so restarts go on for as long as the dialog monitors. That
        // is why at least two pids are expected below, not exactly two.
        Type(dialog, programs.Recorded("sleep 0.6"));
        Click(dialog, "IDC_START");
        QTRY_VERIFY_WITH_TIMEOUT(EventLogEntries(dialog).contains(RestartedEntry()), 30000);
        QVERIFY(ShowsMonitoring(dialog));
        // Ends the loop while monitoring is still on; reject() would bring up the confirmation
        // question here.
        dialog.EndDialog(IDCANCEL);
    });
    QVERIFY(environment.boxes.empty());
    QVERIFY(programs.Pids().size() >= 2);
}

void CommandsTest::aFailedRestartIsLoggedShownAndEndsMonitoring() {
    WidgetTestEnvironment environment;
    RecordedPrograms programs(environment);
    CBoltmenderDlg dialog({}, kShortTimings);
    // The box joins two messages: the detected termination, then the restart failure with the
    // reason in place of its %s.
    const QString failure = Text(IDS_TERMINATION_DETECTED) +
                            Text(IDS_RESTART_FAILED).replace("%s", Text(IDS_ENDED_AT_ONCE));
    RunModal(dialog, [&] {
        // The first run lasts long enough to count as started; the next one exits at once, so the
        // relaunch fails with the "ended at once" reason. No click follows: the failure alone must
        // bring the window back to idle.
        Type(dialog, programs.OnceThen("sleep 0.6", "exit 0"));
        Click(dialog, "IDC_START");
        QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dialog), 30000);
        dialog.reject();
    });
    QVERIFY(
        EventLogEntries(dialog).last().startsWith(Text(IDS_TERMINATION_DETECTED) + "\nWARNING!"));
    QVERIFY(EventLogText(dialog).endsWith("Error details: " + Text(IDS_ENDED_AT_ONCE) + "\n"));
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QCOMPARE(environment.boxes[0].text, failure);
    QCOMPARE(environment.boxes[0].icon, MessageIcon::Critical);
    // On disk every LF of the entry gains a CR.
    const std::string onDisk = QString(failure + "\r\n").replace("\n", "\r\n").toStdString();
    // A line break that was already CR LF therefore reaches the file as CR CR LF: "x\r\n" becomes
    // "x\r\r\n".
    QVERIFY(LogFileBytes(environment).ends_with(onDisk));
}

// The failure must be reported even when its reason is a null pointer, and even though nothing was
// started first.
void CommandsTest::aNotificationWithoutTextStillReportsTheFailure() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    RunModal(dialog, [&] {
        PostNotification(0, nullptr);
        QTRY_COMPARE(environment.boxes.size(), std::size_t(1));
        dialog.reject();
    });
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    // Two blanks end the text: one belongs to the message after the colon, as in "Error details:
    // gone", and the other stands in for the missing reason.
    QVERIFY(environment.boxes[0].text.endsWith("Error details:  "));
}

void CommandsTest::aFailedCheckIsToldAsSuchAndEndsMonitoring() {
    WidgetTestEnvironment environment;
    RecordedPrograms programs(environment);
    CBoltmenderDlg dialog({}, kShortTimings);
    const QString expected =
        QString::fromStdString(ComposeMessage(MessageId::CheckFailed, {"Invalid argument\r\n"}));
    RunModal(dialog, [&] {
        // This program keeps running, so the posted message is the only reason for monitoring to
        // end.
        Type(dialog, programs.Recorded("exec sleep 30"));
        Click(dialog, "IDC_START");
        QVERIFY(ShowsMonitoring(dialog));
        // The reason carries its own CR LF, as does the text composed above, so the comparison
        // also covers how that line break is passed on.
        PostNotification(kMonitorCheckFailed, "Invalid argument\r\n");
        QTRY_COMPARE(environment.boxes.size(), std::size_t(1));
        QVERIFY(ShowsIdle(dialog));
        dialog.reject();
    });
    QCOMPARE(environment.boxes[0].text, expected);
    // No termination was detected: the entry does not say there was one.
    QCOMPARE(EventLogEntries(dialog).last(), QString(expected).replace("\r\n", "\n").trimmed());
}

void CommandsTest::aRelaunchUnderWayAtStopIsLoggedBeforeTheStop_data() {
    QTest::addColumn<bool>("relaunchSucceeds");
    QTest::newRow("success") << true;
    QTest::newRow("failure") << false;
}

// Stop is pressed while a relaunch is still waiting to see whether its program stays up. The
// outcome has to be logged between "stopping" and "stopped", and the box for a failure must not
// open before that log is complete.
void CommandsTest::aRelaunchUnderWayAtStopIsLoggedBeforeTheStop() {
    QFETCH(bool, relaunchSucceeds);
    WidgetTestEnvironment environment;
    RecordedPrograms programs(environment);
    // A relaunch that takes a second, so that Stop waits for it.
    CBoltmenderDlg dialog({}, {std::chrono::milliseconds(1000), std::chrono::milliseconds(200)});
    // Copied when the box opens, so that it can later be compared with the final log.
    QStringList entriesAtTheBox;
    environment.whileBoxIsOpen = [&](const MessageBoxRequest&) {
        entriesAtTheBox = EventLogEntries(dialog);
    };
    RunModal(dialog, [&] {
        // The first run has to outlast the start's wait of 1000 ms, which 1.1 s does by a tenth of
        // a second; it then ends soon after monitoring has begun. The second script decides
        // whether the relaunch holds.
        Type(dialog, programs.OnceThen("sleep 1.1", relaunchSucceeds ? "exec sleep 30" : "exit 0"));
        Click(dialog, "IDC_START");
        QVERIFY(ShowsMonitoring(dialog));
        // The second pid appears as the relaunch begins.
        QVERIFY(test_support::WaitUntil([&] { return programs.Pids().size() == 2; }, 30s));
        Click(dialog, "IDC_STOP");
        QVERIFY(ShowsIdle(dialog));
        // Checked straight after the click: starting, started, stopping, the relaunch's outcome
        // and stopped are all logged by the time Stop returns.
        QCOMPARE(EventLogEntries(dialog).size(), 5);
        // A failure's box comes once the command is done.
        QTRY_COMPARE(environment.boxes.size(), std::size_t(relaunchSucceeds ? 0 : 1));
        // In the success row the comparison above passes at once with zero boxes, so this pause
        // gives a late box or a late change of state time to show itself.
        QTest::qWait(200);
        QVERIFY(ShowsIdle(dialog));
        dialog.reject();
    });
    const QStringList entries = EventLogEntries(dialog);
    QCOMPARE(entries.size(), 5);
    QCOMPARE(entries.mid(1, 2), QStringList({Text(IDS_STARTED), Text(IDS_STOPPING)}));
    QCOMPARE(entries[4], Text(IDS_STOPPED));
    if (relaunchSucceeds) {
        QCOMPARE(entries[3], RestartedEntry());
        QVERIFY(environment.boxes.empty());
    } else {
        QVERIFY(entries[3].contains("WARNING!"));
        QCOMPARE(environment.boxes.size(), std::size_t(1));
        // Equal lists mean that "stopped" was already logged when the box opened and that nothing
        // was added after it.
        QCOMPARE(entriesAtTheBox, entries);
    }
}

void CommandsTest::inputDuringTheStartWaitIsDroppedWhileTheLoopRuns() {
    WidgetTestEnvironment environment;
    RecordedPrograms programs(environment);
    // A start wait of 1500 ms leaves a 10 ms ticker ample time to act in the middle of it.
    CBoltmenderDlg dialog({}, {std::chrono::milliseconds(1500), std::chrono::milliseconds(60000)});
    const QString commandLine = programs.Recorded("exec sleep 30");
    int ticksDuringTheWait = 0;
    bool triedDuringTheWait = false;
    QTimer ticker;
    // Ticks count only while the dialog is busy. The first of them tries every kind of input once,
    // and later ones merely show that events are still being processed.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!dialog.Logic().IsBusy()) return;
        if (++ticksDuringTheWait != 1) return;
        triedDuringTheWait = true;
        auto* field = Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE");
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, "typed");
        QTest::mouseClick(Control<QPushButton>(dialog, "IDC_START"), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(dialog, "IDC_STOP"), Qt::LeftButton);
        // Unlike the mouse clicks above, click() and close() do not go through mouse or key
        // events, so discarding input events alone would not stop them.
        Click(dialog, "IDC_START");
        dialog.close();
        QTest::keyClick(field, Qt::Key_Escape);
    });
    RunModal(dialog, [&] {
        Type(dialog, commandLine);
        ticker.start(10);
        Click(dialog, "IDC_START");
        ticker.stop();
        // Guards the test itself: had no tick fallen within the wait, nothing would have been
        // tried and the checks below would prove nothing.
        QVERIFY(triedDuringTheWait);
        QVERIFY(dialog.isVisible());
        QVERIFY(ShowsMonitoring(dialog));
        QTest::qWait(300);  // anything queued would come now
        QVERIFY(dialog.isVisible());
        QVERIFY(ShowsMonitoring(dialog));
        auto* field = Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE");
        QCOMPARE(field->text(), commandLine);
        // Input counts again once the wait is over.
        QTest::keyClicks(field, "x");
        QCOMPARE(field->text(), commandLine + "x");
        // Still monitoring: Escape would ask first.
        dialog.EndDialog(IDCANCEL);
    });
    // The loop ran on through the wait, not only once.
    QVERIFY2(ticksDuringTheWait > 3, qPrintable(QString::number(ticksDuringTheWait)));
    // A second start or a stop that had slipped through would have added entries here and, for a
    // start, another pid.
    QCOMPARE(EventLogEntries(dialog),
             QStringList({"Starting the application...\n\nCommand line: " + commandLine,
                          Text(IDS_STARTED)}));
    QCOMPARE(programs.Pids().size(), std::size_t(1));
    QVERIFY(environment.boxes.empty());
}

// Messages that arrive while a box is open must be logged right then, stamped with the time they
// carry, while the box for the failure waits its turn.
void CommandsTest::notificationsDuringABoxAreLoggedAtOnceWithTheirOwnTime() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    // Hours away from now, as after a box left open overnight: an entry stamped
    // when it is handled would show it.
    const std::time_t restartedAt = std::time(nullptr) - 5 * 3600;
    // 61 seconds apart, so that both the minute and the second differ: 10:00:00 is followed by
    // 10:01:01, and the two stamps can't be confused.
    const std::time_t failedAt = restartedAt + 61;
    const std::string restarted =
        platform::LocalTimestamp(restartedAt) + " - " + RestartedEntry().toStdString() + "\r\r\n";
    const std::string failed = platform::LocalTimestamp(failedAt) + " - " +
                               Text(IDS_TERMINATION_DETECTED).toStdString() + "\r\r\nWARNING!";
    std::string fileWhileOpen;
    std::size_t boxesWhileOpen = 0;
    environment.whileBoxIsOpen = [&](const MessageBoxRequest&) {
        // The hook runs for the failure's own box as well. Without this check that box would post
        // another failure, which would bring yet another box.
        if (environment.boxes.size() != 1) return;
        PostNotification(1, nullptr, restartedAt);
        PostNotification(0, "gone", failedAt);
        // Waiting here runs the event loop inside the open box, which is what lets the posted
        // messages be handled before it closes.
        QTRY_VERIFY(LogFileBytes(environment).ends_with("Error details: gone\r\r\n"));
        // Kept as a copy, since reading the file after the box has closed could not tell when the
        // entries were written.
        fileWhileOpen = LogFileBytes(environment);
        QTest::qWait(200);  // the failure's own box must not come on top of this one
        boxesWhileOpen = environment.boxes.size();
    };
    RunModal(dialog, [&] {
        Click(dialog, "IDC_START");  // empty field: an error box
        QTRY_COMPARE(environment.boxes.size(), std::size_t(2));
        dialog.reject();
    });
    const std::size_t restartedAtPos = fileWhileOpen.find(restarted);
    QVERIFY(restartedAtPos != std::string::npos);
    QVERIFY(fileWhileOpen.find(failed) > restartedAtPos);
    // Needed besides the order check: find() returns npos, the largest value, for a missing text,
    // and that would count as coming later.
    QVERIFY(fileWhileOpen.find(failed) != std::string::npos);
    QCOMPARE(boxesWhileOpen, std::size_t(1));
    QVERIFY(environment.boxes[1].text.endsWith("Error details: gone"));
    // The screen has the same entries in the same order.
    const QStringList entries = EventLogEntries(dialog);
    // The failed start and its error form one entry, because the error has no timestamp; the
    // restart and the failure are the other two.
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[1], RestartedEntry());
    QVERIFY(entries[2].endsWith("Error details: gone"));
    QVERIFY(EventLogText(dialog).contains(
        QString::fromStdString(platform::LocalTimestamp(failedAt) + " - " +
                               Text(IDS_TERMINATION_DETECTED).toStdString())));
}

// Closing the window while idle saves the typed line although it was never started, and leaves no
// entry in the log.
void CommandsTest::closingWhileIdleAsksNothingAndSaves() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    const int result = RunModal(dialog, [&] {
        Type(dialog, "sleep 42");
        dialog.close();
    });
    QCOMPARE(result, IDCANCEL);
    QVERIFY(environment.boxes.empty());
    QVERIFY(EventLogText(dialog).isEmpty());
    QCOMPARE(SavedCommandLine(environment), std::string("sleep 42"));
}

void CommandsTest::closingWhileMonitoringAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void CommandsTest::closingWhileMonitoringAsksFirst() {
    QFETCH(bool, yes);
    WidgetTestEnvironment environment;
    environment.answerToQuestions = yes ? MessageAnswer::Yes : MessageAnswer::No;
    RecordedPrograms programs(environment);
    bool stillOpen = false;
    {
        // The inner scope destroys the dialog before the file, the profile and the program are
        // checked, so these show the state after the teardown.
        CBoltmenderDlg dialog({}, kShortTimings);
        RunModal(dialog, [&] {
            Type(dialog, programs.Recorded("exec sleep 30"));
            Click(dialog, "IDC_START");
            dialog.close();
            stillOpen = dialog.isVisible() && ShowsMonitoring(dialog);
            // After "No" the loop is still running and has to be ended by hand. EndDialog neither
            // asks nor saves nor logs, so one box, two entries and no profile remain in that row.
            if (stillOpen) dialog.EndDialog(IDCANCEL);
        });
        QCOMPARE(environment.boxes.size(), std::size_t(1));
        QCOMPARE(environment.boxes[0].text, Text(IDS_CONFIRM_CLOSE));
        QCOMPARE(environment.boxes[0].icon, MessageIcon::Warning);
        QCOMPARE(environment.boxes[0].buttons, MessageButtons::YesNo);
        QCOMPARE(stillOpen, !yes);
        // Starting and started, plus the closing entry only after "Yes".
        QCOMPARE(EventLogEntries(dialog).size(), yes ? 3 : 2);
    }
    if (yes) {
        // The entry's text ends in CR LF on disk from its own LF, and the entry's final CR LF
        // becomes CR CR LF, hence the uneven ending.
        QVERIFY(LogFileBytes(environment).ends_with(" - Boltnemder was closed.\r\n\r\r\n"));
        // Relies on Recorded() giving the same command line each time it is called with the same
        // script.
        QCOMPARE(SavedCommandLine(environment), programs.Recorded("exec sleep 30").toStdString());
    } else {
        QCOMPARE(SavedCommandLine(environment), std::string("<no profile>"));
    }
    // The teardown stopped the monitoring; the program keeps running.
    QVERIFY(test_support::IsAlive(programs.Pids()[0]));
}

void CommandsTest::escapeAsksWhileMonitoringAndNeverSaves_data() {
    QTest::addColumn<bool>("monitoring");
    QTest::addColumn<bool>("yes");
    // No question is asked while idle, so the answer in this row has no effect.
    QTest::newRow("idle") << false << false;
    QTest::newRow("monitoring, no") << true << false;
    QTest::newRow("monitoring, yes") << true << true;
}

// Escape differs from closing the window: it asks the same question while monitoring, but the
// command line isn't saved in any row, not even after "Yes".
void CommandsTest::escapeAsksWhileMonitoringAndNeverSaves() {
    QFETCH(bool, monitoring);
    QFETCH(bool, yes);
    WidgetTestEnvironment environment;
    environment.answerToQuestions = yes ? MessageAnswer::Yes : MessageAnswer::No;
    RecordedPrograms programs(environment);
    bool stillOpen = false;
    bool stillMonitoring = false;
    {
        CBoltmenderDlg dialog({}, kShortTimings);
        const int result = RunModal(dialog, [&] {
            Type(dialog, programs.Recorded("exec sleep 30"));
            if (monitoring) Click(dialog, "IDC_START");
            // Also when the focus is in the event log box.
            QTest::keyClick(Control<EventLogView>(dialog, "IDC_EVENT_LOG"), Qt::Key_Escape);
            stillOpen = dialog.isVisible();
            stillMonitoring = stillOpen && ShowsMonitoring(dialog);
            // Needed only for "monitoring, no"; in the other rows the key has already ended the
            // loop. Both ways give IDCANCEL.
            if (stillOpen) dialog.EndDialog(IDCANCEL);
        });
        QCOMPARE(result, IDCANCEL);
        QCOMPARE(stillOpen, monitoring && !yes);
        QCOMPARE(stillMonitoring, monitoring && !yes);
        QStringList entries;
        if (monitoring) {
            entries << "Starting the application...\n\nCommand line: " +
                           programs.Recorded("exec sleep 30")
                    << Text(IDS_STARTED);
        }
        if (yes) entries << Text(IDS_CLOSED).trimmed();
        QCOMPARE(EventLogEntries(dialog), entries);
    }
    QCOMPARE(environment.boxes.size(), std::size_t(monitoring ? 1 : 0));
    if (monitoring) {
        QCOMPARE(environment.boxes[0].text, Text(IDS_CONFIRM_CLOSE));
        QCOMPARE(environment.boxes[0].buttons, MessageButtons::YesNo);
        QCOMPARE(environment.boxes[0].icon, MessageIcon::Warning);
    }
    if (yes) QVERIFY(LogFileBytes(environment).ends_with(" - Boltnemder was closed.\r\n\r\r\n"));
    QCOMPARE(SavedCommandLine(environment), std::string("<no profile>"));
    // The idle row never started its program, so there is no first pid to take below.
    if (!monitoring) return;
    // Nothing watches the program any more: ended now, it stays ended.
    const pid_t pid = programs.Pids()[0];
    QVERIFY(test_support::IsAlive(pid));
    test_support::KillAll({pid});
    // Time for a watcher that had outlived the dialog to notice the end and launch the program
    // again, which would add a second pid.
    QTest::qWait(1500);
    QCOMPARE(programs.Pids().size(), std::size_t(1));
}

// The session manager's word to quit reaches a Qt program as Quit, which Qt
// would turn into a close: the question would hold the logout back.
void CommandsTest::theSessionManagersQuitEndsTheWindowAsALogoutDoes() {
    WidgetTestEnvironment environment;
    RecordedPrograms programs(environment);
    CBoltmenderDlg dialog({}, kShortTimings);
    const int result = RunModal(dialog, [&] {
        Type(dialog, programs.Recorded("exec sleep 30"));
        Click(dialog, "IDC_START");
        QEvent quit(QEvent::Quit);
        // sendEvent delivers the event before it returns. No reject() follows, because the quit
        // itself has to end the loop.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    });
    QCOMPARE(result, IDCANCEL);
    QVERIFY(environment.boxes.empty());
    // Started, then closed: nothing asked, nothing between.
    QCOMPARE(EventLogEntries(dialog).size(), 3);
    QVERIFY(LogFileBytes(environment).ends_with(" - Boltnemder was closed.\r\n\r\r\n"));
    // As with Escape, the typed line is not saved, although the closing entry is logged.
    QCOMPARE(SavedCommandLine(environment), std::string("<no profile>"));
    QVERIFY(test_support::IsAlive(programs.Pids()[0]));
}

// The switch counts wherever "-auto" occurs in the argument text, in capitals or not: "x--autoy"
// holds it, while in "-au to" the blank breaks it up.
void CommandsTest::theAutoSwitchStartsMonitoringMinimized_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<bool>("automatic");
    QTest::newRow("-auto") << "-auto" << true;
    QTest::newRow("capitals") << "-AUTO" << true;
    QTest::newRow("followed by letters") << "-Automatic" << true;
    QTest::newRow("inside another argument") << "x--autoy" << true;
    QTest::newRow("second argument") << "--verbose -auto" << true;
    QTest::newRow("none") << "" << false;
    QTest::newRow("without the dash") << "auto" << false;
    QTest::newRow("split") << "-au to" << false;
}

void CommandsTest::theAutoSwitchStartsMonitoringMinimized() {
    QFETCH(QString, arguments);
    QFETCH(bool, automatic);
    WidgetTestEnvironment environment;
    RecordedPrograms programs(environment);
    // Stored before the dialog is built, so that an automatic start has a line to run. The
    // temporary QSettings writes its changes when it is destroyed at the end of the statement.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Fenwyk",
              QCoreApplication::applicationName())
        .setValue("Boltmender/CmdLine", programs.Recorded("exec sleep 30"));
    CBoltmenderDlg dialog(arguments, kShortTimings);
    RunModal(dialog, [&] {
        // The start is already over when the steps begin, so monitoring is compared at once;
        // minimizing may take effect later through the event loop and is waited for.
        QCOMPARE(ShowsMonitoring(dialog), automatic);
        QTRY_COMPARE(dialog.isMinimized(), automatic);
        dialog.EndDialog(IDCANCEL);
    });
    // In the rows without the switch the stored line must be left unstarted.
    QCOMPARE(programs.Pids().size(), std::size_t(automatic ? 1 : 0));
    QVERIFY(environment.boxes.empty());
}

// No command line is stored, so the automatic start fails as an empty field does. A box over a
// minimized window would be easy to miss, so the window has to be back first.
void CommandsTest::aFailingAutomaticStartRestoresTheWindowBeforeItsBox() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog(QStringLiteral("-auto"), kShortTimings);
    bool shownNormally = false;
    environment.whileBoxIsOpen = [&](const MessageBoxRequest&) {
        // Taken while the box is open; the window's state afterwards would not show which came
        // first.
        shownNormally = dialog.isVisible() && !dialog.isMinimized();
    };
    RunModal(dialog, [&] {
        QVERIFY(ShowsIdle(dialog));
        QVERIFY(!dialog.isMinimized());
        dialog.reject();
    });
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QCOMPARE(environment.boxes[0].text, Text(IDS_EMPTY_COMMAND_LINE));
    QVERIFY(shownNormally);
}

void CommandsTest::browseReplacesTheWholeFieldWithTheQuotedPath() {
    // A plain path stays bare; one with a blank, a quote or a dollar sign is put in single quotes.
    // A quote inside closes the quoting, adds an escaped quote and opens it again, so it's becomes
    // 'it'\''s'.
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin/plain", "/usr/bin/plain"},
        {"/opt/My Programs/it's", "'/opt/My Programs/it'\\''s'"},
        {"/tmp/$HOME", "'/tmp/$HOME'"},
    };
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({}, kShortTimings);
    RunModal(dialog, [&] {
        for (const auto& [chosen, shown] : cases) {
            // Old text with arguments, so that a path merely inserted or appended would be
            // noticed.
            Type(dialog, "previous --with arguments");
            SetProgramFileHook([chosen] { return std::optional<QString>(chosen); });
            Click(dialog, "IDC_BROWSE");
            QCOMPARE(Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE")->text(), shown);
        }
        // Cancelling leaves the field as it was.
        SetProgramFileHook([] { return std::optional<QString>(); });
        Click(dialog, "IDC_BROWSE");
        QCOMPARE(Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE")->text(), cases[2].second);
        // The hook is set through a free function and does not belong to this dialog, so it is
        // removed here lest it answer for later tests.
        SetProgramFileHook(nullptr);
        dialog.reject();
    });
}

void CommandsTest::theFocusMovesToTheButtonThatComesOn() {
    WidgetTestEnvironment environment;
    RecordedPrograms programs(environment);
    CBoltmenderDlg dialog({}, kShortTimings);
    RunModal(dialog, [&] {
        auto* start = Control<QPushButton>(dialog, "IDC_START");
        auto* stop = Control<QPushButton>(dialog, "IDC_STOP");
        // The keyboard's way: Space on the focused button.
        Type(dialog, programs.Recorded("exec sleep 30"));
        start->setFocus();
        QTest::keyClick(start, Qt::Key_Space);
        QVERIFY(ShowsMonitoring(dialog));
        QCOMPARE(dialog.focusWidget(), stop);
        QTest::keyClick(stop, Qt::Key_Space);
        QVERIFY(ShowsIdle(dialog));
        QCOMPARE(dialog.focusWidget(), start);
        // A failed relaunch, too, hands the focus back to Start.
        Type(dialog, programs.OnceThen("sleep 0.6", "exit 0"));
        QTest::keyClick(start, Qt::Key_Space);
        QCOMPARE(dialog.focusWidget(), stop);
        QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dialog), 30000);
        QCOMPARE(dialog.focusWidget(), start);
        // With the focus elsewhere, the focus stays where it is.
        auto* commandLine = Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE");
        commandLine->setFocus();
        Type(dialog, programs.Recorded("exec sleep 30"));
        // click() does not move the focus as a real mouse click could, so the field keeps it and
        // the dialog has no reason to hand it on.
        Click(dialog, "IDC_START");
        QVERIFY(ShowsMonitoring(dialog));
        QCOMPARE(dialog.focusWidget(), commandLine);
        // Still monitoring: Escape would ask first.
        dialog.EndDialog(IDCANCEL);
    });
}

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
