/*
 * Checks how the dialog's command line and autostart choice are loaded, saved and turned into an
 * autostart entry. Each test has a WidgetTestEnvironment in place before it opens a dialog through
 * WithWindow, then sets or reads the controls inside the callback. Results are read back from the
 * files on disk or from a second dialog. The process's current folder is part of the result, since
 * the autostart entry records it.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <filesystem>

#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/long_line_edit.h"
#include "platform/executable_path.h"
#include "platform/posix/autostart_entry.h"
#include "scoped_environment.h"
#include "widget_test_support.h"

namespace fs = std::filesystem;

// Qt Test runs each private slot as a test, but takes one whose name ends in _data as the source
// of rows for the test it is named after, so the two names must be changed together.
class SettingsTest : public QObject {
    Q_OBJECT

  private slots:
    void firstRunShowsTheDefaults();
    void anyNonZeroIntegerCountsAsCheckedAndIsSavedBackAsOne_data();
    void anyNonZeroIntegerCountsAsCheckedAndIsSavedBackAsOne();
    void savingCheckedWritesTheAutostartEntryAndUncheckedRemovesIt();
    void savingUncheckedWithNoEntryLeavesTheFolderAsItWas();
    void onlyAnExplicitSaveOrTurningItOnMovesTheLogonFolder_data();
    void onlyAnExplicitSaveOrTurningItOnMovesTheLogonFolder();
    void oddCommandLinesSurviveTheRoundTrip();
    void profileAndAutostartEntryShareOneConfigFolder_data();
    void profileAndAutostartEntryShareOneConfigFolder();
};

void SettingsTest::firstRunShowsTheDefaults() {
    WidgetTestEnvironment environment;
    WithWindow([](CBoltmenderDlg& dialog) {
        QVERIFY(Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE")->text().isEmpty());
        QVERIFY(!Control<QCheckBox>(dialog, "IDC_AUTO_START")->isChecked());
    });
    // Showing the defaults must not store them: opening a window alone may not create the profile.
    QVERIFY(!fs::exists(environment.ProfilePath()));
}

void SettingsTest::anyNonZeroIntegerCountsAsCheckedAndIsSavedBackAsOne_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("checked");
    QTest::newRow("7") << "7" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("-1") << "-1" << true;
    // This is 2^32 - 1, which does not fit a signed 32-bit int, yet it must count as checked and
    // not as a failed conversion.
    QTest::newRow("4294967295") << "4294967295" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("not a number") << "yes" << false;
    QTest::newRow("empty") << "" << false;
}

void SettingsTest::anyNonZeroIntegerCountsAsCheckedAndIsSavedBackAsOne() {
    QFETCH(QString, stored);
    QFETCH(bool, checked);
    WidgetTestEnvironment environment;
    // Written before the window opens, so that the dialog finds it when it loads its settings.
    environment.WriteProfile("[Boltmender]\nCmdLine=sleep 30\nAutoStart=" + stored.toStdString() +
                             "\n");
    WithWindow([&](CBoltmenderDlg& dialog) {
        QCOMPARE(Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE")->text(), QString("sleep 30"));
        QCOMPARE(Control<QCheckBox>(dialog, "IDC_AUTO_START")->isChecked(), checked);
        // The box is not touched before this save, so what is written comes from its state and not
        // from the stored text: 7 loads as checked and goes back as 1.
        dialog.Logic().SaveSettings();
    });
    QSettings saved(QString::fromStdString(environment.ProfilePath().string()),
                    QSettings::IniFormat);
    // Comparing as text pins the stored form: the word true would convert to the same bool but
    // fail here.
    QCOMPARE(saved.value("Boltmender/AutoStart").toString(), QString(checked ? "1" : "0"));
    QCOMPARE(saved.value("Boltmender/CmdLine").toString(), QString("sleep 30"));
}

void SettingsTest::savingCheckedWritesTheAutostartEntryAndUncheckedRemovesIt() {
    WidgetTestEnvironment environment;
    WithWindow([&](CBoltmenderDlg& dialog) {
        Control<QCheckBox>(dialog, "IDC_AUTO_START")->setChecked(true);
        dialog.Logic().SaveSettings();
        const std::string first = test_support::ReadFile(environment.AutostartEntryPath());
        QCOMPARE(first, platform::AutostartEntryText(platform::ExecutablePath().ValueOr({}),
                                                     std::filesystem::current_path().string()));
        // The comparison above holds for whatever text AutostartEntryText returns, so this check
        // and the next look for the lines themselves.
        QVERIFY(first.find("Exec=" +
                           platform::DesktopExecArgument(platform::ExecutablePath().ValueOr({})) +
                           " -auto\n") != std::string::npos);
        // It starts where the choice was saved from, where this log is.
        QVERIFY(first.find("\nPath=" + std::filesystem::current_path().string() + "\n") !=
                std::string::npos);
        // Saving again rewrites the same entry.
        dialog.Logic().SaveSettings();
        QCOMPARE(test_support::ReadFile(environment.AutostartEntryPath()), first);

        Control<QCheckBox>(dialog, "IDC_AUTO_START")->setChecked(false);
        dialog.Logic().SaveSettings();
        QVERIFY(!fs::exists(environment.AutostartEntryPath()));
    });
}

void SettingsTest::savingUncheckedWithNoEntryLeavesTheFolderAsItWas() {
    WidgetTestEnvironment environment;
    const fs::path autostart = environment.ConfigHome() / "autostart";
    fs::create_directories(autostart);
    // Another program's entry must survive the save, and the listing below also fails if the save
    // adds a file of its own.
    test_support::WriteFile(autostart / "other.desktop", "[Desktop Entry]\n");
    WithWindow([](CBoltmenderDlg& dialog) { dialog.Logic().SaveSettings(); });
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(autostart)) left.push_back(entry.path());
    QCOMPARE(left, std::vector<fs::path>{autostart / "other.desktop"});
}

void SettingsTest::onlyAnExplicitSaveOrTurningItOnMovesTheLogonFolder_data() {
    QTest::addColumn<bool>("savedChecked");
    // What is done in a copy opened in another folder, in order.
    QTest::addColumn<QStringList>("actions");
    // Whether the entry must name the second folder at the end instead of the first.
    QTest::addColumn<bool>("moved");
    QTest::newRow("a close keeps it") << true << QStringList{"close"} << false;
    QTest::newRow("Save settings moves it") << true << QStringList{"save"} << true;
    QTest::newRow("a close after Save settings keeps the new one")
        << true << QStringList{"save", "close"} << true;
    // The first save is unchecked and leaves no entry to keep, so the close has to write one, with
    // the folder this copy runs in.
    QTest::newRow("a close that turns autostart on moves it")
        << false << QStringList{"check", "close"} << true;
}

// Opening a copy elsewhere only to look, and closing it, must not move where
// the next logon logs.
void SettingsTest::onlyAnExplicitSaveOrTurningItOnMovesTheLogonFolder() {
    QFETCH(bool, savedChecked);
    QFETCH(QStringList, actions);
    QFETCH(bool, moved);
    WidgetTestEnvironment environment;
    // The current folder belongs to the whole process, so it is kept here and put back before the
    // final checks: a failing check returns early and would otherwise leave later tests in the
    // other folder.
    const fs::path saved = fs::current_path();
    WithWindow([&](CBoltmenderDlg& dialog) {
        Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE")->setText("sleep 30");
        Control<QCheckBox>(dialog, "IDC_AUTO_START")->setChecked(savedChecked);
        dialog.Logic().SaveSettings();
    });
    const fs::path other = saved / "other";
    fs::create_directory(other);
    // The second window has to open after this change: it shares the first one's environment and
    // saved settings, and only the current folder differs.
    fs::current_path(other);
    WithWindow([&](CBoltmenderDlg& dialog) {
        for (const QString& action : actions) {
            // A word that matches none of these three is skipped without an error, so the rows
            // must spell them exactly.
            if (action == "check") Control<QCheckBox>(dialog, "IDC_AUTO_START")->setChecked(true);
            if (action == "save") Control<QPushButton>(dialog, "IDC_SAVE_SETTINGS")->click();
            if (action == "close") dialog.close();
        }
    });
    fs::current_path(saved);
    QVERIFY(environment.boxes.empty());
    // For save then close the entry must name the folder other; for close alone it must still name
    // the folder the first window saved from.
    QCOMPARE(test_support::ReadFile(environment.AutostartEntryPath()),
             platform::AutostartEntryText(platform::ExecutablePath().ValueOr({}),
                                          (moved ? other : saved).string()));
}

void SettingsTest::oddCommandLinesSurviveTheRoundTrip() {
    // These hold what an INI file could mangle: quotes, backslashes, characters outside ASCII,
    // section and comment marks, control characters. The last is 65536 characters long, past the
    // 32767 a plain QLineEdit accepts by default.
    const QString lines[] = {
        QStringLiteral("\"/opt/My Programs/app\" --name='it''s' \\ %s %d"),
        QStringLiteral("/usr/bin/ünïcödé \u65e5\u672c"),
        QStringLiteral("prog [Section] key=value ;comment #hash"),
        QStringLiteral("tab\there\x01\x7f end"),
        QString(65536, QLatin1Char('x')),
    };
    for (const QString& line : lines) {
        // A new environment for each line keeps one line's profile from being read in place of the
        // next one's.
        WidgetTestEnvironment environment;
        WithWindow([&](CBoltmenderDlg& dialog) {
            Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE")->setText(line);
            dialog.Logic().SaveSettings();
        });
        // A mismatch returns from this callback alone, so the remaining lines are still tried.
        WithWindow([&](CBoltmenderDlg& dialog) {
            QCOMPARE(Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE")->text(), line);
        });
    }
}

void SettingsTest::profileAndAutostartEntryShareOneConfigFolder_data() {
    QTest::addColumn<QString>("configured");
    // Relative to the test's folder: where both must go.
    QTest::addColumn<QString>("expected");
    // A null string means the variable is removed for the test, not set to an empty value.
    QTest::newRow("XDG_CONFIG_HOME unset") << QString() << "home/.config";
    QTest::newRow("XDG_CONFIG_HOME relative, ignored") << "relative"
                                                       << "home/.config";
    // The test's folder is not known while the rows are made, so a placeholder stands for it until
    // the test runs.
    QTest::newRow("XDG_CONFIG_HOME absolute") << "<DIR>/xdg"
                                              << "xdg";
}

void SettingsTest::profileAndAutostartEntryShareOneConfigFolder() {
    QFETCH(QString, configured);
    QFETCH(QString, expected);
    WidgetTestEnvironment environment;
    const fs::path dir = environment.Dir().Path();
    // Both overrides are made after the environment and before the window, and as locals they are
    // undone in reverse order, ahead of the environment.
    const test_support::ScopedEnvironment home("HOME", (dir / "home").string());
    // With /tmp/t as the test's folder, the last row sets /tmp/t/xdg here and expects both files
    // under that same path.
    const test_support::ScopedEnvironment config(
        "XDG_CONFIG_HOME",
        configured.isEmpty()
            ? std::nullopt
            : std::optional(
                  configured.replace("<DIR>", QString::fromStdString(dir.string())).toStdString()));
    WithWindow([&](CBoltmenderDlg& dialog) {
        Control<LongLineEdit>(dialog, "IDC_COMMAND_LINE")->setText("sleep 30");
        Control<QCheckBox>(dialog, "IDC_AUTO_START")->setChecked(true);
        dialog.Logic().SaveSettings();
    });
    QVERIFY(environment.boxes.empty());
    const fs::path folder = dir / expected.toStdString();
    const std::string profile = test_support::ReadFile(
        folder / "Fenwyk" / (QCoreApplication::applicationName().toStdString() + ".conf"));
    QVERIFY2(profile.find("CmdLine=sleep 30\n") != std::string::npos, profile.c_str());
    QVERIFY(fs::exists(folder / "autostart" / "Boltmender.desktop"));
    // The environment's usual profile path must stay unused, which shows that the variables set
    // here chose the folder.
    QVERIFY(!fs::exists(environment.ProfilePath()));
}

// Supplies main. The .moc file after it has to be included by hand because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
