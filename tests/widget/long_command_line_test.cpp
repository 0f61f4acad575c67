// A command line far longer than the field shows, from the profile and from
// the keyboard: shown, edited, saved and run byte for byte; and one longer than
// the system runs, left in the profile as it is.
#include <QKeySequence>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>

#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/long_line_edit.h"
#include "platform/command_line.h"
#include "widget_test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// `count` words of fifty characters, each told apart by its number.
std::string Words(int count, const std::string& prefix = "w") {
    // The padding makes each word 50 bytes, and with the blanks between them `count` words take 51
    // * count - 1 bytes: 6000 words are 305999. There is no blank at either end, and a count of 0
    // gives an empty string.
    std::string words;
    for (int index = 0; index < count; ++index) {
        std::string word = prefix;
        word += std::to_string(index);
        word.resize(50, 'x');
        if (index) words += ' ';
        words += word;
    }
    return words;
}

LongLineEdit* Field(const CBoltmenderDlg& dialog) {
    return Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE");
}

// Presses `keys` in `field`, separated by blanks: key sequences by their
// portable names, "Redo" as the platform binds it, and text after "type:".
void Press(LongLineEdit* field, const QString& keys) {
    // Blanks separate the keys, so text after "type:" cannot contain one. mid(5) below cuts off
    // the five characters of "type:".
    for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (key.startsWith(QLatin1String("type:"))) {
            QTest::keyClicks(field, key.mid(5));
        } else {
            const QKeySequence sequence = key == QLatin1String("Redo")
                                              ? QKeySequence(QKeySequence::Redo)
                                              : QKeySequence::fromString(key);
            // An empty sequence would press nothing, and the row would then fail over a wrong
            // text. QVERIFY2 returns from this function only; the test that called it goes on,
            // already marked as failed.
            QVERIFY2(!sequence.isEmpty(), qPrintable(key));
            QTest::keySequence(field, sequence);
        }
    }
}

}  // namespace

class LongCommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    void aLongLineIsShownEditedSavedAndRunByteForByte();
    void editingKeysActOnTheWholeLine_data();
    void editingKeysActOnTheWholeLine();
    void bytesThatAreNotUtf8AreSavedBackUnlessEdited();
    void aLineLongerThanTheSystemRunsStaysInTheProfile_data();
    void aLineLongerThanTheSystemRunsStaysInTheProfile();
};

void LongCommandLineTest::aLongLineIsShownEditedSavedAndRunByteForByte() {
    WidgetTestEnvironment environment;
    const fs::path out = environment.Dir() / "arguments";
    // Some 300 KB: the field lays out a few kilobytes around its cursor.
    const int count = 6000;
    const fs::path pid = environment.Dir() / "pid";
    // printf repeats its format for each argument, which puts one on each line of `out`. The last
    // sh becomes $0, so "$@" starts at the first word. The process id is written after printf is
    // done, and exec lets sleep keep that id.
    const std::string program = "sh -c 'printf \"%s\\n\" \"$@\" > " + out.string() +
                                "; echo $$ > " + pid.string() + "; exec sleep 30' sh ";
    environment.WriteProfile("[Boltmender]\nCmdLine=" + program + Words(count) + "\n");
    std::string edited = program + Words(count);
    // Three hundred words back from the end, past the stretch laid out.
    const std::size_t at = edited.size() - 300 * 51 + 1;
    edited.insert(at, "inserted ");
    edited += " last";
    std::vector<std::string> expected;
    for (int index = 0; index < count; ++index) {
        if (index == count - 300) expected.push_back("inserted");
        std::string word = "w";
        word += std::to_string(index);
        word.resize(50, 'x');
        expected.push_back(word);
    }
    expected.push_back("last");

    // A failed check in here leaves the lambda and not the test, so the code after WithWindow runs
    // all the same.
    WithWindow([&](CBoltmenderDlg& dialog) {
        LongLineEdit* field = Field(dialog);
        QCOMPARE(field->Utf8(), program + Words(count));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, " last");
        // From the end, the first step goes back over "last" and the other 300 over w5999 down to
        // w5700, which leaves the cursor at `at`.
        for (int word = 0; word < 300 + 1; ++word)
            QTest::keyClick(field, Qt::Key_Left, Qt::ControlModifier);
        QTest::keyClicks(field, "inserted ");
        QCOMPARE(dialog.CommandLineText(), edited);
        Control<QPushButton>(dialog, "IDC_SAVE_SETTINGS")->click();
        Control<QPushButton>(dialog, "IDC_START")->click();
        QVERIFY(ShowsMonitoring(dialog));
        // The shell creates `out` empty before printf writes to it, so its existence alone says
        // nothing yet.
        QVERIFY(test_support::WaitUntil([&] { return fs::exists(out) && fs::file_size(out) > 0; },
                                        10s));
        Control<QPushButton>(dialog, "IDC_STOP")->click();
    });
    // The size of `out` shows only that writing has begun. The process id is written after printf
    // has finished, so once it is there all the arguments are on disk and can be compared.
    QVERIFY(
        test_support::WaitUntil([&] { return fs::exists(pid) && fs::file_size(pid) > 0; }, 10s));
    // The sleep would otherwise be able to outlive the test by up to 30 seconds. stol stops at the
    // line break that echo put after the number.
    test_support::KillAll({pid_t(std::stol(test_support::ReadFile(pid)))});
    QVERIFY(environment.boxes.empty());
    std::vector<std::string> recorded;
    std::string line;
    // Every argument ends with a line break, the last one too, so nothing is left over in `line`
    // after the loop.
    for (const char c : test_support::ReadFile(out)) {
        if (c != '\n') {
            line += c;
            continue;
        }
        recorded.push_back(line);
        line.clear();
    }
    QCOMPARE(recorded, expected);
    // A new window loads the profile again, which shows that the save wrote the edited line and
    // not the one first loaded.
    WithWindow([&](CBoltmenderDlg& dialog) { QCOMPARE(Field(dialog)->Utf8(), edited); });
}

void LongCommandLineTest::editingKeysActOnTheWholeLine_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    // The last word is a single character of two bytes. Taking back a character and deleting a
    // word from the end therefore give the same text, and deleting one byte instead of one
    // character would show. The test builds this same line again, and the two must stay equal.
    const QString line = QString::fromStdString(Words(400, "a") + " \u00fc");
    const QString withoutLast = line.chopped(1);
    QTest::newRow("typed at the end") << "End type:Z" << line + "Z";
    QTest::newRow("first character deleted") << "Home Del" << line.mid(1);
    QTest::newRow("a character of two bytes taken back") << "End Backspace" << withoutLast;
    QTest::newRow("all selected and typed over") << "Ctrl+A type:Z"
                                                 << "Z";
    // The three characters are typed by separate key presses, but one Ctrl+Z has to take back all
    // of them.
    QTest::newRow("typing undone in one step") << "End type:abc Ctrl+Z" << line;
    QTest::newRow("undone and done again") << "Home Del Ctrl+Z Redo" << line.mid(1);
    QTest::newRow("selected to the start, cut, pasted twice")
        << "End Shift+Home Ctrl+X Ctrl+V Ctrl+V" << line + line;
    // The blank before the last word stays: withoutLast ends in it.
    QTest::newRow("the last word deleted") << "End Ctrl+Backspace" << withoutLast;
    // End comes first so that the cursor arrives at the start from the far end of the line. The
    // deletion takes the blank after the word with it, hence the + 1.
    QTest::newRow("the first word deleted from far away")
        << "End Home Ctrl+Del" << line.mid(line.indexOf(QLatin1Char(' ')) + 1);
    // Left drops the selection and puts the cursor at its start. Were the text still selected, Z
    // would replace the whole line, as it does two keys after Ctrl+A in the row above that types
    // over it.
    QTest::newRow("selection collapsed to its start and typed") << "Ctrl+A Left type:Z"
                                                                << "Z" + line;
}

void LongCommandLineTest::editingKeysActOnTheWholeLine() {
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    WidgetTestEnvironment environment;
    WithWindow([&](CBoltmenderDlg& dialog) {
        LongLineEdit* field = Field(dialog);
        field->setText(QString::fromStdString(Words(400, "a") + " \u00fc"));
        field->setFocus();
        Press(field, keys);
        QCOMPARE(field->text(), expected);
        QCOMPARE(dialog.CommandLineText(), expected.toStdString());
    });
}

void LongCommandLineTest::bytesThatAreNotUtf8AreSavedBackUnlessEdited() {
    WidgetTestEnvironment environment;
    // The byte 0xFF cannot occur in UTF-8. The field shows U+FFFD in its place, which is the three
    // bytes in `shown`.
    const std::string line = "sleep 30 " + Words(400) + " \xff " + Words(400);
    environment.WriteProfile("[Boltmender]\nCmdLine=" + line + "\n");
    WithWindow([&](CBoltmenderDlg& dialog) {
        LongLineEdit* field = Field(dialog);
        const std::string shown = "sleep 30 " + Words(400) + " \xef\xbf\xbd " + Words(400);
        QCOMPARE(field->Utf8(), shown);
        QCOMPARE(dialog.CommandLineText(), line);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, "Z");
        // Once the text is edited, what is shown is what counts, replacement character included.
        QCOMPARE(dialog.CommandLineText(), shown + "Z");
        QTest::keyClick(field, Qt::Key_Backspace);
        // With the Z taken back the text is again the one that was loaded, and the original bytes
        // return. Having been edited once is not enough to lose them.
        QCOMPARE(dialog.CommandLineText(), line);
    });
}

void LongCommandLineTest::aLineLongerThanTheSystemRunsStaysInTheProfile_data() {
    QTest::addColumn<int>("beyondLimit");
    QTest::newRow("as long as the system runs") << 0;
    QTest::newRow("one byte longer") << 1;
}

void LongCommandLineTest::aLineLongerThanTheSystemRunsStaysInTheProfile() {
    QFETCH(int, beyondLimit);
    WidgetTestEnvironment environment;
    std::string line = "sleep 30 ";
    // resize sets the length of the whole line, "sleep 30 " included, so it hits the limit
    // exactly, or passes it by one byte.
    line.resize(platform::CommandLineLimit() + std::size_t(beyondLimit), 'a');
    const std::string profile = "[Boltmender]\nCmdLine=" + line + "\nAutoStart=0\n";
    environment.WriteProfile(profile);
    const QString refusal = QStringLiteral("is not read: it is longer than the %1 bytes the system")
                                .arg(platform::CommandLineLimit());
    WithWindow([&](CBoltmenderDlg& dialog) {
        QCOMPARE(Field(dialog)->Utf8(), beyondLimit ? std::string() : line);
        QCOMPARE(EventLogText(dialog).contains(refusal), bool(beyondLimit));
        Control<QPushButton>(dialog, "IDC_SAVE_SETTINGS")->click();
    });
    // In the longer row the field was empty when the settings were saved, and that must not wipe
    // out the line that was refused. In the other row the same value is written back, so the bytes
    // are equal there too.
    QCOMPARE(test_support::ReadFile(environment.ProfilePath()), profile);
    if (!beyondLimit) return;
    // A line typed in its place replaces it, and an empty one saved after that is empty.
    WithWindow([&](CBoltmenderDlg& dialog) {
        Field(dialog)->setFocus();
        QTest::keyClicks(Field(dialog), "sleep 1");
        Control<QPushButton>(dialog, "IDC_SAVE_SETTINGS")->click();
        QCOMPARE(test_support::ReadFile(environment.ProfilePath()),
                 std::string("[Boltmender]\nCmdLine=sleep 1\nAutoStart=0\n"));
        // The refused line is gone from the profile since the save before this one. An empty field
        // now means an empty command line and is written as such.
        Field(dialog)->setText({});
        Control<QPushButton>(dialog, "IDC_SAVE_SETTINGS")->click();
    });
    QVERIFY(environment.boxes.empty());
    QCOMPARE(test_support::ReadFile(environment.ProfilePath()),
             std::string("[Boltmender]\nCmdLine=\nAutoStart=0\n"));
}

QTEST_MAIN(LongCommandLineTest)
#include "long_command_line_test.moc"
