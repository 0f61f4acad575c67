/*
 * Checks how the logon autostart entry is composed, written, read back and deleted, on real files
 * in temporary folders. The fixture points HOME and XDG_CONFIG_HOME into such a folder, and a test
 * that needs another layout overrides them for a scope. Writing and deleting return an optional
 * failure, so an empty result means success and ASSERT_FALSE expects the call to work. Many tests
 * take a snapshot of a folder before a call and compare it afterwards, which shows stray files as
 * well as changed ones.
 */
#include "platform/posix/autostart_entry.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "scoped_environment.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::AutostartEntryPath;
using platform::AutostartEntryText;
using platform::DeleteAutostartEntry;
using platform::UserConfigHome;
using platform::WriteAutostartEntry;
using test_support::ScopedEnvironment;
using namespace test_support;

// The entry's file name without its extension: the tests expect boltmender.desktop.
constexpr char kName[] = "boltmender";

// Returns the first line that begins with "Exec=", or an empty string when there is none.
// Searching backwards from position 0 can match only at the start of the line, so "TryExec=" is
// passed over.
std::string ExecLine(const std::string& entry) {
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Exec=", 0) == 0) return line;
    }
    return {};
}

// Everything under a folder by relative path, with each file's content and
// "<folder>" for folders.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    // The map sorts by path, so two snapshots compare equal whatever order the iterator visits the
    // files in.
    std::map<std::string, std::string> contents;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        contents[fs::relative(item.path(), folder)] =
            item.is_directory() ? std::string("<folder>") : ReadFile(item.path());
    }
    return contents;
}

// Gives the permission bits together with set-user-ID, set-group-ID and sticky. A path that cannot
// be examined gives 0, which fails a comparison with 0700 just as a wrong mode does.
unsigned ModeOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

TEST(AutostartEntryText, QuotesTheProgramPathByTheDesktopEntryRules) {
    struct Case {
        std::string path;
        std::string execLine;
    };
    // Two layers of escaping add up here. Quoting puts a backslash before a double quote, dollar,
    // backtick or backslash, and the file format then doubles every backslash: one backslash in
    // the path becomes two, then four in the entry. A percent sign is doubled but needs no quotes
    // by itself. The case with its own raw string delimiter holds a parenthesis followed by a
    // quote, which would end a plain raw string early.
    const Case cases[] = {
        {"/usr/bin/boltmender", "Exec=/usr/bin/boltmender -auto"},
        {"/opt/Grüße/ñandú/日本", "Exec=/opt/Grüße/ñandú/日本 -auto"},
        {"/opt/Bolt Mender/run", R"(Exec="/opt/Bolt Mender/run" -auto)"},
        {R"(/opt/say"hi"/run)", R"(Exec="/opt/say\\"hi\\"/run" -auto)"},
        {"/opt/it's/run", R"(Exec="/opt/it's/run" -auto)"},
        {"/opt/$HOME/run", R"(Exec="/opt/\\$HOME/run" -auto)"},
        {R"(/opt/back\slash/run)", R"(Exec="/opt/back\\\\slash/run" -auto)"},
        {"/opt/back`tick/run", R"(Exec="/opt/back\\`tick/run" -auto)"},
        // By the rules, though a save refuses these: not every launcher keeps them.
        {"/opt/100% sure/run", R"(Exec="/opt/100%% sure/run" -auto)"},
        {"/opt/%u%f/run", "Exec=/opt/%%u%%f/run -auto"},
        {"/opt/~me/a#b;c&d|e<f>g*h?i(j)", R"exec(Exec="/opt/~me/a#b;c&d|e<f>g*h?i(j)" -auto)exec"},
        {"/opt/tab\there/new\nline", R"(Exec="/opt/tab\there/new\nline" -auto)"},
        {"/opt/carriage\rreturn", R"(Exec=/opt/carriage\rreturn -auto)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExecLine(AutostartEntryText(c.path)), c.execLine);
    }
}

// Without the quotes an empty argument would leave nothing on the command line and be lost.
TEST(AutostartEntryText, EmptyArgumentStaysAnArgument) {
    EXPECT_EQ(platform::DesktopExecArgument(""), "\"\"");
}

// The order of the members matters: both variables are set to paths inside m_temp, so it must be
// constructed first, and it is destroyed last. The home and config folders are only named here;
// tests that need them on disk create them.
class AutostartFolderTest : public testing::Test {
  protected:
    TempDir m_temp;
    ScopedEnvironment m_home{"HOME", (m_temp / "home").string()};
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", (m_temp / "config").string()};
};

TEST_F(AutostartFolderTest, WriteCreatesPrivateFoldersAndReplacesTheWholeEntry) {
    // Neither "new" nor "config" exists yet, so the write has to create three levels, and the mode
    // of each is checked below.
    const fs::path configHome = m_temp / "new" / "config";
    ScopedEnvironment configured("XDG_CONFIG_HOME", configHome.string());
    const fs::path autostart = configHome / "autostart";
    // Spelled out rather than taken from AutostartEntryText, so that a change to any line of the
    // entry shows up here.
    const std::string expected =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Boltmender Utility\n"
        "Icon=boltmender\n"
        "TryExec=/usr/bin/boltmender\n"
        "Exec=/usr/bin/boltmender -auto\n"
        "X-GNOME-Autostart-enabled=true\n";

    ASSERT_FALSE(WriteAutostartEntry(kName, "/usr/bin/boltmender"));
    EXPECT_EQ(AutostartEntryPath(kName), autostart / "boltmender.desktop");
    for (const fs::path& folder : {m_temp / "new", configHome, autostart})
        EXPECT_EQ(ModeOf(folder), 0700u) << folder;
    const std::map<std::string, std::string> written = {{"boltmender.desktop", expected}};
    EXPECT_EQ(FolderContents(autostart), written);

    // Writing the same entry again must succeed and leave exactly one file.
    ASSERT_FALSE(WriteAutostartEntry(kName, "/usr/bin/boltmender"));
    EXPECT_EQ(FolderContents(autostart), written);

    // A longer old entry must not leave its tail behind.
    WriteFile(autostart / "boltmender.desktop", std::string(10000, 'x'));
    ASSERT_FALSE(WriteAutostartEntry(kName, "/opt/other place/run"));
    const std::map<std::string, std::string> replaced = {
        {"boltmender.desktop", AutostartEntryText("/opt/other place/run")}};
    EXPECT_EQ(FolderContents(autostart), replaced);
}

TEST_F(AutostartFolderTest, DeleteRemovesOnlyTheEntryAndCountsAMissingOneAsDone) {
    const fs::path autostart = m_temp / "config" / "autostart";
    fs::create_directories(autostart);
    WriteFile(autostart / "other.desktop", "[Desktop Entry]\n");
    // Taken before the entry is written, so the comparison after the delete proves both that the
    // entry is gone and that its neighbour is untouched.
    const auto before = FolderContents(autostart);

    ASSERT_FALSE(WriteAutostartEntry(kName, "/usr/bin/boltmender"));
    EXPECT_FALSE(DeleteAutostartEntry(kName));
    EXPECT_EQ(FolderContents(autostart), before);
    // The second delete finds no entry and still reports no failure.
    EXPECT_FALSE(DeleteAutostartEntry(kName));
    EXPECT_EQ(FolderContents(autostart), before);

    // Deleting must not create the configuration folder on its way to finding nothing.
    ScopedEnvironment absent("XDG_CONFIG_HOME", (m_temp / "absent").string());
    EXPECT_FALSE(DeleteAutostartEntry(kName));
    EXPECT_FALSE(fs::exists(m_temp / "absent"));
}

TEST_F(AutostartFolderTest, PlainFileWhereAFolderShouldBeRefusesTheWrite) {
    // Each layout puts a file where the config folder or the autostart folder belongs.
    for (const std::string blocked : {"config/autostart", "config"}) {
        SCOPED_TRACE(blocked);
        // Each layout gets a fresh folder, so the file that blocks one cannot affect the other.
        TempDir layout;
        // For "config/autostart" this creates the config folder; for "config" the parent is the
        // temporary folder itself.
        fs::create_directories((layout / blocked).parent_path());
        WriteFile(layout / blocked, "not a folder");
        const auto before = FolderContents(layout.Path());
        ScopedEnvironment configured("XDG_CONFIG_HOME", (layout / "config").string());

        const std::optional<platform::Failure> written =
            WriteAutostartEntry(kName, "/usr/bin/boltmender");
        ASSERT_TRUE(written);
        // Named where it was met, in the system's terms.
        EXPECT_EQ(written->code, ENOTDIR);
        // Both layouts name the autostart folder, even where the plain file is its parent.
        EXPECT_EQ(written->subject, (layout / "config/autostart").string());
        // No entry can exist below a plain file, so the delete counts as done.
        EXPECT_FALSE(DeleteAutostartEntry(kName));
        EXPECT_EQ(FolderContents(layout.Path()), before);
    }
}

TEST_F(AutostartFolderTest, EntryThatIsAFolderFailsBothWaysAndSaysWhere) {
    const fs::path entry = m_temp / "config" / "autostart" / "boltmender.desktop";
    // The folder inside would be lost if either call cleared the way by removing the entry's
    // folder; the last check looks for it.
    fs::create_directories(entry / "inside");
    const std::optional<platform::Failure> written =
        WriteAutostartEntry(kName, "/usr/bin/boltmender");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->code, EISDIR);
    EXPECT_EQ(written->subject, entry.string());
    // Unlike a missing entry, one that is there but cannot be removed is a failure.
    const std::optional<platform::Failure> removed = DeleteAutostartEntry(kName);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->code, EISDIR);
    EXPECT_EQ(removed->subject, entry.string());
    EXPECT_TRUE(fs::is_directory(entry / "inside"));
}

TEST_F(AutostartFolderTest, APathNoLauncherCouldStartIsRefusedWithTheReason) {
    const fs::path autostart = m_temp / "config" / "autostart";
    fs::create_directories(autostart);
    // Every refusal below must leave this old entry exactly as it is.
    WriteFile(autostart / "boltmender.desktop", "old entry");
    const auto before = FolderContents(autostart);
    using platform::Circumstance;
    const std::string entry = (autostart / "boltmender.desktop").string();
    struct Case {
        std::string path;
        // Empty when the entry is to have no working folder.
        std::string folder;
        int error;
        Circumstance refusal;
        // What the failure names: the entry, or the path that is wrong.
        std::string subject;
        // The offending characters, each once in the order first met; empty for the paths that are
        // not UTF-8.
        std::string characters = {};
    };
    const std::string program = "/usr/bin/boltmender";
    // In the systemd case the path holds ' $ ' tab $ and DEL in that order, and the detail lists '
    // $ tab DEL. The path with both a quote and a percent sign is refused for the percent sign
    // alone.
    const Case cases[] = {
        {"/opt/caf\xe9/run", "", EILSEQ, Circumstance::PathNotUtf8, "/opt/caf\xe9/run"},  // Latin-1
        // A sequence cut short, an overlong "/", a UTF-16 surrogate, past U+10FFFF.
        {"/opt/caf\xc3/run", "", EILSEQ, Circumstance::PathNotUtf8, "/opt/caf\xc3/run"},
        {"/opt/\xc0\xaf/run", "", EILSEQ, Circumstance::PathNotUtf8, "/opt/\xc0\xaf/run"},
        {"/opt/\xed\xa0\x80/run", "", EILSEQ, Circumstance::PathNotUtf8, "/opt/\xed\xa0\x80/run"},
        {"/opt/\xf4\x90\x80\x80/run", "", EILSEQ, Circumstance::PathNotUtf8,
         "/opt/\xf4\x90\x80\x80/run"},
        {program, "/home/caf\xe9", EILSEQ, Circumstance::PathNotUtf8, "/home/caf\xe9"},
        // Whatever else the path holds; dex would pass "%%" on.
        {"/opt/it's/100%", "", EINVAL, Circumstance::PathWithPercent, entry, "%"},
        // Each character once, in the order met; which ones the generator test says.
        {"/opt/it's/$x'\t$\x7f", "", EINVAL, Circumstance::PathUnsafeForSystemd, entry, "'$\t\x7f"},
        // systemd expands "%" and keeps quotes escaped; dex keeps the escapes of the others.
        {program, "/home/u/100%/it's/back\\slash\t%\n", EINVAL, Circumstance::WorkingFolderUnsafe,
         "/home/u/100%/it's/back\\slash\t%\n", "%'\\\t\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " in " + c.folder);
        const std::optional<platform::Failure> refused =
            WriteAutostartEntry(kName, c.path, c.folder);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, c.error);
        EXPECT_EQ(refused->subject, c.subject);
        EXPECT_EQ(refused->circumstance, c.refusal);
        EXPECT_EQ(refused->detail, c.characters);
        EXPECT_EQ(FolderContents(autostart), before);
    }
    // Whole UTF-8 of every length, and "=" are written.
    for (const std::string path :
         {"/opt/\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80/run", "/opt/a=b/run"}) {
        SCOPED_TRACE(path);
        // This replaces the old entry, so the accepted paths have to come after the refusals that
        // compare with it.
        EXPECT_FALSE(WriteAutostartEntry(kName, path));
        EXPECT_EQ(ReadFile(autostart / "boltmender.desktop"), AutostartEntryText(path));
    }
}

TEST_F(AutostartFolderTest, FailedWriteKeepsTheOldEntryAndLeavesNoTemporaryFile) {
    const fs::path autostart = m_temp / "config" / "autostart";
    fs::create_directories(autostart);
    WriteFile(autostart / "boltmender.desktop", "old entry");
    const auto before = FolderContents(autostart);

    // A file size limit makes the write fail part way, for root as for anyone.
    rlimit oldLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit smallLimit = oldLimit;
    // Sixteen bytes hold just the "[Desktop Entry]" line and its newline. Only the soft limit is
    // lowered, since an unprivileged process could not raise the hard one again.
    smallLimit.rlim_cur = 16;
    // By default this signal ends the process; while it is ignored, the write fails with EFBIG
    // instead. It has to be ignored before the limit drops.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &smallLimit), 0);
    const std::optional<platform::Failure> written =
        WriteAutostartEntry(kName, "/usr/bin/boltmender");
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    ::signal(SIGXFSZ, oldHandler);

    // Checked only after the limit and the handler are back, because a failed ASSERT leaves the
    // test at once and would keep them changed for later tests.
    ASSERT_TRUE(written);
    EXPECT_EQ(written->code, EFBIG);
    EXPECT_EQ(written->subject, (autostart / "boltmender.desktop").string());
    // A temporary file left in the folder would appear here as an extra name.
    EXPECT_EQ(FolderContents(autostart), before);
}

TEST_F(AutostartFolderTest, ConfigHomeFallsBackToHomeConfigUnlessAbsolute) {
    const fs::path homeConfig = m_temp / "home" / ".config";
    for (const std::optional<std::string>& configured :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("relative/config")}) {
        SCOPED_TRACE(configured.value_or("(unset)"));
        // An optional without a value unsets the variable, which is a different case from setting
        // it to an empty string.
        ScopedEnvironment environment("XDG_CONFIG_HOME", configured);
        EXPECT_EQ(UserConfigHome(), homeConfig);
        ASSERT_FALSE(WriteAutostartEntry(kName, "/usr/bin/boltmender"));
        EXPECT_EQ(ReadFile(homeConfig / "autostart" / "boltmender.desktop"),
                  AutostartEntryText("/usr/bin/boltmender"));
        // Removed so that the next round cannot pass by reading the entry this one wrote.
        ASSERT_FALSE(DeleteAutostartEntry(kName));
    }
    // The loop's override has ended, so the fixture's absolute path applies again and is used as
    // it stands.
    EXPECT_EQ(UserConfigHome(), m_temp / "config");

    // Without HOME the user database names the home folder.
    ScopedEnvironment noConfigHome("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnvironment noHome("HOME", std::nullopt);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    // Only the path is computed here; nothing is written, as this is the user's real home folder.
    EXPECT_EQ(UserConfigHome(), fs::path(user->pw_dir) / ".config");
}

// The folder "-auto" starts in: in the entry as Path, and read back as written.
TEST_F(AutostartFolderTest, TheWorkingFolderIsWrittenAsPathAndReadBackAsItWas) {
    // A missing entry and an entry without a Path line both read back as an empty folder.
    EXPECT_EQ(platform::AutostartWorkingFolder(kName), "") << "no entry yet";
    ASSERT_FALSE(WriteAutostartEntry(kName, "/usr/bin/boltmender"));
    EXPECT_EQ(platform::AutostartWorkingFolder(kName), "") << "an entry without a folder";
    for (const std::string folder : {"/home/u/work", "/home/u/with blanks", "/home/u/$me `x`"}) {
        SCOPED_TRACE(folder);
        ASSERT_FALSE(WriteAutostartEntry(kName, "/usr/bin/boltmender", folder));
        const std::string text = ReadFile(AutostartEntryPath(kName));
        EXPECT_EQ(text, AutostartEntryText("/usr/bin/boltmender", folder));
        // Path has to follow directly after the Exec line.
        EXPECT_NE(text.find("\nExec=/usr/bin/boltmender -auto\nPath="), std::string::npos);
        // Blanks, the dollar sign and backticks must come back unchanged, whatever form the file
        // holds them in.
        EXPECT_EQ(platform::AutostartWorkingFolder(kName), folder);
    }
}

}  // namespace
