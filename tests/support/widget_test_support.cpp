#include "widget_test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "frontend/qt/boltmender_dlg.h"
#include "res/resource.h"
#include "res/string_table.h"

// The previous folder is saved in the initializer list, before the body changes it.
WidgetTestEnvironment::WidgetTestEnvironment() : m_previousDir(std::filesystem::current_path()) {
    std::filesystem::create_directories(ConfigHome());
    std::filesystem::create_directories(WorkDir());
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(ConfigHome().string()));
    // As the application object does before the window exists.
    QCoreApplication::setOrganizationName(QStringLiteral("Fenwyk"));
    // Qt reads the folder of the profile only once per process.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(ConfigHome().string()));
    // The log is later read from WorkDir, so a log opened by its bare name has to land here.
    std::filesystem::current_path(WorkDir());
    // The box is recorded before the callback runs, so the callback finds it at the end of
    // `boxes`. The answer is read afterwards, so the callback can still change answerToQuestions
    // for the very box that is open.
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
        boxes.push_back(request);
        if (whileBoxIsOpen) whileBoxIsOpen(request);
        return request.buttons == MessageButtons::YesNo ? answerToQuestions : MessageAnswer::Ok;
    });
}

WidgetTestEnvironment::~WidgetTestEnvironment() {
    // The hook captured `this`, so it has to go before the members it uses are destroyed.
    SetMessageBoxHook(nullptr);
    // Members are destroyed after this body, so the process has left the temporary folder by the
    // time m_dir removes it.
    std::filesystem::current_path(m_previousDir);
}

std::filesystem::path WidgetTestEnvironment::ProfilePath() const {
    return ConfigHome() / "Fenwyk" / (QCoreApplication::applicationName().toStdString() + ".conf");
}

void WidgetTestEnvironment::WriteProfile(const std::string& content) const {
    // The constructor makes only ConfigHome, not the organization's folder below it, and opening a
    // file for writing does not create folders.
    std::filesystem::create_directories(ProfilePath().parent_path());
    test_support::WriteFile(ProfilePath(), content);
}

namespace {

// Not inside a command's wait (the start-up's, with -auto), but after it; never
// once the dialog has gone.
void WhenNotBusy(CBoltmenderDlg& dialog, std::function<void()> action) {
    const int delay = dialog.Logic().IsBusy() ? 10 : 0;
    QTimer::singleShot(delay, &dialog, [&dialog, action = std::move(action)]() mutable {
        if (dialog.Logic().IsBusy()) {
            WhenNotBusy(dialog, std::move(action));
        } else {
            action();
        }
    });
}

}  // namespace

int RunModal(CBoltmenderDlg& dialog, std::function<void()> body) {
    // A check that fails inside the loop ends the dialog, so the test goes on to report it.
    WhenNotBusy(dialog, [&dialog, body = std::move(body)] {
        body();
        if (QTest::currentTestFailed()) dialog.EndDialog(IDCANCEL);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] {
        // A body that leaves the window open (Escape while monitoring asks
        // first) would otherwise pass after a silent two minutes.
        QTest::qFail("the dialog was still open after two minutes", __FILE__, __LINE__);
        QApplication::closeAllWindows();
        dialog.EndDialog(IDCANCEL);
    });
    watchdog.start(120000);
    return dialog.DoModal();
}

void WithWindow(const std::function<void(CBoltmenderDlg&)>& body) {
    CBoltmenderDlg dialog({}, kShortTimings);
    RunModal(dialog, [&] {
        body(dialog);
        // A body that ended the dialog has hidden it, and its result must not be replaced by a
        // rejection.
        if (dialog.isVisible()) dialog.reject();
    });
}

void Later(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

// qWaitFor processes events between checks, so the window can be created and shown during the
// wait. The title must match exactly; if several windows share it, the first in Qt's list is
// returned.
QWidget* WaitForWindow(const QString& title, int timeoutMs) {
    QWidget* found = nullptr;
    const bool appeared = QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible() && widget->windowTitle() == title) {
                    found = widget;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return appeared ? found : nullptr;
}

QString EventLogText(const CBoltmenderDlg& dialog) {
    return Control<EventLogView>(dialog, "IDC_EVENT_LOG")->PlainText();
}

int LogLineAt(const EventLogView& box, QPoint point) {
    return int(box.PlainText().left(box.OffsetAt(point)).count(QLatin1Char('\n')));
}

std::string LogFileBytes(const WidgetTestEnvironment& environment) {
    return test_support::ReadFile(environment.WorkDir() / MainWindowLogic::kLogFileName);
}

// Both buttons are checked, so a state with both disabled counts neither as monitoring nor as
// idle.
bool ShowsMonitoring(const CBoltmenderDlg& dialog) {
    return !Control<QPushButton>(dialog, "IDC_START")->isEnabled() &&
           Control<QPushButton>(dialog, "IDC_STOP")->isEnabled();
}

bool ShowsIdle(const CBoltmenderDlg& dialog) {
    return Control<QPushButton>(dialog, "IDC_START")->isEnabled() &&
           !Control<QPushButton>(dialog, "IDC_STOP")->isEnabled();
}

QString Text(unsigned id) { return QString::fromStdString(LoadResourceString(id)); }

QString RestartedEntry() { return Text(IDS_TERMINATION_DETECTED) + Text(IDS_RESTARTED); }

// Splits at the timestamps rather than at line breaks, so an entry of several lines stays whole.
// For example, "<timestamp> - A\n<timestamp> - B" becomes "A" and "B": each timestamp with its " -
// " turns into a separator character, and trimming drops the line break left after A.
QStringList EventLogEntries(const CBoltmenderDlg& dialog) {
    static const QRegularExpression timestamp(QString::fromLatin1(kTimestampPattern) + " - ");
    QString text = EventLogText(dialog);
    text.replace(timestamp, QStringLiteral("\x1e"));
    QStringList entries;
    for (const QString& entry : text.split('\x1e', Qt::SkipEmptyParts)) entries << entry.trimmed();
    return entries;
}

RecordedPrograms::RecordedPrograms(const WidgetTestEnvironment& environment)
    : m_pids(environment.Dir() / "pids"), m_marker(environment.Dir() / "ran-once") {}

// Kills first, then allows up to five seconds for the dead children to be reaped. The wait only
// observes zombies and does not reap them itself, and running out of time is not reported as a
// failure.
RecordedPrograms::~RecordedPrograms() {
    test_support::KillAll(Pids());
    test_support::WaitUntil([] { return test_support::ZombieChildren().empty(); },
                            std::chrono::seconds(5));
}

QString RecordedPrograms::Recorded(const std::string& body) const {
    return QString::fromStdString(test_support::Recorded(m_pids, body));
}

// The marker belongs to the object, not to the command: of two commands made by one
// RecordedPrograms, whichever runs first uses up the first run for both.
QString RecordedPrograms::OnceThen(const std::string& first, const std::string& later) const {
    return QString::fromStdString(test_support::RecordedOnceThen(m_pids, m_marker, first, later));
}

std::vector<pid_t> RecordedPrograms::Pids() const { return test_support::ReadPids(m_pids); }
