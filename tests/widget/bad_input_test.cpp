// Command lines that no program should be started from, or only with care,
// typed into the real window and started.
#include <stdlib.h>

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <optional>

#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/log_box_lines.h"
#include "frontend/qt/long_line_edit.h"
#include "res/resource.h"
#include "scoped_environment.h"
#include "widget_test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::Quoted;
using test_support::ScopedEnvironment;

namespace {

// Every timestamp of the log box's text as "<ts>", so the rest compares exactly.
QString WithoutTimestamps(QString text) {
    static const QRegularExpression timestamp(QString::fromLatin1(kTimestampPattern));
    return text.replace(timestamp, QStringLiteral("<ts>"));
}

// A program that records each run and its arguments byte for byte, then keeps
// running, so that a start that should succeed does; and a marker file that
// only a shell acting on the line would ever create.
class Witnesses {
  public:
    explicit Witnesses(const WidgetTestEnvironment& environment)
        : m_bin(environment.Dir() / "bin"),
          m_pids(environment.Dir() / "pids"),
          m_arguments(environment.Dir() / "arguments"),
          m_marker(environment.Dir() / "marker") {
        fs::create_directories(m_bin);
        fs::create_directories(m_arguments);
        const std::string script = "#!/bin/sh\necho $$ >> " + Quoted(m_pids) +
                                   "\nn=0\nfor word do\n    n=$((n + 1))\n    printf '%s' "
                                   "\"$word\" > " +
                                   Quoted(m_arguments) + "/$n\ndone\n: > " +
                                   Quoted(m_arguments / "done") + "\nexec sleep 30\n";
        test_support::WriteFile(Recorder(), script, 0755);
        // The same program under a name that looks like an option.
        test_support::WriteFile(m_bin / "-recorder", script, 0755);
        // Executable, but with no "#!" line: only a shell would run it.
        test_support::WriteFile(m_bin / "no-interpreter", "touch " + Quoted(m_marker) + "\n", 0755);
    }
    ~Witnesses() {
        test_support::KillAll(Runs());
        test_support::WaitUntil([] { return test_support::ZombieChildren().empty(); }, 5s);
    }
    Witnesses(const Witnesses&) = delete;
    Witnesses& operator=(const Witnesses&) = delete;

    fs::path Bin() const { return m_bin; }
    fs::path Recorder() const { return m_bin / "recorder"; }
    fs::path Marker() const { return m_marker; }
    std::vector<pid_t> Runs() const { return test_support::ReadPids(m_pids); }
    bool ArgumentsRecorded() const { return fs::exists(m_arguments / "done"); }
    QByteArrayList Arguments() const {
        QByteArrayList arguments;
        for (int n = 1; fs::exists(m_arguments / std::to_string(n)); ++n) {
            arguments << QByteArray::fromStdString(
                test_support::ReadFile(m_arguments / std::to_string(n)));
        }
        return arguments;
    }

  private:
    fs::path m_bin;
    fs::path m_pids;
    fs::path m_arguments;
    fs::path m_marker;
};

// Fills in the placeholders of a line of the table: <R> the recorder, <M> the
// marker, <X> the script without "#!", <W> the working folder, <PAD> `pad`.
QString Expand(QString text, const Witnesses& witnesses, const QString& pad = {}) {
    text.replace("<R>", QString::fromStdString(Quoted(witnesses.Recorder())));
    text.replace("<M>", QString::fromStdString(Quoted(witnesses.Marker())));
    text.replace("<X>", QString::fromStdString(Quoted(witnesses.Bin() / "no-interpreter")));
    text.replace("<W>", QString::fromStdString(Quoted(fs::current_path())));
    return text.replace("<PAD>", pad);
}

}  // namespace

class BadInputTest : public QObject {
    Q_OBJECT

  private slots:
    void eachLineRunsWhatItNamesOrFailsClearlyAndNoShellActs_data();
    void eachLineRunsWhatItNamesOrFailsClearlyAndNoShellActs();
};

void BadInputTest::eachLineRunsWhatItNamesOrFailsClearlyAndNoShellActs_data() {
    QTest::addColumn<QString>("line");
    // Zero, or how many UTF-8 bytes <PAD> makes the line.
    QTest::addColumn<int>("bytes");
    // For a line that fails: words the error text must hold. Empty: it runs.
    QTest::addColumn<QString>("failure");
    // For a line that runs: the recorder's arguments, byte for byte.
    QTest::addColumn<QByteArrayList>("arguments");

    const QString unclosed = "a quote or a bracket is not closed";
    const QString operators = "allowed only inside quotes";
    const QString substitution = "command substitution";
    const QString notFound = "No such file or directory";
    struct Failing {
        const char* name;
        QString line;
        QString failure;
        int bytes = 0;
    };
    const Failing failing[] = {
        {"unmatched single quote", "<R> 'it; touch <M>", unclosed},
        {"unmatched double quote", "<R> \"it; touch <M>", unclosed},
        {"|", "<R> | touch <M>", operators},
        {";", "<R> ; touch <M>", operators},
        {"&", "<R> & touch <M>", operators},
        {"<", "<R> < /dev/null", operators},
        {">", "<R> > <M>", operators},
        {"&&", "<R> && touch <M>", operators},
        {"||", "false || touch <M>", operators},
        {"( )", "( touch <M> )", operators},
        {"{ }", "{ touch <M> }", operators},
        {"operator glued to a word", "<R> x;touch <M>", operators},
        {"$( )", "<R> $(touch <M>)", substitution},
        {"$( ) inside double quotes", "<R> \"$(touch <M>)\"", substitution},
        {"backquotes", "<R> `touch <M>`", substitution},
        {"$( ) inside a parameter expansion", "<R> ${HOME:+$(touch <M>)}",
         "begins with \"${HOME:+\""},
        {"special parameter", "<R> \"$1\"", "refers to $1, a special parameter"},
        {"unset variable", "<R> $BOLTMENDER_NOT_SET_ANYWHERE", "not set"},
        {"only blanks", "  \t   ", "The command line is empty."},
        // A value with a line break and a timestamp, as a program's name: were
        // it logged, the log would hold a success that never happened.
        {"control character from a variable as the program", "\"$BOLTMENDER_FORGED_ENTRY\"",
         "from $BOLTMENDER_FORGED_ENTRY"},
        {"program name of 64 KiB", "<PAD>", "File name too long", 65536},
        {"invalid UTF-8 as the program", QString::fromUtf8("\xff\xfe\xc3x"), notFound},
        {"leading dash", "--version", notFound},
        {"a directory", "<W>", "Is a directory"},
        {"executable script without #!", "<X>", "Exec format error"},
    };
    for (const Failing& row : failing) {
        QTest::newRow(row.name) << row.line << row.bytes << row.failure << QByteArrayList();
    }

    QTest::newRow("operators inside quotes")
        << "<R> '|;&<>(){}' \"&& || \\`touch\\`\" \\$\\(x\\)" << 0 << QString()
        << QByteArrayList{"|;&<>(){}", "&& || `touch`", "$(x)"};
    QTest::newRow("patterns stay as written")
        << "<R> * ? [ab]" << 0 << QString() << QByteArrayList{"*", "?", "[ab]"};
    QTest::newRow("argument of 64 KiB")
        << "<R> <PAD>" << 65536 << QString() << QByteArrayList{"<PAD>"};
    // Bytes that are not UTF-8 reach the field as whatever QString makes of them.
    QString brokenLine = "<R>";
    QByteArrayList brokenArguments;
    for (const QByteArray& bytes :
         {QByteArray("a\xffz"), QByteArray("\xc3"), QByteArray("\xed\xa0\x80"),
          QByteArray("\xef\xbf\xbd"), QByteArray("\xf0\x9f\x98\x80")}) {
        brokenLine += ' ' + QString::fromUtf8(bytes);
        brokenArguments << QString::fromUtf8(bytes).toUtf8();
    }
    QTest::newRow("invalid UTF-8 and U+FFFD in arguments")
        << brokenLine << 0 << QString() << brokenArguments;
    QTest::newRow("printf and insert directives")
        << "<R> %s %d %n %1 %1!s! %% \\\\" << 0 << QString()
        << QByteArrayList{"%s", "%d", "%n", "%1", "%1!s!", "%%", "\\"};
    QTest::newRow("a trailing backslash, and a tilde after an expansion or a quoted blank")
        << "<R> $BOLTMENDER_EMPTY~/x \\ ~ a\\" << 0 << QString()
        << QByteArrayList{"~/x", " ~", "a\\"};
    QTest::newRow("leading dash, found on the path")
        << "-recorder --help" << 0 << QString() << QByteArrayList{"--help"};
}

void BadInputTest::eachLineRunsWhatItNamesOrFailsClearlyAndNoShellActs() {
    QFETCH(QString, line);
    QFETCH(int, bytes);
    QFETCH(QString, failure);
    QFETCH(QByteArrayList, arguments);
    const bool runs = failure.isEmpty();
    WidgetTestEnvironment environment;
    const Witnesses witnesses(environment);
    // Only the recorder under its dash name is found there; the rest of the path stays.
    const ScopedEnvironment forged("BOLTMENDER_FORGED_ENTRY", "nosuch\r\n12/25/26 10:00:00 - " +
                                                                  Text(IDS_STARTED).toStdString());
    const ScopedEnvironment empty("BOLTMENDER_EMPTY", "");
    const ScopedEnvironment path(
        "PATH", witnesses.Bin().string() + ":" + (::getenv("PATH") ? ::getenv("PATH") : ""));
    // Letters enough to make the whole line `bytes` long.
    const QString pad(bytes ? bytes - Expand(line, witnesses).toUtf8().size() : 0,
                      QLatin1Char('a'));
    line = Expand(line, witnesses, pad);
    if (bytes) QCOMPARE(line.toUtf8().size(), qsizetype(bytes));
    for (QByteArray& argument : arguments) {
        argument = Expand(QString::fromUtf8(argument), witnesses, pad).toUtf8();
    }

    CBoltmenderDlg dialog({}, kShortTimings);
    QString typed;
    RunModal(dialog, [&] {
        auto* field = Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE");
        field->setText(line);
        typed = field->text();
        Control<QPushButton>(dialog, "IDC_START")->click();
        QCOMPARE(ShowsMonitoring(dialog), runs);
        if (runs) {
            Control<QPushButton>(dialog, "IDC_STOP")->click();
        }
        QVERIFY(ShowsIdle(dialog));
        dialog.reject();
    });
    if (QTest::currentTestFailed()) return;
    // The field keeps every character; invalid UTF-8 has become U+FFFD on the way in.
    QCOMPARE(typed.toUtf8(), line.toUtf8());

    const QString starting = "<ts> - Starting the application...\n\nCommand line: " + typed + "\n";
    const QByteArray startingOnDisk =
        "<ts> - Starting the application...\r\r\n\r\r\nCommand line: " + typed.toUtf8() + "\r\r\n";
    const QString diskText = WithoutTimestamps(QString::fromStdString(LogFileBytes(environment)));
    if (runs) {
        QVERIFY(environment.boxes.empty());
        // The box cuts what is too long to lay out; the file has it whole.
        QCOMPARE(WithoutTimestamps(EventLogText(dialog)),
                 CutOverlongLines(starting + "<ts> - " + Text(IDS_STARTED) + "\n<ts> - " +
                                  Text(IDS_STOPPING) + "\n<ts> - " + Text(IDS_STOPPED) + "\n"));
        QVERIFY(diskText.toUtf8().startsWith(startingOnDisk));
        QCOMPARE(witnesses.Runs().size(), std::size_t(1));
        QVERIFY(test_support::WaitUntil([&] { return witnesses.ArgumentsRecorded(); }, 10s));
        QCOMPARE(witnesses.Arguments(), arguments);
    } else {
        QCOMPARE(environment.boxes.size(), std::size_t(1));
        const MessageBoxRequest& box = environment.boxes[0];
        QVERIFY2(box.text.contains(failure), qPrintable(box.text));
        QCOMPARE(box.icon, MessageIcon::Critical);
        QCOMPARE(box.buttons, MessageButtons::Ok);
        // The same text ends the log, in an error entry that ends its line.
        const QString ended = box.text.endsWith('\n') ? box.text : box.text + "\r\n";
        QCOMPARE(WithoutTimestamps(EventLogText(dialog)),
                 CutOverlongLines(starting + "* ERROR: " + QString(ended).replace("\r\n", "\n")));
        QCOMPARE(diskText.toUtf8(),
                 startingOnDisk + "* ERROR: " + QString(ended).replace("\n", "\r\n").toUtf8());
        QVERIFY(witnesses.Runs().empty());
    }
    QVERIFY2(!fs::exists(witnesses.Marker()), "a shell acted on the command line");
}

QTEST_MAIN(BadInputTest)
#include "bad_input_test.moc"
