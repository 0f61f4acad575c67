// Windows: commands prepared and started with CreateProcessW, on real processes.
#include <gtest/gtest.h>

#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/utf16.h"
#include "platform/win32/registry_profile.h"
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
    // The paths among the cases need not exist, since preparing a command succeeds without the
    // program being there; a missing one shows only when the command is started.
    const auto command = PrepareCommand(GetParam().line);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, GetParam().program);
    EXPECT_EQ(command->line, platform::Utf16FromUtf8(GetParam().line));
}

// A quoted program runs up to its closing quote, or to the end of the line where there is none, so
// in the unclosed case the " -x" belongs to the path. Without quotes the first blank or tab ends
// it. Three blanks still prepare without an error, and show only as an empty program.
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
    EXPECT_EQ(PrepareCommand("app.exe\r\nforged entry").Failure().error,
              CommandLineError::ControlCharacter);
    // The length is given because the text holds a zero in its middle: built from the literal
    // alone the string would end after "app", and the null character would never reach
    // PrepareCommand. The eight characters are "app", the zero and ".exe".
    EXPECT_EQ(PrepareCommand(std::string("app\0.exe", 8)).Failure().error,
              CommandLineError::NullCharacter);

    // The system allows 32767 units with the terminating zero, which leaves 32766 for the text.
    // The two calls below stand on either side of that edge: 32766 letters pass and 32767 are
    // refused.
    const std::size_t limit = platform::CommandLineLimit();
    EXPECT_EQ(limit, 32766u);
    EXPECT_TRUE(PrepareCommand(std::string(limit, 'a')));
    const auto tooLong = PrepareCommand(std::string(limit + 1, 'a'));
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.Failure().error, CommandLineError::TooLong);
    // The detail carries the limit as text, and the message is put together from it, so a changed
    // limit has to be changed in both expectations below.
    EXPECT_EQ(tooLong.Failure().detail, "32766");
    EXPECT_EQ(CommandLineErrorText(tooLong.Failure()),
              "The command line is longer than the 32766 UTF-16 code units the system allows for "
              "the command line of a program.\r\n");
    // Counted as the system counts: "é" is two bytes of UTF-8 but one unit.
    std::string accents;
    // The string grows to 65532 bytes but only 32766 units, so a limit applied to the UTF-8 bytes
    // would refuse it.
    for (std::size_t i = 0; i < limit; ++i) accents += "\xC3\xA9";
    EXPECT_TRUE(PrepareCommand(accents));
}

// A lone surrogate has three bytes of its own; what is not UTF-8 is U+FFFD,
// once for each sequence as far as it was right.
TEST(Utf16, LoneSurrogatesGoBothWaysAndInvalidBytesBecomeReplacements) {
    // Each pair is checked in both directions, so nothing may be lost on the way. The emoji is a
    // proper surrogate pair and becomes one sequence of four bytes. The last pair has the low
    // surrogate before the high one, which makes no character, so each half keeps three bytes of
    // its own.
    const std::pair<std::wstring, std::string> both[] = {
        {L"caf\u00e9 \u20ac", "caf\xC3\xA9 \xE2\x82\xAC"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::wstring(1, wchar_t(0xD800)) + L"x", "\xED\xA0\x80x"},
        {L"x" + std::wstring(1, wchar_t(0xDFFF)), "x\xED\xBF\xBF"},
        {std::wstring{wchar_t(0xDC00), wchar_t(0xD800)}, "\xED\xB0\x80\xED\xA0\x80"},
    };
    for (const auto& [wide, narrow] : both) {
        EXPECT_EQ(platform::Utf8FromUtf16(wide), narrow);
        EXPECT_EQ(platform::Utf16FromUtf8(narrow), wide);
    }
    // The cases differ in how far a sequence is right before it breaks. E2 82 is a good start cut
    // short and gives one replacement. C0 can start nothing, so C0 AF gives two. 90 may not follow
    // F4, as that would pass U+10FFFF, and 80 may not follow E0, as that would be overlong, so
    // there every byte counts alone: four and three. The literal with FF is split so that the "b"
    // is not read as another hex digit.
    const std::pair<std::string, std::wstring> invalid[] = {
        {"a\xFF"
         "b",
         L"a\uFFFDb"},
        {"\xE2\x82", L"\uFFFD"},
        {"\xC0\xAF", L"\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xE0\x80\x80", L"\uFFFD\uFFFD\uFFFD"},
    };
    // Checked in this direction only, because a replacement no longer tells which bytes it stood
    // for.
    for (const auto& [narrow, wide] : invalid) EXPECT_EQ(platform::Utf16FromUtf8(narrow), wide);
}

TEST(QuoteCommandWord, QuotesAPathWithBlanksOnly) {
    EXPECT_EQ(platform::QuoteCommandWord("C:\\Tools\\app.exe"), "C:\\Tools\\app.exe");
    EXPECT_EQ(platform::QuoteCommandWord("C:\\Program Files\\app.exe"),
              "\"C:\\Program Files\\app.exe\"");
    // The \t in this literal is a real tab, between "tab" and "here". It needs quotes as a blank
    // does, because an unquoted tab ends the program's name too.
    EXPECT_EQ(platform::QuoteCommandWord("C:\\tab\there\\app.exe"), "\"C:\\tab\there\\app.exe\"");
}

class SpawnTest : public testing::Test {
  protected:
    // Runs after a failed assertion as well, so a test may return early without leaving its
    // sleeping program behind. It reaches only programs that recorded their id in m_ids; a test
    // that starts one without "record" has to end it itself. The folder is still there at this
    // point, as members are destroyed after TearDown.
    void TearDown() override { win32_test::TerminateAll(win32_test::ReadIds(m_ids)); }

    test_support::TempDir m_dir;
    // Built from m_dir, so it has to stay declared after it.
    std::filesystem::path m_ids = m_dir / "ids";
};

TEST_F(SpawnTest, StartsTheLineWholeAndWaitsForItsEnd) {
    platform::Result<platform::ProcessHandle> spawned =
        platform::SpawnProcess(*PrepareCommand("cmd.exe /c exit 3"));
    ASSERT_TRUE(spawned);
    ASSERT_TRUE(spawned->IsOpen());
    // The exit code below is final only once the process has ended; before that the system would
    // report STILL_ACTIVE instead. The 3 also shows that the arguments reached cmd.exe and not
    // just its name.
    ASSERT_EQ(spawned->Wait(120s), ProcessHandle::State::Ended);
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeProcess(spawned->NativeHandle(), &code));
    EXPECT_EQ(code, 3u);
}

TEST_F(SpawnTest, RunningUntilTerminatedThenEndedAndClosedHandleFails) {
    platform::Result<platform::ProcessHandle> spawned = platform::SpawnProcess(*PrepareCommand(
        win32_test::Command("record \"" + win32_test::Utf8(m_ids) + "\" sleep 600000")));
    ASSERT_TRUE(spawned);
    // The recorded id shows that the program itself is running its steps, not merely that a
    // process was created. It also lets TearDown find the program should a later assertion fail.
    ASSERT_TRUE(test_support::WaitUntil([&] { return !win32_test::ReadIds(m_ids).empty(); }, 60s));
    // A wait of zero only asks for the state and returns at once.
    EXPECT_EQ(spawned->Wait(0ms), ProcessHandle::State::Running);
    ASSERT_TRUE(::TerminateProcess(spawned->NativeHandle(), 9));
    EXPECT_EQ(spawned->Wait(60s), ProcessHandle::State::Ended);

    spawned->Close();
    // A closed handle is a failure of the wait, not a third state: a caller must not take it for a
    // program that ended.
    const platform::Result<ProcessHandle::State> closed = spawned->Wait(0ms);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.Failure().code, ERROR_INVALID_HANDLE);
}

// A process opened by its identity is the one that identity names, while it runs.
TEST_F(SpawnTest, ARunningProcessIsOpenedByItsIdentityAndNoOtherIs) {
    platform::Result<platform::ProcessHandle> spawned = platform::SpawnProcess(*PrepareCommand(
        win32_test::Command("record \"" + win32_test::Utf8(m_ids) + "\" sleep 600000")));
    ASSERT_TRUE(spawned);
    ASSERT_TRUE(test_support::WaitUntil([&] { return !win32_test::ReadIds(m_ids).empty(); }, 60s));
    const DWORD id = win32_test::ReadIds(m_ids).front();
    // An identity is the process id together with the time the process started. The id alone would
    // not do, because the system gives it to another process once the first is gone.
    const platform::Result<platform::ProcessIdentity> identity = spawned->Identity();
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->id, id);
    {
        // The start time is read a second time through a handle of the test's own, so the identity
        // is compared with the system's answer and not with itself. The high half is widened to 64
        // bits before the shift, which would otherwise push it out of its 32 bits.
        FILETIME creation{}, exit{}, kernel{}, user{};
        const platform::UniqueHandle own = win32_test::OpenProcessById(id);
        ASSERT_TRUE(::GetProcessTimes(own.Get(), &creation, &exit, &kernel, &user));
        EXPECT_EQ(identity->started,
                  (std::uint64_t(creation.dwHighDateTime) << 32) | creation.dwLowDateTime);
    }

    platform::Result<ProcessHandle> opened = platform::OpenRunningProcess(*identity);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->IsOpen());
    EXPECT_EQ(opened->Identity(), *identity);
    EXPECT_EQ(opened->Wait(0ms), ProcessHandle::State::Running);
    // Each of these misses in its own way: the right id with a start time one tick off, the id 0,
    // and an id of 2 to the power of 40, which does not fit a DWORD and would turn into 0 if it
    // were cut down to one.
    for (const platform::ProcessIdentity& other :
         {platform::ProcessIdentity{id, identity->started + 1},
          platform::ProcessIdentity{0, identity->started},
          platform::ProcessIdentity{std::uint64_t(1) << 40, 1}}) {
        platform::Result<ProcessHandle> none = platform::OpenRunningProcess(other);
        // Finding no such process is a success with a handle that is not open. Callers therefore
        // have to ask IsOpen as well, and can tell this from a failure to look.
        ASSERT_TRUE(none) << platform::ProcessIdentityText(other);
        EXPECT_FALSE(none->IsOpen()) << platform::ProcessIdentityText(other);
    }
    // Ended through one handle and seen through the other: both refer to the same process.
    ASSERT_TRUE(::TerminateProcess(spawned->NativeHandle(), 9));
    EXPECT_EQ(opened->Wait(60s), ProcessHandle::State::Ended);
    // Ended, it is no longer there to take over, though its id is not free yet.
    platform::Result<ProcessHandle> ended = platform::OpenRunningProcess(*identity);
    // The handles in spawned and opened still hold the process object, so its id can still be
    // looked up. OpenRunningProcess has to notice that the process has ended and not rely on the
    // lookup failing.
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->IsOpen());
}

// As Browse puts a chosen program into the field.
TEST_F(SpawnTest, AProgramInAFolderWithBlanksRunsFromItsQuotedPath) {
    const std::filesystem::path folder = m_dir / "with blank";
    std::filesystem::create_directory(folder);
    // The blank is in the file name as well as in the folder, so the quotes have to go around the
    // whole path.
    const std::filesystem::path program = folder / "kept program.exe";
    std::filesystem::copy_file(win32_test::TestProgram(), program);
    platform::Result<platform::ProcessHandle> spawned = platform::SpawnProcess(
        *PrepareCommand(platform::QuoteCommandWord(win32_test::Utf8(program)) + " record \"" +
                        win32_test::Utf8(m_ids) + "\" sleep 600000"));
    ASSERT_TRUE(spawned);
    // The ids file appearing proves that the copy ran and that the arguments after the quoted path
    // arrived intact.
    EXPECT_TRUE(test_support::WaitUntil([&] { return !win32_test::ReadIds(m_ids).empty(); }, 60s));
    EXPECT_EQ(spawned->Wait(0ms), ProcessHandle::State::Running);
}

// The path the autostart value names, with blanks and with names outside the
// ANSI code page. (Process creation takes no program path longer than
// MAX_PATH, so the longer paths ExecutablePath handles cannot be started here.)
TEST_F(SpawnTest, AProgramFindsItsOwnPathInUtf8) {
    std::filesystem::path folder = m_dir.Path();
    while (folder.wstring().size() < 200) folder /= L"a folder \u00e9\u4e2d";
    // Each level adds 12 characters with its separator, so a shorter temporary path ends between
    // 200 and 211. The program's name adds 11 more, at most 222 in all, which stays below the 260
    // of MAX_PATH.
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / L"prog \u4e2d.exe";
    std::filesystem::copy_file(win32_test::TestProgram(), program);
    const std::filesystem::path out = m_dir / "path";
    platform::Result<platform::ProcessHandle> spawned = platform::SpawnProcess(
        *PrepareCommand(win32_test::Command(program, "exepath \"" + win32_test::Utf8(out) + "\"")));
    ASSERT_TRUE(spawned);
    // The output is read only after the program has ended, when it has finished writing.
    ASSERT_EQ(spawned->Wait(120s), ProcessHandle::State::Ended);
    EXPECT_EQ(test_support::ReadFile(out), win32_test::Utf8(program));
}

TEST_F(SpawnTest, AMissingProgramIsTheSystemsError) {
    const platform::Result<platform::ProcessHandle> spawned =
        platform::SpawnProcess(*PrepareCommand("nosuch-boltmender-program.exe --flag"));
    ASSERT_FALSE(spawned);
    // The system's own code comes through unchanged, so that a text can be made from it later.
    EXPECT_EQ(spawned.Failure().code, ERROR_FILE_NOT_FOUND);
}

// A CmdLine stored with a lone surrogate, read from the profile and started:
// the program gets the very units, and a save keeps them.
TEST_F(SpawnTest, AProfileLineWithALoneSurrogateReachesTheProgramUnchanged) {
    // The process id in the name gives this run a key of its own, apart from real settings.
    const std::string name = "BoltmenderTest" + std::to_string(::GetCurrentProcessId());
    const std::wstring appKey = L"Software\\Fenwyk\\" + platform::Utf16FromUtf8(name);
    const std::wstring subKey = appKey + L"\\Boltmender";
    const std::filesystem::path out = m_dir / "argument";
    const std::wstring lone = L"caf" + std::wstring(1, wchar_t(0xD800)) + L"\u00e9";
    const std::wstring stored = platform::Utf16FromUtf8(win32_test::Command(
                                    "argument \"" + win32_test::Utf8(out) + "\" ")) +
                                lone;
    // Takes the zero at the end along, as a REG_SZ value is stored with it.
    const auto bytes = [](const std::wstring& text) {
        return std::string(reinterpret_cast<const char*>(text.c_str()),
                           (text.size() + 1) * sizeof(wchar_t));
    };
    const std::string storedBytes = bytes(stored);
    // Written straight to the registry, so that the value does not depend on the Save that is
    // tested further down.
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, subKey.c_str(), L"CmdLine", REG_SZ,
                                storedBytes.data(), static_cast<DWORD>(storedBytes.size())),
              ERROR_SUCCESS);
    platform::RegistryProfile profile(name);
    const platform::ProfileSettings loaded = *profile.Load();
    platform::Result<platform::ProcessHandle> spawned =
        platform::SpawnProcess(*PrepareCommand(loaded.commandLine));
    ASSERT_TRUE(spawned);
    EXPECT_EQ(spawned->Wait(120s), ProcessHandle::State::Ended);
    const std::string received = test_support::ReadFile(out);
    // The argument is five units, so ten bytes are expected; the substr drops the two of the
    // terminating zero that bytes() adds.
    EXPECT_EQ(received, bytes(lone).substr(0, lone.size() * sizeof(wchar_t)));

    // Save returns something only when it failed, so false is success here.
    EXPECT_FALSE(profile.Save(loaded));
    BYTE data[4096];
    DWORD size = sizeof data;
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), L"CmdLine", RRF_RT_REG_SZ, nullptr,
                             data, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), storedBytes);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, appKey.c_str());
}

// A caller below the normal priority class would otherwise pass its class on.
TEST_F(SpawnTest, TheProgramRunsInTheNormalPriorityClassWhateverOurs) {
    // A process of below normal or idle class hands its class to its children unless creation
    // names one. At normal class the test would pass without proving anything.
    ASSERT_TRUE(::SetPriorityClass(::GetCurrentProcess(), BELOW_NORMAL_PRIORITY_CLASS));
    // This program records no id, so TearDown does not know it and the last line of the test ends
    // it. Our own class is put back before the first assertion on the result, so that a failure
    // cannot leave later tests at the lower one.
    platform::Result<platform::ProcessHandle> spawned =
        platform::SpawnProcess(*PrepareCommand(win32_test::Command("sleep 600000")));
    ::SetPriorityClass(::GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    ASSERT_TRUE(spawned);
    EXPECT_EQ(::GetPriorityClass(spawned->NativeHandle()),
              static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    ::TerminateProcess(spawned->NativeHandle(), 1);
}

}  // namespace
