// The window with a profile it cannot read, folders it cannot write to, and a
// profile written by hand with control characters in it.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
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
    // A new window loads what is on the disk, so a comparison made after a save checks what was
    // really kept and not what some widget still holds. With nothing loaded the string is
    // "|unchecked".
    QString shown;
    WithWindow([&](CBoltmenderDlg& dialog) {
        shown = Field(dialog)->text() +
                (AutoStartCheck(dialog)->isChecked() ? "|checked" : "|unchecked");
    });
    return shown;
}

// The seed is fixed and the standard fixes the sequence of mt19937, so each run damages a profile
// with the same bytes and a failure can be repeated. Calls with the same count return the same
// bytes.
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

// `where` is the tag of the current data row, compared as text, so a renamed row must be renamed
// here too. "autostart folder is a file" is not compared: it is what is left when the other tags
// do not match, and so would be a misspelt one.
Obstacle PlaceObstacle(const WidgetTestEnvironment& environment, const QString& where) {
    if (where == "autostart entry is a folder") {
        fs::create_directories(environment.AutostartEntryPath());
        return {environment.AutostartEntryPath(), {}};
    }
    const fs::path path =
        where == "organisation folder is a file" ? environment.ConfigHome() / "Fenwyk"
        : where == "config home is a file"       ? environment.ConfigHome()
                                                 : environment.ConfigHome() / "autostart";
    // A folder that already stands here goes with all it holds, to make room for the file. Where
    // there is nothing, remove_all does nothing and reports no error.
    fs::remove_all(path);
    test_support::WriteFile(path, "not a folder\n");
    return {path, "not a folder\n"};
}

// Empty content marks a folder, so an obstacle that is a file must hold at least one byte. The
// type is tested first in both branches: is_empty and the read are reached only when something of
// the right kind is still there, and an obstacle that has gone gives false.
bool Unchanged(const Obstacle& obstacle) {
    if (obstacle.content.empty()) {
        return fs::is_directory(obstacle.path) && fs::is_empty(obstacle.path);
    }
    return fs::is_regular_file(obstacle.path) &&
           test_support::ReadFile(obstacle.path) == obstacle.content;
}

// What stands at `path`, in enough detail to tell that nothing replaced,
// wrote, or filled it.
std::string Described(const fs::path& path) {
    struct stat status {};
    // The link itself is examined, not its target: the profile of the "device" row is a link to
    // /dev/null, and a save that put a regular file in its place must show up.
    if (::lstat(path.c_str(), &status) != 0) return "nothing";
    // The mode tells the type and the permissions, the inode a replacement, the size and the time
    // to the nanosecond a write. A folder's time also moves when something is created in it. A
    // regular file without permission bits and with 41 bytes begins "32768", then its inode, then
    // "41".
    std::string described = std::to_string(status.st_mode) + ' ' + std::to_string(status.st_ino) +
                            ' ' + std::to_string(status.st_size) + ' ' +
                            std::to_string(status.st_mtim.tv_sec) + '.' +
                            std::to_string(status.st_mtim.tv_nsec);
    if (S_ISLNK(status.st_mode)) described += " -> " + fs::read_symlink(path).string();
    return described;
}

// Root reads a file whatever its mode; while this lives, this thread, on
// which the window loads and saves, reads as any other user does.
class FileModesHoldForRoot {
  public:
    // For another user the modes hold already, and nothing is changed. After any early return
    // m_lowered is still false, so the destructor leaves the capabilities alone.
    FileModesHoldForRoot() {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &m_header, m_saved) != 0) return;
        // This layout of the capability sets takes two 32-bit words for each set, and the kernel
        // fills or reads both, so the array must have two elements. Both capabilities cleared
        // below have numbers under 32 and lie in the first.
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // Only the effective set loses the two bits. They stay in the permitted set, and that is
        // what lets the destructor raise them again without any further privilege.
        lowered[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    // Capabilities belong to a thread, so the object has to be destroyed on the thread that
    // created it, or the wrong one would get the saved sets.
    ~FileModesHoldForRoot() {
        if (m_lowered) ::syscall(SYS_capset, &m_header, m_saved);
    }
    // A copy would carry m_lowered along and give the capabilities back when the first of the two
    // died, while the other was still meant to hold them down.
    FileModesHoldForRoot(const FileModesHoldForRoot&) = delete;
    FileModesHoldForRoot& operator=(const FileModesHoldForRoot&) = delete;

  private:
    // The 0 is the thread id, which stands for the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_lowered = false;
};

}  // namespace

// Qt Test runs each private slot as a test, and one that has a partner ending in _data once for
// each row the partner adds. Every test builds its own WidgetTestEnvironment, so rows share no
// recorded boxes and can run alone.
class FaultProfileTest : public QObject {
    Q_OBJECT

  private slots:
    void aProfileThatCannotBeReadIsNamedAndNeverSavedOver_data();
    void aProfileThatCannotBeReadIsNamedAndNeverSavedOver();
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

void FaultProfileTest::aProfileThatCannotBeReadIsNamedAndNeverSavedOver_data() {
    QTest::addColumn<QString>("why");
    // The tag decides what is put in the profile's place; the column holds only the reason
    // expected in the reports. A FIFO and a device have fixed words, while the other two take the
    // system's text for the error, whatever its wording on this machine.
    QTest::newRow("FIFO") << "it is not a regular file";
    QTest::newRow("device") << "it is not a regular file";
    QTest::newRow("folder") << QString(strerror(EISDIR));
    QTest::newRow("unreadable") << QString(strerror(EACCES));
}

// Shown empty, it used to look like a first run, and a close replaced it.
void FaultProfileTest::aProfileThatCannotBeReadIsNamedAndNeverSavedOver() {
    QFETCH(QString, why);
    WidgetTestEnvironment environment;
    const fs::path profile = environment.ProfilePath();
    fs::create_directories(profile.parent_path());
    const QString form = QTest::currentDataTag();
    if (form == "FIFO") {
        // A blocking open of a FIFO for reading waits for a writer, and none ever comes here. A
        // load that opened it that way would hang in this row instead of failing a comparison.
        QCOMPARE(::mkfifo(profile.c_str(), 0600), 0);
    } else if (form == "device") {
        fs::create_symlink("/dev/null", profile);
    } else if (form == "folder") {
        fs::create_directory(profile);
    } else {
        // The content is a good profile on purpose. If the mode did not keep the window from
        // reading it, "sleep 1" and a checked box would appear and fail the checks for an empty
        // window.
        test_support::WriteFile(profile, "[Boltmender]\nCmdLine=sleep 1\nAutoStart=1\n", 0);
    }
    // The user's logon entry, which a close must not take or rewrite either.
    fs::create_directories(environment.AutostartEntryPath().parent_path());
    test_support::WriteFile(environment.AutostartEntryPath(), "[Desktop Entry]\n");
    const std::string before = Described(profile);
    const std::string readReport =
        "* ERROR: The settings cannot be read from \"" + profile.string() +
        "\": " + why.toStdString() +
        ". They are kept as they are, and closing the window saves nothing.\r\r\n";
    const QString saveReport = "The settings cannot be saved to \"" +
                               QString::fromStdString(profile.string()) + "\": " + why + ".";
    {
        // The object must outlive both windows, since each of them loads the profile anew.
        // Described needs no permission to read the file itself, so it works inside this block and
        // after it.
        const FileModesHoldForRoot modes;
        if (form == "unreadable") {
            // Checks the precondition: if this thread can still open the file, the row would prove
            // nothing, and it stops with a message that says so.
            QVERIFY2(::open(profile.c_str(), O_RDONLY | O_CLOEXEC) < 0, "the profile can be read");
        }
        WithWindow([&](CBoltmenderDlg& dialog) {
            QVERIFY(Field(dialog)->text().isEmpty());
            QVERIFY(!AutoStartCheck(dialog)->isChecked());
            // Both controls are moved away from what was loaded, so the close has changes it could
            // save. With the window untouched, a profile left alone would say little.
            Field(dialog)->setText("sleep 42");
            AutoStartCheck(dialog)->setChecked(true);
            dialog.close();
            QVERIFY(!dialog.isVisible());
        });
        // A failed QVERIFY in the lambda returns from the lambda only. Without this check the test
        // would go on and add failures that merely follow from the first.
        if (QTest::currentTestFailed()) return;
        QVERIFY(environment.boxes.empty());
        QCOMPARE(Described(profile), before);
        QCOMPARE(test_support::ReadFile(environment.AutostartEntryPath()),
                 std::string("[Desktop Entry]\n"));
        // The comparison is exact: the load wrote its one entry, and the close added nothing, not
        // even a note on what it left unsaved.
        QCOMPARE(LogFileBytes(environment), readReport);

        // Asked to, it tries, and says why it could not.
        WithWindow([&](CBoltmenderDlg& dialog) {
            AutoStartCheck(dialog)->setChecked(true);
            Control<QPushButton>(dialog, "IDC_SAVE_SETTINGS")->click();
            dialog.close();
        });
    }
    // One box for click and close together: the click reports the failed save, and the close after
    // it stays silent, as in the first window.
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QCOMPARE(environment.boxes[0].text, saveReport);
    QCOMPARE(Described(profile), before);
    // The entry follows the button, as beside any profile that cannot be written.
    QCOMPARE(test_support::ReadFile(environment.AutostartEntryPath()),
             platform::AutostartEntryText(platform::ExecutablePath().ValueOr({}),
                                          fs::current_path().string()));
    // The log now holds the load report of each window, then the error of the button's save. A
    // second error here would mean that the close had tried to save as well.
    QCOMPARE(LogFileBytes(environment),
             readReport + readReport + "* ERROR: " + saveReport.toStdString() + "\r\r\n");
}

void FaultProfileTest::aDamagedProfileGivesWhatCanBeReadAndIsReplacedOnSave_data() {
    QTest::addColumn<QByteArray>("content");
    // What the first window shows.
    QTest::addColumn<QString>("shown");

    const QByteArray good = "[Boltmender]\nCmdLine=sleep 1\nAutoStart=1\n";
    // 20 MiB, or 20,971,520 bytes, without a single line break.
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
    // The keys under the broken header contradict the good ones. If the header were skipped as
    // noise, they would count as part of the section before it, and the window would show
    // "other|unchecked".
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
        // The window is not closed by the test here, so that what Shown finds next can be put down
        // to the button.
        Control<QPushButton>(dialog, "IDC_SAVE_SETTINGS")->click();
    });
    QCOMPARE(Shown(), QString("sleep 42|checked"));
    QVERIFY(fs::exists(environment.AutostartEntryPath()));

    // ...and so does closing the window.
    WithWindow([&](CBoltmenderDlg& dialog) {
        Field(dialog)->setText("sleep 43");
        // The box is turned off as well as the text changed, so this save has to remove the
        // autostart entry that the previous one wrote.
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
    // The profile lies below the blocked folder, the autostart entry beside it, so one save half
    // succeeds. The entry that was written can later be removed, hence no removal error.
    QTest::newRow("organisation folder is a file") << false << true << ENOTDIR << 0 << 0;
    // Both paths lead through the config home, so both writes fail with ENOTDIR. No entry ever
    // comes into being, and unchecking the box finds nothing to remove and nothing to report.
    QTest::newRow("config home is a file") << false << false << ENOTDIR << ENOTDIR << 0;
    QTest::newRow("autostart folder is a file") << true << false << 0 << ENOTDIR << 0;
    // The only row in which removal fails too: a folder at the entry's own path can neither be
    // written as a file nor removed as one.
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
    // The report names the place that is in the way. For EISDIR that is the entry's own path; for
    // ENOTDIR it is the autostart folder, which cannot be used or created.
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
        // A null QString equals an empty one, so removeAll drops each failure that did not happen.
        // Two failures A and B give "A\r\nB", A alone gives "A" with no line break after it, and
        // none gives an empty string, which the checks below take to mean no box at all.
        QStringList present = lines;
        present.removeAll(QString());
        return present.join("\r\n");
    };
    const QString saveReport = joined({profileReport, entryReport});
    // The profile's failure belongs here too: the close that removes the entry also saves the
    // profile, and that fails again for the same reason.
    const QString removalReport = joined({profileReport, removed});

    std::vector<bool> windowShownAtEachBox;
    std::optional<CBoltmenderDlg*> current;
    environment.whileBoxIsOpen = [&](const MessageBoxRequest&) {
        // A box shown while no window is registered is recorded as false, so an unexpected one
        // during the later Shown call would spoil the comparison with a list of true values.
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
        // Looked at between the click and the close, since the close saves once more and could
        // hide a button that wrote nothing.
        QCOMPARE(fs::is_regular_file(environment.AutostartEntryPath()), entrySaved);
        dialog.close();
        QVERIFY(!dialog.isVisible());
        // Taken before any other window opens, so that it holds the entries of these two saves
        // only.
        logAfterFirstWindow = LogFileBytes(environment);
    });
    // The pointer must not outlive the window: the hook stays installed and would otherwise ask a
    // destroyed dialog whether it is visible.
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
    // A failure is reported again at the close, as the button's save did not succeed either.
    // Closing is not held up by it: the window was found hidden above.
    const std::size_t saveReports = saveReport.isEmpty() ? 0 : 2;
    QCOMPARE(boxes.size(), saveReports);
    for (const MessageBoxRequest& box : boxes) {
        QCOMPARE(box.text, saveReport);
        QCOMPARE(box.icon, MessageIcon::Warning);
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QCOMPARE(box.title, QCoreApplication::applicationName());
    }
    QCOMPARE(windowShownAtEachBox, std::vector<bool>(saveReports, true));
    // The log turns each "\n" into "\r\n", so the "\r\n" between two lines of a box arrives as
    // "\r\r\n". A report "A\r\nB" is logged as "* ERROR: A\r\r\nB\r\r\n". The copy is needed
    // because replace changes the string it is called on.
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
    // The list was emptied by the exchange above, so this counts the last window alone. The row
    // with a file as autostart folder expects no box, its profile being saved and no entry being
    // there; the other three expect one.
    QCOMPARE(environment.boxes.size(), std::size_t(removalReport.isEmpty() ? 0 : 1));
    if (!removalReport.isEmpty()) QCOMPARE(environment.boxes[0].text, removalReport);
}

// The running program's path cannot be provoked to be unknown, so the save of
// the entry is given the failure that finding it would give.
void FaultProfileTest::anExecutableThatCannotBeFoundIsReportedAndNoEntryWritten() {
    WidgetTestEnvironment environment;
    const platform::Failure notFound{platform::Operation::FindOwnProgram, ENOENT};
    WithWindow([&](CBoltmenderDlg& dialog) {
        // The failure goes in where the program's path would, and an empty optional would mean
        // success. It has to be checked before it is dereferenced below.
        const std::optional<platform::Failure> failure =
            dialog.Logic().SaveAutostartEntry(true, notFound, fs::current_path().string());
        QVERIFY(failure);
        const std::string text = AutostartNotSavedText(*failure);
        QCOMPARE(text, std::string("The autostart entry cannot be written: the path of this "
                                   "program cannot be found."));
        QVERIFY(!fs::exists(environment.AutostartEntryPath()));
        dialog.Logic().ReportSaveFailure({text});
        // Removing the entry does not need the program's path, so with the box off the same
        // failure is ignored and the call succeeds.
        QVERIFY(!dialog.Logic().SaveAutostartEntry(false, notFound, {}));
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
    // The path's bytes, which need not be UTF-8.
    QTest::addColumn<QByteArray>("program");
    // The report after "The autostart entry cannot be written"; <entry> stands
    // for the entry's path.
    QTest::addColumn<QString>("why");
    const QString holds = " to \"<entry>\": the path of this program holds ";
    const QString systemd =
        ", which desktops that start their autostart entries through systemd, such as GNOME and "
        "KDE, cannot start. Move the program to a folder whose path holds none of these "
        "characters, then save again.";
    // The characters are listed in the order in which the path holds them: "$", then "'", then the
    // tab. Printable ones stand in quotes, control characters as their hexadecimal code.
    QTest::newRow("dollar, quote and tab")
        << QByteArray("/opt/$it's/a\tb/Boltmender") << holds + "\"$\" \"'\" 0x09" + systemd;
    QTest::newRow("line break and backslash")
        << QByteArray("/opt/new\nline\\x/Boltmender") << holds + "0x0A \"\\\"" + systemd;
    // The path also holds "=", which the report must not name: only "%" keeps this program from
    // being started.
    QTest::newRow("percent, also with equals")
        << QByteArray("/opt/a=b/100%/Boltmender")
        << holds +
               "\"%\", which no entry passes to every desktop unchanged: dex, which starts the "
               "entries of many desktops without systemd, passes on \"%%\" where others read it "
               "as \"%\". Move the program to a folder whose path holds no \"%\", then save again.";
    // 0xE9 and 0xC3 both open a longer UTF-8 sequence, but a blank and a slash follow them, so
    // neither is complete. Only these bytes are written as codes; the rest of the path stays
    // readable.
    QTest::newRow("not UTF-8")
        << QByteArray("/opt/caf\xe9 \xc3/Boltmender")
        << QString(
               ": the path \"/opt/caf\\xE9 \\xC3/Boltmender\" holds bytes that are not UTF-8 "
               "(written here as \\x and their code), and an autostart entry holds UTF-8 "
               "only. Use a program and a folder whose paths are UTF-8, then save again.");
}

// The program's path is given, as the running program cannot be moved there.
void FaultProfileTest::aProgramPathNoEntryCanStartIsReportedWithWhatToDo() {
    QFETCH(QByteArray, program);
    QFETCH(QString, why);
    WidgetTestEnvironment environment;
    // QFETCH gives a local copy of the column, so replace may change it in place. The row that is
    // not UTF-8 has no <entry> and passes through as it is.
    const std::string report =
        "The autostart entry cannot be written" +
        why.replace("<entry>", QString::fromStdString(environment.AutostartEntryPath().string()))
            .toStdString();
    WithWindow([&](CBoltmenderDlg& dialog) {
        const std::optional<platform::Failure> failure = dialog.Logic().SaveAutostartEntry(
            true, program.toStdString(), fs::current_path().string());
        QVERIFY(failure);
        QCOMPARE(AutostartNotSavedText(*failure), report);
        // The path is refused before anything is written: not even an empty or partial entry may
        // be left behind.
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
    // The window can show the byte 0xFF only as U+FFFD. Saving that text back would destroy the
    // user's byte, which is why this row is run both untouched and edited.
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
    // The second close starts from what the first one wrote, so quoting or escaping that grew with
    // each round would show here.
    QCOMPARE(Shown(), kept + "|unchecked");
    // Bytes that are not text stay in the profile as they were.
    const QByteArray profile =
        QByteArray::fromStdString(test_support::ReadFile(environment.ProfilePath()));
    // Both sides can be false. The original line must still be there only if it is not valid UTF-8
    // and nothing was typed: "prog \xff x" left alone stays byte for byte, and with "sleep 5"
    // typed over it goes. For the valid rows the line must have been rewritten in another
    // spelling, which Shown has just found to load as the same text.
    QCOMPARE(profile.contains("CmdLine=" + value + "\n"),
             !QUtf8StringView(value).isValidUtf8() && typed.isEmpty());
}

void FaultProfileTest::handWrittenControlCharactersLoadAsWrittenAndDoNoHarm_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("loaded");
    // Words of the error that starting it gives.
    QTest::addColumn<QString>("failure");
    // The refusal names the first offending character, here 0x01, though others follow it.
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
    // The length is given because a constructor that takes only the pointer would stop at the NUL.
    // The nine bytes are "sle", the NUL and "ep 30".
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
        // No row may lead to a running program: each line is either refused or names a program
        // that does not exist.
        QVERIFY(ShowsIdle(dialog));
        dialog.close();
    });
    if (QTest::currentTestFailed()) return;
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    QVERIFY2(environment.boxes[0].text.contains(failure), qPrintable(environment.boxes[0].text));
    // A line with a control character is refused before it is logged, so it
    // cannot forge entries; any other is logged as it came.
    const QByteArray log = QByteArray::fromStdString(LogFileBytes(environment));
    // A tab is allowed, while NUL and DEL count as control characters. Of the rows above only "raw
    // CR" comes out false, as its loaded text ends before the CR.
    const bool control = std::any_of(loaded.begin(), loaded.end(), [](QChar c) {
        return (c.unicode() < 0x20 && c != '\t') || c.unicode() == 0x7f;
    });
    if (control) {
        QVERIFY2(!log.contains("Command line:"), log.constData());
        QVERIFY2(log.startsWith("* ERROR: The command line contains a "), log.constData());
        // Each entry ends in "\r\r\n", so a count of one means that the refusal is the whole log
        // and that no line break from the profile got through to start another entry.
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
    // The slashes of the date split the name: "x\n01" and "01" become folders, and the rest, from
    // "26 00.00.00" on, is the file itself.
    fs::create_directories(file.parent_path());
    test_support::WriteFile(file, "");
    // The config home is placed below a regular file, so neither the profile nor the entry can be
    // written, and both reports have to print the forged path. It is set before the window is
    // made.
    const test_support::ScopedEnvironment config("XDG_CONFIG_HOME", (file / "config").string());
    WithWindow([&](CBoltmenderDlg& dialog) {
        // With the box checked the save attempts the autostart entry too, which brings the second
        // failure into the same box.
        AutoStartCheck(dialog)->setChecked(true);
        dialog.Logic().SaveSettings();
    });
    const std::string log = LogFileBytes(environment);
    QCOMPARE(environment.boxes.size(), std::size_t(1));
    // Unescaped, the line break in the folder's name would put the date at the start of a line,
    // where it would read as an entry of its own. The next check finds the same break written out
    // as \x0A.
    QVERIFY2(log.find("\n01/01/26") == std::string::npos, log.c_str());
    // The profile's failure and the entry's, each naming the folder.
    QVERIFY2(
        log.find("x\\x0A01/01/26 00.00.00 - The application was started successfully./config/") !=
            std::string::npos,
        log.c_str());
}

// Supplies main, which creates the application object that widgets need before any test runs. The
// include after it is needed because the class with Q_OBJECT is declared in a source file and not
// in a header.
QTEST_MAIN(FaultProfileTest)
#include "fault_profile_test.moc"
