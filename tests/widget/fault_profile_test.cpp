// The window with a profile it cannot read, folders it cannot write to, and a
// profile written by hand with control characters in it.
#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>

#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/long_line_edit.h"
#include "platform/executable_path.h"
#include "platform/posix/autostart_entry.h"
#include "res/messages.h"
#include "scoped_environment.h"
#include "widget_test_support.h"

namespace fs = std::filesystem;

namespace {

LongLineEdit* Field(const CBoltmenderDlg& dialog) {
    return Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE");
}
QCheckBox* AutoStartCheck(const CBoltmenderDlg& dialog) {
    return Control<QCheckBox>(dialog, "IDC_AUTO_START");
}

// What a new window shows, as "<command line>|<checked>".
QString Shown() {
    QString shown;
    WithWindow([&](CBoltmenderDlg& dialog) {
        shown = Field(dialog)->text() +
                (AutoStartCheck(dialog)->isChecked() ? "|checked" : "|unchecked");
    });
    return shown;
}

QByteArray RandomBytes(std::size_t count) {
    std::mt19937 generator(20260101);
    QByteArray bytes(qsizetype(count), '\0');
    for (char& byte : bytes) byte = char(generator());
    return bytes;
}

// A file or folder that stands where the utility wants to write, and what it held.
struct Obstacle {
    fs::path path;
    std::string content;  // empty for a folder
};

Obstacle PlaceObstacle(const WidgetTestEnvironment& environment, const QString& where) {
    if (where == "profile is a folder") {
        fs::create_directories(environment.ProfilePath());
        return {environment.ProfilePath(), {}};
    }
    if (where == "autostart entry is a folder") {
        fs::create_directories(environment.AutostartEntryPath());
        return {environment.AutostartEntryPath(), {}};
    }
    const fs::path path =
        where == "organisation folder is a file" ? environment.ConfigHome() / "Fenwyk"
        : where == "config home is a file"       ? environment.ConfigHome()
                                                 : environment.ConfigHome() / "autostart";
    fs::remove_all(path);
    test_support::WriteFile(path, "not a folder\n");
    return {path, "not a folder\n"};
}

bool Unchanged(const Obstacle& obstacle) {
    if (obstacle.content.empty()) {
        return fs::is_directory(obstacle.path) && fs::is_empty(obstacle.path);
    }
    return fs::is_regular_file(obstacle.path) &&
           test_support::ReadFile(obstacle.path) == obstacle.content;
}

}  // namespace

class FaultProfileTest : public QObject {
    Q_OBJECT

  private slots:
    void aDamagedProfileGivesWhatCanBeReadAndIsReplacedOnSave_data();
    void aDamagedProfileGivesWhatCanBeReadAndIsReplacedOnSave();
    void whatCannotBeWrittenIsLeftAndTheRestIsSaved_data();
    void whatCannotBeWrittenIsLeftAndTheRestIsSaved();
    void anExecutableThatCannotBeFoundIsReportedAndNoEntryWritten();
    void aProgramPathNoEntryCanStartIsReportedWithWhatToDo_data();
    void aProgramPathNoEntryCanStartIsReportedWithWhatToDo();
    void handWrittenCommandLinesLoadAsWrittenAndSurviveAClose_data();
    void handWrittenCommandLinesLoadAsWrittenAndSurviveAClose();
    void handWrittenControlCharactersLoadAsWrittenAndDoNoHarm_data();
    void handWrittenControlCharactersLoadAsWrittenAndDoNoHarm();
    void aLineBreakInTheConfigFolderForgesNoEntry();
};

void FaultProfileTest::aDamagedProfileGivesWhatCanBeReadAndIsReplacedOnSave_data() {
    QTest::addColumn<QByteArray>("content");
    // What the first window shows.
    QTest::addColumn<QString>("shown");

    const QByteArray good = "[Boltmender]\nCmdLine=sleep 1\nAutoStart=1\n";
    const QByteArray huge(20 * 1024 * 1024, 'y');
    QTest::newRow("random bytes") << RandomBytes(65536) << "|unchecked";
    QTest::newRow("garbage") << QByteArray("=\n==\n]]][[[\n\\\\\n%General\n\x01\x02=\n")
                             << "|unchecked";
    QTest::newRow("one huge line") << huge << "|unchecked";
    QTest::newRow("NUL bytes") << QByteArray(4096, '\0') << "|unchecked";
    QTest::newRow("unterminated section header alone") << QByteArray("[Boltmender") << "|unchecked";
    // Damage around an intact section leaves the section readable.
    QTest::newRow("NUL bytes before the section")
        << QByteArray(16, '\0') + "\n" + good << "sleep 1|checked";
    QTest::newRow("unterminated section header before it")
        << "[Boltmender\n" + good << "sleep 1|checked";
    QTest::newRow("unterminated section header after it")
        << good + "[Unfinished\nCmdLine=other\nAutoStart=0"
        << "sleep 1|checked";
    QTest::newRow("huge line after it") << good + "Huge=" + huge << "sleep 1|checked";
    QTest::newRow("random bytes after it") << good + RandomBytes(65536) << "sleep 1|checked";
}

void FaultProfileTest::aDamagedProfileGivesWhatCanBeReadAndIsReplacedOnSave() {
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    WidgetTestEnvironment environment;
    environment.WriteProfile(content.toStdString());
    QCOMPARE(Shown(), shown);

    // The button saves over the damaged file...
    WithWindow([&](CBoltmenderDlg& dialog) {
        Field(dialog)->setText("sleep 42");
        AutoStartCheck(dialog)->setChecked(true);
        Control<QPushButton>(dialog, "IDC_SAVE_SETTINGS")->click();
    });
    QCOMPARE(Shown(), QString("sleep 42|checked"));
    QVERIFY(fs::exists(environment.AutostartEntryPath()));

    // ...and so does closing the window.
    WithWindow([&](CBoltmenderDlg& dialog) {
        Field(dialog)->setText("sleep 43");
        AutoStartCheck(dialog)->setChecked(false);
        dialog.close();
        QVERIFY(!dialog.isVisible());
    });
    QCOMPARE(Shown(), QString("sleep 43|unchecked"));
    QVERIFY(!fs::exists(environment.AutostartEntryPath()));
    QVERIFY(environment.boxes.empty());
}

void FaultProfileTest::whatCannotBeWrittenIsLeftAndTheRestIsSaved_data() {
    QTest::addColumn<bool>("profileSaved");
    QTest::addColumn<bool>("entrySaved");
    // The system's error each failure reports; 0 for none.
    QTest::addColumn<int>("profileError");
    QTest::addColumn<int>("entryError");
    // The error of removing the entry once the box is unchecked.
    QTest::addColumn<int>("removalError");
    QTest::newRow("profile is a folder") << false << true << EISDIR << 0 << 0;
    QTest::newRow("organisation folder is a file") << false << true << ENOTDIR << 0 << 0;
    QTest::newRow("config home is a file") << false << false << ENOTDIR << ENOTDIR << 0;
    QTest::newRow("autostart folder is a file") << true << false << 0 << ENOTDIR << 0;
    QTest::newRow("autostart entry is a folder") << true << false << 0 << EISDIR << EISDIR;
}

// A save that did not keep everything says what, where and why, in a warning
// box while the window is still there, and in an error entry.
void FaultProfileTest::whatCannotBeWrittenIsLeftAndTheRestIsSaved() {
    QFETCH(bool, profileSaved);
    QFETCH(bool, entrySaved);
    QFETCH(int, profileError);
    QFETCH(int, entryError);
    QFETCH(int, removalError);
    WidgetTestEnvironment environment;
    const Obstacle obstacle = PlaceObstacle(environment, QTest::currentDataTag());
    const QString profile = QString::fromStdString(environment.ProfilePath().string());
    const QString entryAt =
        QString::fromStdString((entryError == EISDIR ? environment.AutostartEntryPath()
                                                     : environment.ConfigHome() / "autostart")
                                   .string());
    const QString entry = QString::fromStdString(environment.AutostartEntryPath().string());
    const QString profileReport = profileError == 0
                                      ? QString()
                                      : "The settings cannot be saved to \"" + profile +
                                            "\": " + strerror(profileError) + ".";
    const QString entryReport = entryError == 0 ? QString()
                                                : "The autostart entry cannot be written to \"" +
                                                      entryAt + "\": " + strerror(entryError) + ".";
    const QString removed = removalError == 0
                                ? QString()
                                : "The autostart entry \"" + entry +
                                      "\" cannot be removed: " + strerror(removalError) + ".";
    // One box and one entry for each save, with a line for each failure.
    const auto joined = [](const QStringList& lines) {
        QStringList present = lines;
        present.removeAll(QString());
        return present.join("\r\n");
    };
    const QString saveReport = joined({profileReport, entryReport});
    const QString removalReport = joined({profileReport, removed});

    std::vector<bool> windowShownAtEachBox;
    std::optional<CBoltmenderDlg*> current;
    environment.whileBoxIsOpen = [&](const MessageBoxRequest&) {
        windowShownAtEachBox.push_back(current && (*current)->isVisible());
    };
    std::string logAfterFirstWindow;
    WithWindow([&](CBoltmenderDlg& dialog) {
        current = &dialog;
        QVERIFY(Field(dialog)->text().isEmpty());
        QVERIFY(!AutoStartCheck(dialog)->isChecked());
        Field(dialog)->setText("sleep 42");
        AutoStartCheck(dialog)->setChecked(true);
        Control<QPushButton>(dialog, "IDC_SAVE_SETTINGS")->click();
        QCOMPARE(fs::is_regular_file(environment.AutostartEntryPath()), entrySaved);
        dialog.close();
        QVERIFY(!dialog.isVisible());
        logAfterFirstWindow = LogFileBytes(environment);
    });
    current.reset();
    if (QTest::currentTestFailed()) return;
    QVERIFY(Unchanged(obstacle));
    QCOMPARE(Shown(), QString(profileSaved ? "sleep 42|checked" : "|unchecked"));
    if (entrySaved) {
        QCOMPARE(test_support::ReadFile(environment.AutostartEntryPath()),
                 platform::AutostartEntryText(platform::ExecutablePath().ValueOr({}),
                                              std::filesystem::current_path().string()));
    }
    // The button's save and the close's save, each reported.
    std::vector<MessageBoxRequest> boxes = std::exchange(environment.boxes, {});
    const std::size_t saveReports = saveReport.isEmpty() ? 0 : 2;
    QCOMPARE(boxes.size(), saveReports);
    for (const MessageBoxRequest& box : boxes) {
        QCOMPARE(box.text, saveReport);
        QCOMPARE(box.icon, MessageIcon::Warning);
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QCOMPARE(box.title, QCoreApplication::applicationName());
    }
    QCOMPARE(windowShownAtEachBox, std::vector<bool>(saveReports, true));
    const std::string errorEntry =
        "* ERROR: " + QString(saveReport).replace("\n", "\r\n").toStdString() + "\r\r\n";
    QCOMPARE(logAfterFirstWindow, saveReport.isEmpty() ? std::string() : errorEntry + errorEntry);

    // Unchecked, the entry goes where there was one, and the obstacle stays.
    WithWindow([&](CBoltmenderDlg& dialog) {
        AutoStartCheck(dialog)->setChecked(false);
        dialog.close();
    });
    QVERIFY(!fs::is_regular_file(environment.AutostartEntryPath()));
    QVERIFY(Unchanged(obstacle));
    QCOMPARE(environment.boxes.size(), std::size_t(removalReport.isEmpty() ? 0 : 1));
    if (!removalReport.isEmpty()) QCOMPARE(environment.boxes[0].text, removalReport);
}

// The running program's path cannot be provoked to be unknown, so the save of
// the entry is given the failure that finding it would give.
void FaultProfileTest::anExecutableThatCannotBeFoundIsReportedAndNoEntryWritten() {
    WidgetTestEnvironment environment;
    const platform::Failure notFound{platform::Operation::FindOwnProgram, ENOENT};
    WithWindow([&](CBoltmenderDlg& dialog) {
        const std::optional<platform::Failure> failure =
            dialog.Logic().SaveAutostartEntry(true, notFound);
        QVERIFY(failure);
        const std::string text = AutostartNotSavedText(*failure);
        QCOMPARE(text, std::string("The autostart entry cannot be written: the path of this "
                                   "program cannot be found."));
        QVERIFY(!fs::exists(environment.AutostartEntryPath()));
        dialog.Logic().ReportSaveFailure({text});
        QVERIFY(!dialog.Logic().SaveAutostartEntry(false, notFound));
    });
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QCOMPARE(environment.boxes[0].text.toStdString(),
             "The autostart entry cannot be written: the path of this program cannot be found.");
    QCOMPARE(environment.boxes[0].icon, MessageIcon::Warning);
    QVERIFY(LogFileBytes(environment)
                .ends_with("* ERROR: The autostart entry cannot be written: "
                           "the path of this program cannot be found.\r\r\n"));
}

void FaultProfileTest::aProgramPathNoEntryCanStartIsReportedWithWhatToDo_data() {
    QTest::addColumn<QString>("program");
    // The report after the entry's path and ": the path of this program holds ".
    QTest::addColumn<QString>("why");
    const QString systemd =
        ", which desktops that start their autostart entries through systemd, such as GNOME and "
        "KDE, cannot start. Move the program to a folder whose path holds none of these "
        "characters, then save again.";
    QTest::newRow("dollar, quote and tab") << "/opt/$it's/a\tb/Boltmender"
                                           << "\"$\" \"'\" 0x09" + systemd;
    QTest::newRow("line break and backslash") << "/opt/new\nline\\x/Boltmender"
                                              << "0x0A \"\\\"" + systemd;
    QTest::newRow("percent and equals")
        << "/opt/a=b/100%/Boltmender"
        << "both \"%\" and \"=\". An entry starts a program whose path holds \"%\" through env, "
           "which would take a path with \"=\" for a variable to set. Move the program to a "
           "folder whose path holds neither character, then save again.";
}

// The program's path is given, as the running program cannot be moved there.
void FaultProfileTest::aProgramPathNoEntryCanStartIsReportedWithWhatToDo() {
    QFETCH(QString, program);
    QFETCH(QString, why);
    WidgetTestEnvironment environment;
    const std::string report = "The autostart entry cannot be written to \"" +
                               environment.AutostartEntryPath().string() +
                               "\": the path of this program holds " + why.toStdString();
    WithWindow([&](CBoltmenderDlg& dialog) {
        const std::optional<platform::Failure> failure =
            dialog.Logic().SaveAutostartEntry(true, program.toStdString());
        QVERIFY(failure);
        QCOMPARE(AutostartNotSavedText(*failure), report);
        QVERIFY(!fs::exists(environment.AutostartEntryPath()));
        dialog.Logic().ReportSaveFailure({AutostartNotSavedText(*failure)});
    });
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QCOMPARE(environment.boxes[0].text.toStdString(), report);
    QCOMPARE(environment.boxes[0].icon, MessageIcon::Warning);
    QVERIFY(LogFileBytes(environment).ends_with("* ERROR: " + report + "\r\r\n"));
}

void FaultProfileTest::handWrittenCommandLinesLoadAsWrittenAndSurviveAClose_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("shown");
    // What the user types over it before the close; empty for nothing.
    QTest::addColumn<QString>("typed");
    QTest::newRow("comma") << QByteArray("prog --opts=a,b") << "prog --opts=a,b" << QString();
    QTest::newRow("commas with blanks and an empty item")
        << QByteArray("prog a, b ,,c") << "prog a, b ,,c" << QString();
    QTest::newRow("semicolon") << QByteArray("prog a;b") << "prog a;b" << QString();
    QTest::newRow("quotes") << QByteArray("say \"x y\" 'z'") << "say \"x y\" 'z'" << QString();
    QTest::newRow("quoted comma") << QByteArray("a \"q,r\" s") << "a \"q,r\" s" << QString();
    QTest::newRow("non-UTF-8 byte") << QByteArray("prog \xff x") << "prog \uFFFD x" << QString();
    QTest::newRow("non-UTF-8 byte, edited") << QByteArray("prog \xff x") << "prog \uFFFD x"
                                            << "sleep 5";
}

// The reader would make a list of it, cut it at the semicolon or drop its
// quotes, and the close would save the wreck over the user's line.
void FaultProfileTest::handWrittenCommandLinesLoadAsWrittenAndSurviveAClose() {
    QFETCH(QByteArray, value);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    WidgetTestEnvironment environment;
    environment.WriteProfile(("[Boltmender]\nCmdLine=" + value + "\nAutoStart=0\n").toStdString());
    WithWindow([&](CBoltmenderDlg& dialog) {
        QCOMPARE(Field(dialog)->text(), shown);
        if (!typed.isEmpty()) Field(dialog)->setText(typed);
        dialog.close();
        QVERIFY(!dialog.isVisible());
    });
    if (QTest::currentTestFailed()) return;
    QVERIFY(environment.boxes.empty());
    const QString kept = typed.isEmpty() ? shown : typed;
    QCOMPARE(Shown(), kept + "|unchecked");
    // Another close keeps it too.
    WithWindow([&](CBoltmenderDlg& dialog) { dialog.close(); });
    QCOMPARE(Shown(), kept + "|unchecked");
    // Bytes that are not text stay in the profile as they were.
    const QByteArray profile =
        QByteArray::fromStdString(test_support::ReadFile(environment.ProfilePath()));
    QCOMPARE(profile.contains("CmdLine=" + value + "\n"),
             !QUtf8StringView(value).isValidUtf8() && typed.isEmpty());
}

void FaultProfileTest::handWrittenControlCharactersLoadAsWrittenAndDoNoHarm_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("loaded");
    // Words of the error that starting it gives.
    QTest::addColumn<QString>("failure");
    QTest::newRow("raw controls, DEL and terminal escapes")
        << QByteArray("a\x01z\x1b[31mc\x7f\td \x1b[2J\x1b]0:title\x07 \x08\x0b\x0c")
        << QString("a\x01z\x1b[31mc\x7f\td \x1b[2J\x1b]0:title\x07 \x08\x0b\x0c")
        << "control character (0x01)";
    QTest::newRow("escaped controls") << QByteArray("a\\x1b\\t\\n\\r b") << "a\x1b\t\n\r b"
                                      << "control character (0x1B)";
    QTest::newRow("escaped line breaks forging an entry")
        << QByteArray(
               "sleep 30\\r\\n01/01/26 00.00.00 - The application was restarted successfully.")
        << "sleep 30\r\n01/01/26 00.00.00 - The application was restarted successfully."
        << "control character (0x0D)";
    QTest::newRow("raw NUL") << QByteArray("sle\0ep 30", 9) << QString::fromUtf8("sle\0ep 30", 9)
                             << "null character";
    QTest::newRow("escaped NUL") << QByteArray("sleep\\0 30") << QString::fromUtf8("sleep\0 30", 9)
                                 << "null character";
    // A CR ends the line: the rest is a line of its own, not part of the value.
    QTest::newRow("raw CR") << QByteArray("no-such-program\rsleep 30") << "no-such-program"
                            << "No such file or directory";
}

void FaultProfileTest::handWrittenControlCharactersLoadAsWrittenAndDoNoHarm() {
    QFETCH(QByteArray, value);
    QFETCH(QString, loaded);
    QFETCH(QString, failure);
    WidgetTestEnvironment environment;
    environment.WriteProfile(("[Boltmender]\nCmdLine=" + value + "\nAutoStart=0\n").toStdString());
    WithWindow([&](CBoltmenderDlg& dialog) {
        QCOMPARE(Field(dialog)->text(), loaded);
        Control<QPushButton>(dialog, "IDC_START")->click();
        QVERIFY(ShowsIdle(dialog));
        dialog.close();
    });
    if (QTest::currentTestFailed()) return;
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QVERIFY2(environment.boxes[0].text.contains(failure), qPrintable(environment.boxes[0].text));
    // A line with a control character is refused before it is logged, so it
    // cannot forge entries; any other is logged as it came.
    const QByteArray log = QByteArray::fromStdString(LogFileBytes(environment));
    const bool control = std::any_of(loaded.begin(), loaded.end(), [](QChar c) {
        return (c.unicode() < 0x20 && c != '\t') || c.unicode() == 0x7f;
    });
    if (control) {
        QVERIFY2(!log.contains("Command line:"), log.constData());
        QVERIFY2(log.startsWith("* ERROR: The command line contains a "), log.constData());
        QCOMPARE(log.count("\r\r\n"), 1);
    } else {
        QVERIFY(log.contains("Command line: " + loaded.toUtf8() + "\r\r\n* ERROR: "));
    }
    // Saved by the close and loaded again, it is still the same.
    QCOMPARE(Shown(), loaded + "|unchecked");
}

// The folder comes from the environment; a failed save names it in the log.
void FaultProfileTest::aLineBreakInTheConfigFolderForgesNoEntry() {
    WidgetTestEnvironment environment;
    const std::string forged = "x\n01/01/26 00.00.00 - The application was started successfully.";
    // A file in the way, named (through folders, for the slashes) with the forged entry.
    const fs::path file = environment.Dir() / forged;
    fs::create_directories(file.parent_path());
    test_support::WriteFile(file, "");
    const test_support::ScopedEnvironment config("XDG_CONFIG_HOME", (file / "config").string());
    WithWindow([&](CBoltmenderDlg& dialog) {
        AutoStartCheck(dialog)->setChecked(true);
        dialog.Logic().SaveSettings();
    });
    const std::string log = LogFileBytes(environment);
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QVERIFY2(log.find("\n01/01/26") == std::string::npos, log.c_str());
    // The profile's failure and the entry's, each naming the folder.
    QVERIFY2(
        log.find("x\\x0A01/01/26 00.00.00 - The application was started successfully./config/") !=
            std::string::npos,
        log.c_str());
}

QTEST_MAIN(FaultProfileTest)
#include "fault_profile_test.moc"
