// The profile file against Qt's QSettings, which wrote it before and which
// other tools may still use: what either writes, the other reads the same.
#include <sys/stat.h>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <filesystem>

#include "platform/command_line.h"
#include "platform/posix/ini_profile.h"
#include "widget_test_support.h"

namespace fs = std::filesystem;

namespace {

QString Path(const fs::path& path) { return QString::fromStdString(path.string()); }

// The tests write the file through WidgetTestEnvironment and read it through this object, so the
// application name must lead to the same path as environment.ProfilePath().
platform::IniProfile Profile() {
    return platform::IniProfile(QCoreApplication::applicationName().toStdString());
}

// The bytes of the file's line for the key, from "key=".
QByteArray LineOf(const fs::path& file, const QByteArray& key) {
    // The line comes back without its '\n', and the first match wins whatever section it is in. No
    // blank is allowed before '='. A key with an empty value gives "key=", while a missing key
    // gives an empty array, so the two stay apart in a comparison.
    for (const QByteArray& line :
         QByteArray::fromStdString(test_support::ReadFile(file)).split('\n')) {
        if (line.startsWith(key + '=')) return line;
    }
    return {};
}

}  // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row.
// Each test builds its own environment in its body, so a row does not start from the file the row
// before it left.
class IniProfileTest : public QObject {
    Q_OBJECT

  private slots:
    void eachReadsWhatTheOtherWrote_data();
    void eachReadsWhatTheOtherWrote();
    void escapesReadAsQSettingsReadsThem_data();
    void escapesReadAsQSettingsReadsThem();
    void autoStartReadsAsQSettingsReadsIt_data();
    void autoStartReadsAsQSettingsReadsIt();
    void aSaveChangesOnlyItsOwnLines_data();
    void aSaveChangesOnlyItsOwnLines();
    void aSaveKeepsTheFileModeAndItsLink();
    void aFifoInItsPlaceIsNeitherReadNorReplaced();
    void linesLongerThanTheSystemRunsReadAsTheirEscapesSay_data();
    void linesLongerThanTheSystemRunsReadAsTheirEscapesSay();
};

void IniProfileTest::eachReadsWhatTheOtherWrote_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "sleep 30";
    QTest::newRow("empty") << "";
    QTest::newRow("blanks at both ends") << "  sleep 30 ";
    QTest::newRow("only blanks") << "   ";
    QTest::newRow("commas") << "prog --opts=a,b, c";
    QTest::newRow("semicolons") << "prog a;b ;c";
    QTest::newRow("quotes") << "say \"x y\" 'z' \"";
    QTest::newRow("backslashes") << "a\\b \\\\ c\\";
    QTest::newRow("tabs and line breaks") << "a\tb\nc\r\nd\v\f\a\b";
    // The literal is cut so that a digit does not join the escape before it: "\x012f" would be a
    // single escape. The length of 10 is given because the NUL would otherwise end the string. In
    // the file the same trap waits for the writer: a NUL stored as \x0 and followed by a bare 1b
    // would read back as \x01b.
    QTest::newRow("NUL and controls before digits") << QString::fromUtf8(
        "a\0"
        "1b\x01"
        "2f\x1f"
        "g\x7f",
        10);
    QTest::newRow("NUL after an at sign") << QString::fromUtf8("@a\0b", 4);
    QTest::newRow("UTF-8") << QString::fromUtf8("/usr/bin/ünïcödé \u65e5\u672c \U0001F600");
    // QSettings marks typed values with a leading at sign and doubles one that belongs to the
    // text. So this row is stored with two at signs, and "@@x" below with three; a reader takes
    // one off again.
    QTest::newRow("at sign first") << "@echo off";
    QTest::newRow("typed value look-alikes") << "@Invalid()";
    QTest::newRow("at sign doubled") << "@@x";
    QTest::newRow("brackets and equals") << "[Boltmender] CmdLine=x";
    QTest::newRow("long") << QString(65536, QLatin1Char('x'));
}

void IniProfileTest::eachReadsWhatTheOtherWrote() {
    QFETCH(QString, value);
    WidgetTestEnvironment environment;
    const fs::path theirs = environment.Dir() / "theirs.conf";
    {
        // QSettings writes its changes out at the latest when it is destroyed. The block ends its
        // life before LineOf and copy_file need the file on disk.
        QSettings settings(Path(theirs), QSettings::IniFormat);
        settings.setValue("Boltmender/CmdLine", value);
        settings.setValue("Boltmender/AutoStart", 1);
    }
    // Save returns a failure or nothing, so '!' means that it worked. Load is the other way round:
    // its result is true when there are settings in it.
    QVERIFY(!Profile().Save({value.toStdString(), true}));

    // The same bytes for the value, and QSettings reads ours as it wrote it.
    QCOMPARE(LineOf(environment.ProfilePath(), "CmdLine"), LineOf(theirs, "CmdLine"));
    QSettings ours(Path(environment.ProfilePath()), QSettings::IniFormat);
    // The type is checked as well as the text, because an unquoted comma makes QSettings return a
    // list: "prog --opts=a,b, c" must come back as one string.
    QCOMPARE(ours.value("Boltmender/CmdLine").typeId(), QMetaType::QString);
    QCOMPARE(ours.value("Boltmender/CmdLine").toString(), value);

    // We read theirs, and ours, as it was written.
    fs::copy_file(theirs, environment.ProfilePath(), fs::copy_options::overwrite_existing);
    // The copy has just replaced our file, so this load reads the bytes QSettings wrote. The
    // CmdLine lines were found equal above, which is why one load answers for both writers.
    platform::IniProfile profile = Profile();
    const platform::Result<platform::ProfileSettings> loaded = profile.Load();
    QVERIFY(loaded);
    QCOMPARE(QString::fromStdString(loaded->commandLine), value);
    QVERIFY(loaded->autoStart);
}

void IniProfileTest::escapesReadAsQSettingsReadsThem_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("named escapes") << QByteArray("a\\a\\b\\f\\n\\r\\t\\v\\?\\'\\\\z");
    // Hex digits are taken as long as they come, so \x1b2 is one character and not \x1b before a
    // 2. Octal stops at the first digit past 7: \08 is a NUL and then the character 8.
    QTest::newRow("hex and octal") << QByteArray("\\x41\\x1b2 \\101\\0 \\08");
    QTest::newRow("hex past 16 bits") << QByteArray("\\x10041z");
    // The two escapes are halves of one character, U+1F600. They have to be joined before the
    // conversion to UTF-8, or each half would be converted as a lone surrogate like the one in the
    // next row.
    QTest::newRow("surrogate pair") << QByteArray("\\xd83d\\xde00!");
    QTest::newRow("lone surrogate") << QByteArray("\\xd800x");
    QTest::newRow("unknown escapes dropped") << QByteArray("a\\qb\\xg \\8");
    QTest::newRow("backslash at the end") << QByteArray("tail \\");
    QTest::newRow("hex at the end") << QByteArray("tail\\x");
    // The tab and the last blank come from escapes, with a bare blank between them. Trimming must
    // tell blanks made by escapes from those that merely stand at the end of the line.
    QTest::newRow("escaped blanks at the end") << QByteArray("a\\t \\x20");
    QTest::newRow("at signs") << QByteArray("@@String(x)");
    QTest::newRow("text in @String") << QByteArray("@String(a b)");
    QTest::newRow("a Rect of the wrong size") << QByteArray("@Rect(1 2)");
}

// Hand-written values without quotes, commas or semicolons: the format's own reading.
void IniProfileTest::escapesReadAsQSettingsReadsThem() {
    QFETCH(QByteArray, stored);
    WidgetTestEnvironment environment;
    environment.WriteProfile(("[Boltmender]\nCmdLine=" + stored + "\n").toStdString());
    // Both readers get the same file, and QSettings supplies the expected value, so no row carries
    // one. The comparison is between std::strings, which hold a NUL made by \0 as an ordinary
    // byte.
    const QSettings settings(Path(environment.ProfilePath()), QSettings::IniFormat);
    platform::IniProfile profile = Profile();
    // Half a surrogate pair, from an escape, is '?' in UTF-8 as Qt converts it.
    QCOMPARE(profile.Load()->commandLine,
             settings.value("Boltmender/CmdLine").toString().toStdString());
}

void IniProfileTest::autoStartReadsAsQSettingsReadsIt_data() {
    QTest::addColumn<QByteArray>("stored");
    // The row's name is the stored text itself. 9223372036854775807 is the largest signed 64-bit
    // integer, and the value after it is one too many, so the conversion fails and auto start is
    // off. "1,2" is a list to QSettings, not a number.
    for (const char* stored : {"7",
                               "0",
                               "-1",
                               "+5",
                               "+-5",
                               " 05 ",
                               "0x5",
                               "5.0",
                               "1e3",
                               "9223372036854775807",
                               "9223372036854775808",
                               "-9223372036854775808",
                               "\"1\"",
                               "\\x31",
                               "\\t1\\n",
                               "1 ;checked",
                               "1,2",
                               "@ByteArray(3)",
                               "@String(4)",
                               "@Invalid()",
                               "@Rect(1 2 3 4)",
                               "yes",
                               "",
                               "\xd9\xa5"}) {
        QTest::newRow(stored) << QByteArray(stored);
    }
    // Where the comment starts, past quotes and escapes.
    for (const char* stored :
         {"\"2;\"", "0\\;1 ;2", "\"5\" ; \"6", "\"7\\\";\" ;8", "9 ; \" ; 10"}) {
        // In "2;" the quotes make the semicolon part of the value, which is then no integer. In
        // 0\;1 ;2 the escaped semicolon does not start the comment: the unknown escape is dropped
        // and 01 is left, so auto start is on. Cutting at the first semicolon would leave 0, and
        // off.
        QTest::newRow(stored) << QByteArray(stored);
    }
}

void IniProfileTest::autoStartReadsAsQSettingsReadsIt() {
    QFETCH(QByteArray, stored);
    WidgetTestEnvironment environment;
    environment.WriteProfile(("[Boltmender]\nAutoStart=" + stored + "\n").toStdString());
    const QSettings settings(Path(environment.ProfilePath()), QSettings::IniFormat);
    bool isInteger = false;
    // Any integer other than zero turns auto start on, -1 included. isInteger keeps text that is
    // no number apart from a real 0, though both mean off.
    const qlonglong value = settings.value("Boltmender/AutoStart", 0).toLongLong(&isInteger);
    platform::IniProfile profile = Profile();
    QCOMPARE(profile.Load()->autoStart, isInteger && value != 0);
}

void IniProfileTest::aSaveChangesOnlyItsOwnLines_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // The command line is replaced where it stands and loses the blanks around '='. The comment
    // above it, Window, and the CmdLine of [Other] have to come through byte for byte.
    QTest::newRow("other sections, keys and comments")
        << QByteArray(
               "; written by hand\n[General]\nTheme=dark\n\n[Boltmender]\n"
               "; the line to keep alive\nCmdLine = sleep 1 \nWindow=\"a, b\"\n"
               "AutoStart=1\n\n[Other]\nCmdLine=not ours\n")
        << QByteArray(
               "; written by hand\n[General]\nTheme=dark\n\n[Boltmender]\n"
               "; the line to keep alive\nCmdLine=\"sleep 2, 3\"\nWindow=\"a, b\"\n"
               "AutoStart=0\n\n[Other]\nCmdLine=not ours\n");
    // The byte order mark stands right before the bracket and must not hide the section, or a
    // second one would be added. The last line had no line break and gets none.
    QTest::newRow("CRLF lines, a byte order mark, no last line break")
        << QByteArray("\xEF\xBB\xBF[Boltmender]\r\nCmdLine=x\r\nAutoStart=1")
        << QByteArray("\xEF\xBB\xBF[Boltmender]\r\nCmdLine=\"sleep 2, 3\"\r\nAutoStart=0");
    // Missing keys go after the section's last key and before the comment that follows it, with
    // AutoStart ahead of CmdLine.
    QTest::newRow("keys missing from the section")
        << QByteArray("[Boltmender]\nWindow=1\n; end\n")
        << QByteArray("[Boltmender]\nWindow=1\nAutoStart=0\nCmdLine=\"sleep 2, 3\"\n; end\n");
    // The added lines take the file's CRLF. Window=1 ended without a line break, so it must get
    // one first, or AutoStart would be glued to it.
    QTest::newRow("keys missing, CRLF lines")
        << QByteArray("[Boltmender]\r\nWindow=1")
        << QByteArray("[Boltmender]\r\nWindow=1\r\nAutoStart=0\r\nCmdLine=\"sleep 2, 3\"\r\n");
    QTest::newRow("no section") << QByteArray("[Other]\nKey=1")
                                << QByteArray(
                                       "[Other]\nKey=1\n\n[Boltmender]\nAutoStart=0\n"
                                       "CmdLine=\"sleep 2, 3\"\n");
    // "[ Boltmender ] ;again" counts as the same section. Both CmdLine lines are rewritten, so it
    // does not matter which of them a reader takes. AutoStart=0, found in the second part, is not
    // added to the first.
    QTest::newRow("the section twice, and a line the value already has")
        << QByteArray("[Boltmender]\nCmdLine=a\n[ Boltmender ] ;again\nCmdLine=b\nAutoStart=0\n")
        << QByteArray(
               "[Boltmender]\nCmdLine=\"sleep 2, 3\"\n[ Boltmender ] ;again\n"
               "CmdLine=\"sleep 2, 3\"\nAutoStart=0\n");
    QTest::newRow("a new file") << QByteArray()
                                << QByteArray(
                                       "[Boltmender]\nAutoStart=0\nCmdLine=\"sleep 2, 3\"\n");
}

void IniProfileTest::aSaveChangesOnlyItsOwnLines() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    WidgetTestEnvironment environment;
    // An empty `before` stands for no file at all, not for a file of zero bytes.
    if (!before.isEmpty()) environment.WriteProfile(before.toStdString());
    QVERIFY(!Profile().Save({"sleep 2, 3", false}));
    QCOMPARE(QByteArray::fromStdString(test_support::ReadFile(environment.ProfilePath())), after);
    // What QSettings writes for a new file is what we write.
    if (before.isEmpty()) {
        const fs::path theirs = environment.Dir() / "theirs.conf";
        {
            QSettings settings(Path(theirs), QSettings::IniFormat);
            // The keys are set here with CmdLine first, yet `after` has AutoStart first: the order
            // in the file does not follow the order of the calls.
            settings.setValue("Boltmender/CmdLine", "sleep 2, 3");
            settings.setValue("Boltmender/AutoStart", 0);
        }
        QCOMPARE(QByteArray::fromStdString(test_support::ReadFile(theirs)), after);
    }
    // Nothing is left beside it.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(environment.ProfilePath().parent_path()))
        files.push_back(entry.path());
    // A temporary file that Save forgot would show up here. theirs.conf does not, as it is written
    // to environment.Dir() and not to the profile's own directory.
    QCOMPARE(files, std::vector<fs::path>{environment.ProfilePath()});
}

void IniProfileTest::aSaveKeepsTheFileModeAndItsLink() {
    WidgetTestEnvironment environment;
    const fs::path real = environment.Dir() / "dotfiles" / "Boltmender.conf";
    fs::create_directories(real.parent_path());
    test_support::WriteFile(real, "[Boltmender]\nCmdLine=x\n");
    ::chmod(real.c_str(), 0640);
    fs::create_directories(environment.ProfilePath().parent_path());
    fs::create_symlink(real, environment.ProfilePath());
    // Renaming a new file onto the profile's path would replace the link and leave the real file
    // with its old content. The save has to reach the file the link points to.
    QVERIFY(!Profile().Save({"sleep 5", true}));
    QVERIFY(fs::is_symlink(environment.ProfilePath()));
    QCOMPARE(test_support::ReadFile(real),
             std::string("[Boltmender]\nCmdLine=sleep 5\nAutoStart=1\n"));
    struct stat status {};
    QCOMPARE(::stat(real.c_str(), &status), 0);
    // The mask drops the file type from st_mode and keeps the permission bits. 0640 was set with
    // chmod, so the umask has no part in it.
    QCOMPARE(status.st_mode & 07777, mode_t(0640));
}

// Read, it would hold the window; replaced, it would be gone.
void IniProfileTest::aFifoInItsPlaceIsNeitherReadNorReplaced() {
    WidgetTestEnvironment environment;
    fs::create_directories(environment.ProfilePath().parent_path());
    // Nobody has the other end open, so a plain blocking open for reading would wait here without
    // end and the test would hang instead of failing.
    QCOMPARE(::mkfifo(environment.ProfilePath().c_str(), 0600), 0);
    platform::IniProfile profile = Profile();
    const platform::Result<platform::ProfileSettings> loaded = profile.Load();
    QVERIFY(!loaded);
    QCOMPARE(loaded.Failure().attempted, platform::Operation::ReadProfile);
    QCOMPARE(loaded.Failure().circumstance, platform::Circumstance::NotARegularFile);
    QCOMPARE(loaded.Failure().subject, environment.ProfilePath().string());
    const std::optional<platform::Failure> saved = profile.Save({"sleep 5", false});
    QVERIFY(saved);
    QCOMPARE(saved->attempted, platform::Operation::WriteProfile);
    QCOMPARE(saved->circumstance, platform::Circumstance::NotARegularFile);
    QCOMPARE(saved->subject, environment.ProfilePath().string());
    QVERIFY(fs::is_fifo(environment.ProfilePath()));
}

// Lines of megabytes, read only as far as tells their value, unless more of
// them could make it other: each with AutoStart after it, and what the line
// reads as, empty when refused as longer than the system runs.
void IniProfileTest::linesLongerThanTheSystemRunsReadAsTheirEscapesSay_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("commandLine");
    // Longer than the limit by 100000 bytes, so that a few blanks or the "sleep " in front do not
    // decide whether a row is past it.
    const QByteArray past(int(platform::CommandLineLimit()) + 100000, 'x');
    const QByteArray head(5000, 'a');
    QTest::newRow("plain, ending in blanks") << "CmdLine=sleep " + past + "  \t" << QByteArray();
    QTest::newRow("long only by its blanks at the start")
        << "CmdLine=" + QByteArray(past.size(), ' ') + "x" << QByteArray("x");
    QTest::newRow("long only by its blanks at the end")
        << "CmdLine=x" + QByteArray(past.size(), ' ') << QByteArray("x");
    // The zeros add nothing to the hex value, so the whole escape is one 'A' and the command line
    // is 5001 bytes. A reader that judged by the stored length would refuse it.
    QTest::newRow("an escape far into the line that makes it short")
        << "CmdLine=" + head + "\\x" + QByteArray(past.size(), '0') + "41" << head + 'A';
    QTest::newRow("another key's line as long")
        << "Other=" + past + "\nCmdLine=sleep 1" << QByteArray("sleep 1");
    // The last CmdLine counts. The first one is too long, but as it is overruled it must not be
    // left among the unread values either.
    QTest::newRow("two command lines that long, the last one short by an escape")
        << "CmdLine=" + past + "\nCmdLine=" + head + "\\x" + QByteArray(past.size(), '0') + "41"
        << head + 'A';
}

void IniProfileTest::linesLongerThanTheSystemRunsReadAsTheirEscapesSay() {
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, commandLine);
    WidgetTestEnvironment environment;
    environment.WriteProfile(("[Boltmender]\n" + lines + "\nAutoStart=1\n").toStdString());
    platform::IniProfile profile = Profile();
    const platform::Result<platform::ProfileSettings> loaded = profile.Load();
    // A refused line is no failure of Load: the result still holds settings, with the command line
    // empty and the refusal counted in UnreadValues.
    QVERIFY(loaded);
    QCOMPARE(QByteArray::fromStdString(loaded->commandLine), commandLine);
    // This line stands after the long one, so it is found only if the reader goes on to the true
    // end of a line whose value it stopped reading.
    QVERIFY(loaded->autoStart);
    QCOMPARE(profile.UnreadValues().size(), std::size_t(commandLine.isEmpty() ? 1 : 0));
}

QTEST_MAIN(IniProfileTest)
#include "ini_profile_test.moc"
