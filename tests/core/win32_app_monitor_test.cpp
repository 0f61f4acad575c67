// Windows: the monitor on real processes, started, killed and started again.
#include <gtest/gtest.h>

#include "monitor/app_monitor.h"
#include "monitor_test_support.h"
#include "platform/system_error.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "test_support.h"
#include "win32_test_support.h"

// Needs <windows.h>, which win32_test_support.h brings.
#include <tlhelp32.h>

namespace {

using namespace std::chrono_literals;

// Long enough for Wine to have started a program. No check comes due within a
// test: a relaunch follows the program's end.
constexpr MonitorTimings kTimings{std::chrono::milliseconds(3000), std::chrono::hours(1)};
// For programs that are to end within the survival time, however slowly Wine
// starts them; a launch that ends returns at once.
constexpr MonitorTimings kEndsAtOnceTimings{std::chrono::milliseconds(15000),
                                            std::chrono::hours(1)};

// Whether a thread of this process runs at the lowest thread priority.
bool AThreadOfOursRunsAtTheLowestPriority() {
    // A thread snapshot covers the whole system whatever process id is passed, hence the filter by
    // owner in the loop.
    const platform::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot.Get(), &entry); more;
         more = ::Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID != ::GetCurrentProcessId()) continue;
        const platform::UniqueHandle thread(
            ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
        // A thread may end between the snapshot and OpenThread. It then has no valid handle and is
        // passed over.
        if (thread.IsValid() && ::GetThreadPriority(thread.Get()) == THREAD_PRIORITY_LOWEST)
            return true;
    }
    return false;
}

class WindowsMonitorTest : public testing::Test {
  protected:
    // The monitor leaves its application running, so the programs started are ended here, even
    // after an ASSERT has cut the test short.
    void TearDown() override { win32_test::TerminateAll(Ids()); }

    std::vector<DWORD> Ids() const { return win32_test::ReadIds(m_ids); }
    // The test program, recording its id before the steps.
    std::string Recorded(const std::string& steps) const {
        // Each launch adds its id to the same file. This is how a test finds processes that the
        // monitor started, and how it counts relaunches.
        return win32_test::Command("record \"" + win32_test::Utf8(m_ids) + "\" " + steps);
    }

    test_support::TempDir m_dir;
    // Built from m_dir, so it has to be declared after it.
    std::filesystem::path m_ids = m_dir / "ids";
};

TEST_F(WindowsMonitorTest, ALaunchThatSurvivesIsWatchedAtTheLowestPriorityAndLeftRunningByStop) {
    ASSERT_FALSE(AThreadOfOursRunsAtTheLowestPriority());
    CAppMonitor monitor(kTimings);
    ASSERT_EQ(ThrownText(monitor, Recorded("sleep 600000")), "");
    ASSERT_EQ(Ids().size(), 1u);
    EXPECT_TRUE(win32_test::IsRunning(Ids().front()));
    EXPECT_TRUE(test_support::WaitUntil(AThreadOfOursRunsAtTheLowestPriority, 60s));
    monitor.Stop(platform::kWaitForever);
    EXPECT_FALSE(AThreadOfOursRunsAtTheLowestPriority());
    EXPECT_TRUE(win32_test::IsRunning(Ids().front()));
}

TEST_F(WindowsMonitorTest, AProgramThatEndsWithinTheSurvivalTimeFailsTheStart) {
    CAppMonitor monitor(kEndsAtOnceTimings);
    EXPECT_EQ(ThrownText(monitor, "cmd.exe /c exit 3"), LoadResourceString(IDS_ENDED_AT_ONCE));
}

TEST_F(WindowsMonitorTest, AKilledApplicationIsStartedAgainInTheNormalPriorityClass) {
    // Below normal, so that a relaunch without the class named would inherit ours.
    ASSERT_TRUE(::SetPriorityClass(::GetCurrentProcess(), BELOW_NORMAL_PRIORITY_CLASS));
    CAppMonitor monitor(kTimings);
    ASSERT_EQ(ThrownText(monitor, Recorded("sleep 600000")), "");
    ASSERT_EQ(Ids().size(), 1u);
    {
        const platform::UniqueHandle first = win32_test::OpenProcessById(Ids().front());
        ASSERT_TRUE(::TerminateProcess(first.Get(), 1));
    }
    const std::optional<platform::ThreadMessage> message = test_support::NextMessage(120s);
    ::SetPriorityClass(::GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->message, WM_MONITOR_NOTIFY);
    EXPECT_EQ(message->wParam, kMonitorRestarted);
    const std::vector<DWORD> ids = Ids();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_TRUE(win32_test::IsRunning(ids.back()));
    const platform::UniqueHandle second = win32_test::OpenProcessById(ids.back());
    EXPECT_EQ(::GetPriorityClass(second.Get()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    monitor.Stop(platform::kWaitForever);
}

TEST_F(WindowsMonitorTest, ARelaunchThatEndsAtOnceEndsTheMonitoring) {
    CAppMonitor monitor(kEndsAtOnceTimings);
    const std::string marker = win32_test::Utf8(m_dir / "ran-once");
    ASSERT_EQ(ThrownText(monitor, Recorded("once \"" + marker + "\" sleep 600000")), "");
    {
        const platform::UniqueHandle first = win32_test::OpenProcessById(Ids().front());
        ASSERT_TRUE(::TerminateProcess(first.Get(), 1));
    }
    const std::optional<platform::ThreadMessage> message = test_support::NextMessage(120s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->wParam, kMonitorRestartFailed);
    ASSERT_NE(message->text, nullptr);
    EXPECT_EQ(*message->text, LoadResourceString(IDS_ENDED_AT_ONCE));
    EXPECT_FALSE(test_support::NextMessage(1500ms));
}

struct LaunchFailure {
    // The command line as launched, and the program name expected in the message, without the
    // quotes of the line.
    const char* line;
    const char* program;
};

class LaunchFailureText : public testing::TestWithParam<LaunchFailure> {};

// The system's description ends its line once: no full stop doubled, no CR LF
// left inside the text where it would break the entry.
TEST_P(LaunchFailureText, NamesTheProgramAndEndsInOneLineEnd) {
    CAppMonitor monitor(kTimings);
    const std::string text = ThrownText(monitor, GetParam().line);
    const std::string prefix = std::string(GetParam().program) + ": ";
    ASSERT_TRUE(text.starts_with(prefix)) << text;
    ASSERT_TRUE(text.ends_with(".\r\n")) << text;
    // The 3 stands for the closing ".\r\n". For the first program the prefix takes 31 characters,
    // so the description is the whole text less 34.
    const std::string description = text.substr(prefix.size(), text.size() - prefix.size() - 3);
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(description.find_first_of("\r\n"), std::string::npos) << text;
    // A full stop left here would mean that the text ends in two of them.
    EXPECT_FALSE(description.ends_with(".")) << text;
}

// The second line has spaces in a quoted path, so the name must be taken up to the closing quote
// and not to the first space.
INSTANTIATE_TEST_SUITE_P(Lines, LaunchFailureText,
                         testing::Values(LaunchFailure{"nosuch-boltmender-program.exe --flag",
                                                       "nosuch-boltmender-program.exe"},
                                         LaunchFailure{"\"C:\\no such folder\\boltmender.exe\" -x",
                                                       "C:\\no such folder\\boltmender.exe"}));

struct UnquotedLine {
    const char* line;
    const char* named;
    bool hinted;
};

class UnquotedPathWithBlanks : public testing::TestWithParam<UnquotedLine> {};

// The system tried "C:\\Program", "C:\\Program Files\\Nope" and so on: the text
// says so and what to do where the path meant holds a blank, and nothing of
// blanks where it does not (the first part is the program, or leads nowhere).
TEST_P(UnquotedPathWithBlanks, SaysThatThePathNeedsQuotesOnlyWhereABlankCutIt) {
    CAppMonitor monitor(kTimings);
    const std::string text = ThrownText(monitor, GetParam().line);
    EXPECT_TRUE(text.starts_with(std::string(GetParam().named) + ": ")) << text;
    const bool hinted = text.ends_with(
        ". The longer parts of the command line up to each blank were tried "
        "as the program's path too: a path that holds blanks must be in "
        "double quotes.\r\n");
    EXPECT_EQ(hinted, GetParam().hinted) << text;
    EXPECT_EQ(text.find("blank") != std::string::npos, GetParam().hinted) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UnquotedPathWithBlanks,
    testing::Values(
        // A folder with a blank that exists, and a program named by its extension.
        UnquotedLine{"C:\\Program Files\\Nope Dir\\x.exe arg", "C:\\Program", true},
        UnquotedLine{"C:\\Program Files\\nosuch-boltmender arg", "C:\\Program", true},
        UnquotedLine{"C:\\no such folder\\boltmender.exe -x", "C:\\no", true},
        // The first part is a whole program path, or nothing longer leads anywhere.
        UnquotedLine{"C:\\nosuch\\boltmender.exe -arg", "C:\\nosuch\\boltmender.exe", false},
        UnquotedLine{"C:\\windows\\nosuch-boltmender -x y", "C:\\windows\\nosuch-boltmender",
                     false},
        UnquotedLine{"C:\\tools\\nosuch C:\\data\\file.txt", "C:\\tools\\nosuch", false},
        UnquotedLine{"nosuch-boltmender-program.exe --flag", "nosuch-boltmender-program.exe",
                     false}));

TEST(LineOfBlanks, IsEmpty) {
    CAppMonitor monitor(kTimings);
    EXPECT_EQ(ThrownText(monitor, " \t "), LoadResourceString(IDS_EMPTY_COMMAND_LINE));
}

TEST(SystemErrorDescription, IsTheSystemsTextWithoutItsLineEnd) {
    const std::string description = platform::SystemErrorDescription(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(description.find_first_of("\r\n"), std::string::npos);
    // A code the system has no text for gives an empty string, not a made-up description.
    EXPECT_EQ(platform::SystemErrorDescription(0x2FFFFFFF), "");
}

}  // namespace
