#include "monitor/app_monitor.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <thread>

#include "child_process_test.h"
#include "monitor_test_support.h"
#include "res/messages.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using namespace test_support;
using platform::ThreadMessage;

// Programs killed by a signal would otherwise leave core files behind.
const bool kNoCoreFiles = [] {
    const rlimit none{0, 0};
    return ::setrlimit(RLIMIT_CORE, &none) == 0;
}();

// Passes when `message` reports a relaunch that failed because the application
// ended at once.
testing::AssertionResult ReportsEndedAtOnce(const std::optional<ThreadMessage>& message) {
    if (!message) return testing::AssertionFailure() << "no message came";
    if (message->wParam != 0u) {
        return testing::AssertionFailure() << "wParam is " << message->wParam << ", not 0";
    }
    if (message->text == nullptr) return testing::AssertionFailure() << "the message has no text";
    if (*message->text != LoadResourceString(IDS_ENDED_AT_ONCE)) {
        return testing::AssertionFailure() << "the text is \"" << *message->text << '"';
    }
    return testing::AssertionSuccess();
}

using MonitorTest = ChildProcessTest;

class RestartTest : public MonitorTest, public testing::WithParamInterface<const char*> {};

TEST_P(RestartTest, RestartsTheApplicationHoweverItEnded) {
    CAppMonitor monitor(kShortTimings);
    monitor.Start(Recorded(std::string("sleep 0.6; ") + GetParam()));
    // Each relaunch names the process it started, for a restart to take over.
    std::vector<pid_t> named;
    for (int restart = 0; restart < 2; ++restart) {
        std::optional<ThreadMessage> message = NextMessage(30s);
        ASSERT_TRUE(message) << "restart " << restart;
        EXPECT_EQ(message->message, WM_MONITOR_NOTIFY);
        EXPECT_EQ(message->wParam, 1u);
        ASSERT_NE(message->text, nullptr);
        const std::optional<platform::ProcessIdentity> process =
            platform::ParseProcessIdentity(*message->text);
        ASSERT_TRUE(process) << *message->text;
        named.push_back(static_cast<pid_t>(process->id));
    }
    monitor.Stop(platform::kWaitForever);
    const std::vector<pid_t> started = Pids();
    ASSERT_GE(started.size(), 3u);
    EXPECT_EQ(named, std::vector<pid_t>(started.begin() + 1, started.begin() + 3));
}

INSTANTIATE_TEST_SUITE_P(Endings, RestartTest,
                         testing::Values("exit 0", "exit 1", "kill -KILL $$", "kill -TERM $$",
                                         "kill -SEGV $$"));

TEST_F(MonitorTest, ARelaunchThatEndsAtOnceStopsMonitoringWithOneFailure) {
    // Lives long enough the first time, then ends at once whenever it is run again.
    CAppMonitor monitor(kShortTimings);
    monitor.Start(OnceThen("sleep 0.6", "exit 0"));
    ASSERT_TRUE(ReportsEndedAtOnce(NextMessage(30s)));
    // Monitoring has ended: no further check, so nothing else arrives.
    EXPECT_FALSE(NextMessage(1500ms));
    EXPECT_EQ(Pids().size(), 2u);
    // The thread that failed is ending or gone; a new start is not refused as busy.
    EXPECT_EQ(ThrownText(monitor, Recorded("exit 0")), LoadResourceString(IDS_ENDED_AT_ONCE));
}

TEST_F(MonitorTest, AStartThatFailsSaysWhyAndStartsNoThread) {
    WriteFile(m_dir / "not-executable", "#!/bin/sh\nsleep 30\n", 0644);
    const std::pair<std::string, std::string> cases[] = {
        {"", LoadResourceString(IDS_EMPTY_COMMAND_LINE)},
        {" \t ", LoadResourceString(IDS_EMPTY_COMMAND_LINE)},
        {"boltmender-no-such-program --flag",
         "boltmender-no-such-program: No such file or directory.\r\n"},
        {Quoted(m_dir / "not-executable"),
         (m_dir / "not-executable").string() + ": Permission denied.\r\n"},
        {Quoted(m_dir.Path()) + " --flag", m_dir.Path().string() + ": Is a directory.\r\n"},
        {"true", LoadResourceString(IDS_ENDED_AT_ONCE)},
        {"sh -c 'exit 3'", LoadResourceString(IDS_ENDED_AT_ONCE)},
    };
    CAppMonitor monitor(kShortTimings);
    for (const auto& [commandLine, text] : cases) {
        EXPECT_EQ(ThrownText(monitor, commandLine), text) << commandLine;
    }
    for (const char* unsplittable :
         {"a | b", "echo $(id)", "sleep 30 $1", "sleep ${BOLTMENDER_SLEEP:=30}", "a\nb"}) {
        const std::string text = ThrownText(monitor, unsplittable);
        EXPECT_GT(text.size(), 2u) << unsplittable;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << unsplittable;
    }
    EXPECT_FALSE(NextMessage(1s));
}

// The line is split once, at the start: a relaunch passes the same words,
// whatever the environment and the folders hold by then.
TEST_F(MonitorTest, EveryRelaunchPassesTheWordsOfTheFirstLaunch) {
    const std::string folder = m_dir.Path().string();
    ASSERT_EQ(folder.find_first_of(" '\"\\$`*?[]"), std::string::npos) << folder;
    WriteFile(m_dir / "a1", "");
    ::setenv("BOLTMENDER_CHANGING", "first value", 1);
    const std::filesystem::path arguments = m_dir / "arguments";
    // Each run writes its arguments on a line, then runs until the test lets it end.
    const std::string body = "printf '[%s]' \"$@\" >> " + Quoted(arguments) + "; echo >> " +
                             Quoted(arguments) + "; while [ ! -e " + Quoted(m_dir.Path()) +
                             "/$$.go ]; do sleep 0.02; done";
    const std::string line = Recorded(body) + " sh \"$BOLTMENDER_CHANGING\" $BOLTMENDER_CHANGING " +
                             folder + "/* " + folder + "/a? http://host/p?q=[1]";
    const std::string expected =
        "[first value][first][value][" + folder + "/*][" + folder + "/a?][http://host/p?q=[1]]\n";
    CAppMonitor monitor(kShortTimings);
    monitor.Start(line);
    ASSERT_EQ(Pids().size(), 1u);
    // Nothing is being launched now: the application waits for the test.
    ::setenv("BOLTMENDER_CHANGING", "second", 1);
    // A pass through the monitor's lock orders the change before the next
    // launch for the thread sanitizer too; the flag keeps its value.
    monitor.SetStopRequest(false);
    WriteFile(m_dir / "a2", "");
    WriteFile(m_dir / (std::to_string(Pids()[0]) + ".go"), "");
    std::optional<ThreadMessage> message = NextMessage(30s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->wParam, 1u);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(arguments).size() == 2 * expected.size(); }, 30s))
        << ReadFile(arguments);
    monitor.Stop(platform::kWaitForever);
    ::unsetenv("BOLTMENDER_CHANGING");
    EXPECT_EQ(ReadFile(arguments), expected + expected);
}

TEST_F(MonitorTest, StartWhileMonitoringIsRefusedAndLeavesTheMonitorAlone) {
    CAppMonitor monitor(kShortTimings);
    monitor.Start(Recorded("exec sleep 30"));
    EXPECT_EQ(ThrownText(monitor, "sleep 31"), LoadResourceString(IDS_ALREADY_MONITORING));
    ASSERT_EQ(Pids().size(), 1u);
    // Still watching the first command line.
    KillAll(Pids());
    std::optional<ThreadMessage> message = NextMessage(30s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->wParam, 1u);
    EXPECT_EQ(Pids().size(), 2u);
}

TEST_F(MonitorTest, StopLeavesTheApplicationRunningAndALaterStartLaunchesAnother) {
    CAppMonitor monitor(kShortTimings);
    monitor.Start(Recorded("exec sleep 30"));
    monitor.Stop(platform::kWaitForever);
    ASSERT_EQ(Pids().size(), 1u);
    EXPECT_TRUE(IsAlive(Pids()[0]));
    EXPECT_FALSE(NextMessage(1s));
    EXPECT_TRUE(IsAlive(Pids()[0]));

    monitor.Start(Recorded("exec sleep 30"));
    ASSERT_EQ(Pids().size(), 2u);
    EXPECT_TRUE(IsAlive(Pids()[0]));
    EXPECT_TRUE(IsAlive(Pids()[1]));
    monitor.Stop(platform::kWaitForever);
    // Stopping twice, or with no thread, is harmless.
    monitor.Stop(0);
}

// However monitoring ended, the program it leaves behind is still our child:
// when it ends later it is reaped at once, not left a zombie until the next start.
TEST_F(MonitorTest, AProgramThatEndsAfterMonitoringEndedIsReaped) {
    CAppMonitor monitor(kShortTimings);
    monitor.Start(Recorded("exec sleep 30"));
    monitor.Stop(platform::kWaitForever);
    ASSERT_EQ(Pids().size(), 1u);
    const pid_t program = Pids()[0];
    KillAll({program});
    // Ended, and no zombie left: looking for zombies alone could come before
    // the killed program has become one.
    EXPECT_TRUE(WaitUntil([&] { return !IsAlive(program) && ZombieChildren().empty(); }, 10s));
}

TEST_F(MonitorTest, ACheckThatFailsIsReportedAndStartsNoSecondCopy) {
    if (SanitizerRuntimeLoaded()) GTEST_SKIP() << "the sanitizer needs descriptors of its own";
    CAppMonitor monitor(kShortTimings);
    monitor.Start(Recorded("exec sleep 30"));
    std::optional<ThreadMessage> failure;
    {
        // poll refuses more descriptors than the limit allows, even one.
        DescriptorLimit none(0);
        failure = NextMessage(30s);
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->wParam, kMonitorCheckFailed);
    ASSERT_NE(failure->text, nullptr);
    EXPECT_EQ(*failure->text, SystemErrorText(EINVAL));
    // Monitoring has ended; the one copy runs on.
    EXPECT_FALSE(NextMessage(1500ms));
    ASSERT_EQ(Pids().size(), 1u);
    EXPECT_TRUE(IsAlive(Pids()[0]));
    // and is reaped when it ends, though nobody watches it any more.
    KillAll(Pids());
    EXPECT_TRUE(WaitUntil([] { return ZombieChildren().empty(); }, 10s));
}

// Passes when `message` says that a relaunched program's end cannot be awaited
// for want of a descriptor.
testing::AssertionResult SaysNoDescriptorToAwaitTheEnd(
    const std::optional<ThreadMessage>& message) {
    if (!message) return testing::AssertionFailure() << "no message came";
    if (message->wParam != kMonitorEndNotAwaited)
        return testing::AssertionFailure() << "wParam is " << message->wParam;
    if (message->text == nullptr) return testing::AssertionFailure() << "the message has no text";
    if (*message->text != DescribeSystemError(EMFILE))
        return testing::AssertionFailure() << "the text is \"" << *message->text << '"';
    return testing::AssertionSuccess();
}

TEST_F(MonitorTest, AProgramStartedWithNoDescriptorLeftIsTrackedByItsPidAndSaysSo) {
    if (SanitizerRuntimeLoaded()) GTEST_SKIP() << "the sanitizer needs descriptors of its own";
    CAppMonitor monitor(kShortTimings);
    // Held only while the monitor starts programs: the test reads files itself.
    std::optional<DescriptorLimit> exhausted(std::in_place);
    ASSERT_EQ(ThrownText(monitor, Recorded("exec sleep 30")), "");
    exhausted.reset();
    ASSERT_TRUE(monitor.EndNotAwaitedAtStart());
    EXPECT_EQ(monitor.EndNotAwaitedAtStart()->code, EMFILE);
    ASSERT_TRUE(WaitUntil([this] { return Pids().size() == 1; }, 30s));
    EXPECT_FALSE(NextMessage(1500ms));
    const std::vector<pid_t> first = Pids();

    exhausted.emplace();
    // Our child until its end has been seen, so killed without KillAll's look
    // at its parent, which would need a descriptor.
    ::kill(first[0], SIGKILL);
    std::optional<ThreadMessage> message = NextMessage(30s);
    std::optional<ThreadMessage> notice = NextMessage(30s);
    exhausted.reset();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->wParam, kMonitorRestarted);
    EXPECT_TRUE(SaysNoDescriptorToAwaitTheEnd(notice));
    ASSERT_TRUE(WaitUntil([this] { return Pids().size() == 2; }, 30s));
    EXPECT_TRUE(IsAlive(Pids()[1]));

    // With descriptors free again, the next program's end is awaited, and
    // nothing more is said.
    KillAll({Pids()[1]});
    message = NextMessage(30s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->wParam, kMonitorRestarted);
    EXPECT_FALSE(NextMessage(1500ms));
    monitor.Stop(platform::kWaitForever);
}

TEST_F(MonitorTest, AMonitorMadeWithNoDescriptorLeftChecksEveryProgramAndSaysSo) {
    if (SanitizerRuntimeLoaded()) GTEST_SKIP() << "the sanitizer needs descriptors of its own";
    std::optional<DescriptorLimit> exhausted(std::in_place);
    CAppMonitor monitor(kShortTimings);
    exhausted.reset();
    monitor.Start(Recorded("exec sleep 30"));
    ASSERT_TRUE(monitor.EndNotAwaitedAtStart());
    EXPECT_EQ(monitor.EndNotAwaitedAtStart()->code, EMFILE);
    ASSERT_TRUE(WaitUntil([this] { return Pids().size() == 1; }, 30s));
    KillAll(Pids());
    std::optional<ThreadMessage> message = NextMessage(30s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->wParam, kMonitorRestarted);
    EXPECT_TRUE(SaysNoDescriptorToAwaitTheEnd(NextMessage(30s)));
    monitor.Stop(platform::kWaitForever);
}

TEST_F(MonitorTest, ARelaunchRunsAtTheUtilitysOwnPriority) {
    CAppMonitor monitor(kShortTimings);
    monitor.Start(Recorded("sleep 0.6"));
    std::optional<ThreadMessage> message = NextMessage(30s);
    ASSERT_TRUE(message);
    ASSERT_EQ(message->wParam, 1u);
    const pid_t relaunched = Pids().back();
    ASSERT_TRUE(IsAlive(relaunched));
    EXPECT_EQ(NiceOf(relaunched), ::getpriority(PRIO_PROCESS, 0));
    EXPECT_EQ(::sched_getscheduler(relaunched), ::sched_getscheduler(0));
}

TEST_F(MonitorTest, StartedOnAnotherThreadItReportsToTheOwnerWithTheRelaunchsTime) {
    CAppMonitor monitor(kShortTimings);
    const platform::ThreadRef owner = platform::CurrentThreadQueue();
    std::thread([&] { monitor.Start(Recorded("sleep 0.6"), owner); }).join();
    ASSERT_TRUE(WaitUntil([this] { return Pids().size() == 2; }, 30s));
    const std::time_t relaunchBegan = std::time(nullptr);
    std::optional<ThreadMessage> message = NextMessage(30s);
    const std::time_t taken = std::time(nullptr);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->wParam, 1u);
    EXPECT_GE(message->time, relaunchBegan);
    EXPECT_LE(message->time, taken);
    monitor.Stop(platform::kWaitForever);
}

// Time that moves only when the test says so.
class ManualClock : public MonitorClock {
  public:
    TimePoint Now() const override { return TimePoint(std::chrono::nanoseconds(m_now.load())); }
    TimePoint WakeAt(TimePoint) const override {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    }
    void Advance(std::chrono::nanoseconds by) { m_now += by.count(); }

  private:
    std::atomic<std::int64_t> m_now{std::chrono::nanoseconds(std::chrono::hours(1)).count()};
};

// With no check due for an hour, every relaunch comes from the program's end,
// which is awaited without a word.
TEST_F(MonitorTest, AProgramIsStartedAgainAtItsEndNotAtTheNextCheck) {
    CAppMonitor monitor({std::chrono::milliseconds(300), std::chrono::hours(1)});
    monitor.Start(Recorded("exec sleep 30"));
    EXPECT_FALSE(monitor.EndNotAwaitedAtStart());
    for (std::size_t kills = 1; kills <= 3; ++kills) {
        ASSERT_EQ(Pids().size(), kills);
        KillAll({Pids().back()});
        std::optional<ThreadMessage> message = NextMessage(30s);
        ASSERT_TRUE(message) << "kill " << kills;
        EXPECT_EQ(message->wParam, kMonitorRestarted);
        ASSERT_TRUE(WaitUntil([&] { return Pids().size() == kills + 1; }, 30s));
        EXPECT_TRUE(IsAlive(Pids().back()));
    }
    // One relaunch for each end, and a stop still wakes the thread at once.
    EXPECT_FALSE(NextMessage(500ms));
    monitor.Stop(platform::kWaitForever);
    EXPECT_EQ(Pids().size(), 4u);
}

// A program tracked by its pid alone cannot be awaited: the checks find its
// end, on the monitor's clock, once past ten whole seconds.
TEST_F(MonitorTest, WithoutAPidfdChecksFollowTheMonitorsClockAndComeOncePastTenWholeSeconds) {
    if (SanitizerRuntimeLoaded()) GTEST_SKIP() << "the sanitizer needs descriptors of its own";
    auto clock = std::make_shared<ManualClock>();
    CAppMonitor monitor({std::chrono::milliseconds(300), std::chrono::seconds(11)}, clock);
    // Held while the monitor starts programs, so that none gets a pidfd.
    std::optional<DescriptorLimit> exhausted(std::in_place);
    ASSERT_EQ(ThrownText(monitor, Recorded("sleep 0.4")), "");
    // The application has ended, but on the monitor's clock no time has passed.
    EXPECT_FALSE(NextMessage(1500ms));
    clock->Advance(std::chrono::seconds(11) - std::chrono::nanoseconds(1));
    EXPECT_FALSE(NextMessage(500ms));
    clock->Advance(std::chrono::nanoseconds(1));
    std::optional<ThreadMessage> message = NextMessage(30s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->wParam, 1u);
    EXPECT_TRUE(SaysNoDescriptorToAwaitTheEnd(NextMessage(30s)));
    // The interval is counted from the end of that check.
    EXPECT_FALSE(NextMessage(1500ms));
    exhausted.reset();
    EXPECT_EQ(Pids().size(), 2u);
}

// The real timings, for each main path.
TEST_F(MonitorTest, RealTimingsStartRestartAndStop) {
    CAppMonitor monitor;
    const auto started = std::chrono::steady_clock::now();
    monitor.Start(Recorded("sleep 6"));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 5s);
    std::optional<ThreadMessage> message = NextMessage(60s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->wParam, 1u);
    ASSERT_EQ(Pids().size(), 2u);
    monitor.Stop(platform::kWaitForever);
    EXPECT_TRUE(IsAlive(Pids()[1]));
}

TEST_F(MonitorTest, RealTimingsFailedRelaunch) {
    CAppMonitor monitor;
    monitor.Start(OnceThen("sleep 6", "exit 0"));
    EXPECT_TRUE(ReportsEndedAtOnce(NextMessage(60s)));
}

TEST_F(MonitorTest, TeardownDuringALongRelaunchLetsTheThreadFinishAlone) {
    {
        // The relaunch waits six seconds, longer than the teardown's five.
        CAppMonitor monitor({std::chrono::milliseconds(6000), std::chrono::milliseconds(100)});
        monitor.Start(OnceThen("sleep 6.2", "exec sleep 30"));
        ASSERT_TRUE(WaitUntil([this] { return Pids().size() == 2; }, 30s));
    }
    // The monitor is gone while its thread is still in the relaunch; the thread
    // finishes on its own state, and the application it started keeps running.
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(Pids().size(), 2u);
    EXPECT_TRUE(IsAlive(Pids()[1]));
    EXPECT_FALSE(NextMessage(0ms));
}

}  // namespace
