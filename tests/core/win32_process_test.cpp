// Windows: commands prepared and started with CreateProcessW, on real processes.
#include <gtest/gtest.h>

#include "platform/command_line.h"
#include "platform/process.h"
#include "res/messages.h"
#include "test_support.h"
#include "win32_test_support.h"

namespace {

using namespace std::chrono_literals;
using platform::CommandLineError;
using platform::PrepareCommand;
using platform::ProcessHandle;

struct ProgramCase {
    const char* line;
    const char* program;
};

class ProgramOfLine : public testing::TestWithParam<ProgramCase> {};

// The program named in texts is the one process creation takes from the line,
// and the line itself goes on whole, quotes and all.
TEST_P(ProgramOfLine, IsTheFirstTokenAsProcessCreationReadsIt) {
    const platform::PreparedCommand command = PrepareCommand(GetParam().line);
    ASSERT_TRUE(command.IsValid());
    EXPECT_EQ(command.program, GetParam().program);
    EXPECT_EQ(command.line, platform::Utf16FromUtf8(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgramOfLine,
    testing::Values(ProgramCase{"notepad.exe", "notepad.exe"},
                    ProgramCase{"cmd.exe /c exit 3", "cmd.exe"}, ProgramCase{"prog\targ", "prog"},
                    ProgramCase{"\"C:\\Program Files\\App\\app.exe\" -x \"y z\"",
                                "C:\\Program Files\\App\\app.exe"},
                    ProgramCase{"\"C:\\unclosed quote\\app.exe -x",
                                "C:\\unclosed quote\\app.exe -x"},
                    ProgramCase{"   ", ""},
                    // No shell: what a shell would expand stays as written.
                    ProgramCase{"app.exe $HOME | more & ~", "app.exe"}));

TEST(PreparedCommand, RefusesControlCharactersAndLinesTooLongInUtf16Units) {
    EXPECT_EQ(PrepareCommand("app.exe\r\nforged entry").error, CommandLineError::ControlCharacter);
    EXPECT_EQ(PrepareCommand(std::string("app\0.exe", 8)).error, CommandLineError::NullCharacter);

    const std::size_t limit = platform::CommandLineLimit();
    EXPECT_EQ(limit, 32766u);
    EXPECT_TRUE(PrepareCommand(std::string(limit, 'a')).IsValid());
    const platform::PreparedCommand tooLong = PrepareCommand(std::string(limit + 1, 'a'));
    EXPECT_EQ(tooLong.error, CommandLineError::TooLong);
    EXPECT_EQ(tooLong.detail, "32766");
    EXPECT_EQ(CommandLineErrorText(tooLong),
              "The command line is longer than the 32766 UTF-16 code units the system allows for "
              "the command line of a program.\r\n");
    // Counted as the system counts: "é" is two bytes of UTF-8 but one unit.
    std::string accents;
    for (std::size_t i = 0; i < limit; ++i) accents += "\xC3\xA9";
    EXPECT_TRUE(PrepareCommand(accents).IsValid());
}

TEST(QuoteCommandWord, QuotesAPathWithBlanksOnly) {
    EXPECT_EQ(platform::QuoteCommandWord("C:\\Tools\\app.exe"), "C:\\Tools\\app.exe");
    EXPECT_EQ(platform::QuoteCommandWord("C:\\Program Files\\app.exe"),
              "\"C:\\Program Files\\app.exe\"");
    EXPECT_EQ(platform::QuoteCommandWord("C:\\tab\there\\app.exe"), "\"C:\\tab\there\\app.exe\"");
}

class SpawnTest : public testing::Test {
  protected:
    void TearDown() override { win32_test::TerminateAll(win32_test::ReadIds(m_ids)); }

    test_support::TempDir m_dir;
    std::filesystem::path m_ids = m_dir / "ids";
};

TEST_F(SpawnTest, StartsTheLineWholeAndWaitsForItsEnd) {
    platform::SpawnResult spawned = platform::SpawnProcess(PrepareCommand("cmd.exe /c exit 3"));
    ASSERT_EQ(spawned.error, 0);
    ASSERT_TRUE(spawned.process.IsOpen());
    ASSERT_EQ(spawned.process.Wait(120s), ProcessHandle::WaitResult::Ended);
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeProcess(spawned.process.NativeHandle(), &code));
    EXPECT_EQ(code, 3u);
}

TEST_F(SpawnTest, RunningUntilTerminatedThenEndedAndClosedHandleFails) {
    platform::SpawnResult spawned = platform::SpawnProcess(PrepareCommand(
        win32_test::Command("record \"" + win32_test::Utf8(m_ids) + "\" sleep 600000")));
    ASSERT_EQ(spawned.error, 0);
    ASSERT_TRUE(test_support::WaitUntil([&] { return !win32_test::ReadIds(m_ids).empty(); }, 60s));
    EXPECT_EQ(spawned.process.Wait(0ms), ProcessHandle::WaitResult::TimedOut);
    ASSERT_TRUE(::TerminateProcess(spawned.process.NativeHandle(), 9));
    EXPECT_EQ(spawned.process.Wait(60s), ProcessHandle::WaitResult::Ended);

    spawned.process.Close();
    int error = 0;
    EXPECT_EQ(spawned.process.Wait(0ms, &error), ProcessHandle::WaitResult::Failed);
    EXPECT_EQ(error, ERROR_INVALID_HANDLE);
}

// As Browse puts a chosen program into the field.
TEST_F(SpawnTest, AProgramInAFolderWithBlanksRunsFromItsQuotedPath) {
    const std::filesystem::path folder = m_dir / "with blank";
    std::filesystem::create_directory(folder);
    const std::filesystem::path program = folder / "kept program.exe";
    std::filesystem::copy_file(win32_test::TestProgram(), program);
    platform::SpawnResult spawned = platform::SpawnProcess(
        PrepareCommand(platform::QuoteCommandWord(win32_test::Utf8(program)) + " record \"" +
                       win32_test::Utf8(m_ids) + "\" sleep 600000"));
    ASSERT_EQ(spawned.error, 0);
    EXPECT_TRUE(test_support::WaitUntil([&] { return !win32_test::ReadIds(m_ids).empty(); }, 60s));
    EXPECT_EQ(spawned.process.Wait(0ms), ProcessHandle::WaitResult::TimedOut);
}

// The path the autostart value names, with blanks and with names outside the
// ANSI code page. (Process creation takes no program path longer than
// MAX_PATH, so the longer paths ExecutablePath handles cannot be started here.)
TEST_F(SpawnTest, AProgramFindsItsOwnPathInUtf8) {
    std::filesystem::path folder = m_dir.Path();
    while (folder.wstring().size() < 200) folder /= L"a folder \u00e9\u4e2d";
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / L"prog \u4e2d.exe";
    std::filesystem::copy_file(win32_test::TestProgram(), program);
    const std::filesystem::path out = m_dir / "path";
    platform::SpawnResult spawned = platform::SpawnProcess(
        PrepareCommand(win32_test::Command(program, "exepath \"" + win32_test::Utf8(out) + "\"")));
    ASSERT_EQ(spawned.error, 0);
    ASSERT_EQ(spawned.process.Wait(120s), ProcessHandle::WaitResult::Ended);
    EXPECT_EQ(test_support::ReadFile(out), win32_test::Utf8(program));
}

TEST_F(SpawnTest, AMissingProgramIsTheSystemsError) {
    const platform::SpawnResult spawned =
        platform::SpawnProcess(PrepareCommand("nosuch-boltmender-program.exe --flag"));
    EXPECT_EQ(spawned.error, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(spawned.process.IsOpen());
}

// A caller below the normal priority class would otherwise pass its class on.
TEST_F(SpawnTest, TheProgramRunsInTheNormalPriorityClassWhateverOurs) {
    ASSERT_TRUE(::SetPriorityClass(::GetCurrentProcess(), BELOW_NORMAL_PRIORITY_CLASS));
    platform::SpawnResult spawned =
        platform::SpawnProcess(PrepareCommand(win32_test::Command("sleep 600000")));
    ::SetPriorityClass(::GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    ASSERT_EQ(spawned.error, 0);
    EXPECT_EQ(::GetPriorityClass(spawned.process.NativeHandle()),
              static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    ::TerminateProcess(spawned.process.NativeHandle(), 1);
}

}  // namespace
