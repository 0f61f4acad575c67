#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "child_process_test.h"
#include "res/messages.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::ProcessHandle;
using platform::SpawnProcess;
using namespace std::chrono_literals;
using namespace test_support;

using ProcessTest = ChildProcessTest;

std::string StatusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", field.size() + 1));
    }
    return {};
}

// The child is tracked through its pidfd, or by its pid alone when no
// descriptor is left for a pidfd; either way its start counts and its end is seen.
class ProcessWaitTest : public ProcessTest, public testing::WithParamInterface<bool> {};

TEST_P(ProcessWaitTest, WaitsForTheEndOfARunningProcessWithoutReapingIt) {
    const bool descriptorsLeft = GetParam();
    platform::Result<ProcessHandle> spawned = [&] {
        std::optional<DescriptorLimit> exhausted;
        if (!descriptorsLeft) exhausted.emplace();
        return SpawnProcess({"sleep", "30"});
    }();
    ASSERT_TRUE(spawned);
    ProcessHandle& process = *spawned;
    ASSERT_TRUE(process.IsOpen());
    EXPECT_EQ(process.Wait(0ms), ProcessHandle::State::Running);
    EXPECT_EQ(process.Wait(50ms), ProcessHandle::State::Running);
    ::kill(process.Pid(), SIGKILL);
    EXPECT_EQ(process.Wait(10s), ProcessHandle::State::Ended);
    EXPECT_EQ(process.Wait(0ms), ProcessHandle::State::Ended);
    // Still a zombie, so that its pid cannot name another process yet.
    const pid_t pid = process.Pid();
    EXPECT_EQ(ZombieChildren(), std::vector<pid_t>{pid});
    process.Close();
    EXPECT_FALSE(process.IsOpen());
    EXPECT_TRUE(ZombieChildren().empty());
    EXPECT_FALSE(process.Wait(0ms));
}

INSTANTIATE_TEST_SUITE_P(Tracking, ProcessWaitTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ByDescriptor" : "ByPidWithNoDescriptorLeft";
                         });

TEST_F(ProcessTest, AWaitThatFailsIsNeitherAnEndNorATimeOut) {
    platform::Result<platform::ProcessHandle> spawned = SpawnProcess({"sleep", "30"});
    ASSERT_TRUE(spawned);
    {
        // poll refuses more descriptors than the limit allows, even one.
        DescriptorLimit none(0);
        const platform::Result<ProcessHandle::State> atOnce = spawned->Wait(0ms);
        ASSERT_FALSE(atOnce);
        EXPECT_EQ(atOnce.Failure().code, EINVAL);
        EXPECT_FALSE(spawned->Wait(200ms));
    }
    EXPECT_EQ(spawned->Wait(0ms), ProcessHandle::State::Running);
    ::kill(spawned->Pid(), SIGKILL);
}

TEST_F(ProcessTest, ChildGetsOnlyTheStandardDescriptorsDefaultSignalsAndASessionOfItsOwn) {
    const int leaked = ::open("/dev/null", O_RDONLY);  // inheritable on purpose
    ASSERT_GE(leaked, 3);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGUSR1, &ignore, &previous);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    sigset_t previousMask;
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);

    platform::Result<platform::ProcessHandle> spawned = SpawnProcess({"sleep", "30"});

    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::sigaction(SIGUSR1, &previous, nullptr);
    ::close(leaked);
    ASSERT_TRUE(spawned);
    const pid_t pid = spawned->Pid();
    // The exec has happened once the child runs sleep.
    ASSERT_TRUE(WaitUntil([pid] { return StatusField(pid, "Name") == "sleep"; }, 5s));

    // The loader and sleep's own start-up open files of their own for a moment;
    // once sleep sleeps, only what it inherited is left.
    WaitUntil(
        [pid] {
            return ReadFile("/proc/" + std::to_string(pid) + "/wchan").find("nanosleep") !=
                   std::string::npos;
        },
        5s);
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        EXPECT_LE(std::stoi(entry.path().filename()), 2) << "inherited " << entry.path();
    }
    // glibc keeps its two internal signals, 32 and 33, ignored in every child it
    // spawns; no program can use them, so only the others are checked.
    constexpr unsigned long long kInternal = 0x180000000ull;
    EXPECT_EQ(std::stoull(StatusField(pid, "SigIgn"), nullptr, 16) & ~kInternal, 0u);
    EXPECT_EQ(std::stoull(StatusField(pid, "SigBlk"), nullptr, 16), 0u);
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd"), fs::current_path());
    // A session and process group of its own, away from our terminal's signals.
    EXPECT_EQ(::getsid(pid), pid);
    EXPECT_EQ(::getpgid(pid), pid);
    ::kill(pid, SIGKILL);
}

TEST_F(ProcessTest, ReportsWhyAProgramCannotRun) {
    TempDir dir;
    WriteFile(dir / "not-executable", "#!/bin/sh\nexit 0\n", 0644);
    WriteFile(dir / "no-interpreter-line", "exit 0\n", 0755);
    fs::create_directory(dir / "folder");
    const std::pair<std::string, int> cases[] = {
        {"boltmender-no-such-program", ENOENT},
        {(dir / "missing").string(), ENOENT},
        {(dir / "not-executable").string(), EACCES},
        {(dir / "folder").string(), EISDIR},
        {(dir / "no-interpreter-line").string(), ENOEXEC},
    };
    for (const auto& [program, error] : cases) {
        platform::Result<platform::ProcessHandle> spawned =
            SpawnProcess(std::vector<std::string>{program});
        ASSERT_FALSE(spawned) << program;
        EXPECT_EQ(spawned.Failure().code, error) << program;
        EXPECT_EQ(spawned.Failure().subject, program);
    }
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory\r\n");
}

TEST_F(ProcessTest, ClosingARunningChildStillReapsItWhenItEnds) {
    platform::Result<platform::ProcessHandle> spawned = SpawnProcess({"sleep", "0.3"});
    ASSERT_TRUE(spawned);
    const pid_t pid = spawned->Pid();
    spawned->Close();
    EXPECT_TRUE(IsAlive(pid));
    // Reaped, so the pid is gone from /proc rather than left as a zombie.
    EXPECT_TRUE(WaitUntil([pid] { return !fs::exists("/proc/" + std::to_string(pid)); }, 10s));
}

// --- Processes opened by their identity -----------------------------------

// The start field of /proc/<pid>/stat as the shell's tools read it, for a
// program whose name has no blank: the test's own reading, not the code's.
std::uint64_t StartFieldOf(pid_t pid) {
    std::istringstream fields(ReadFile("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    for (int number = 1; number <= 22; ++number) fields >> field;
    return std::stoull(field);
}

// A `sleep 30` whose parent has ended, as a program left running by the
// utility that started it is: not our child, so never ours to reap.
platform::ProcessIdentity StartOrphan(const fs::path& folder) {
    const fs::path pidFile = folder / "orphan";
    platform::Result<ProcessHandle> shell =
        SpawnProcess({"sh", "-c", "sleep 30 & echo $! > " + Quoted(pidFile)});
    EXPECT_TRUE(shell);
    if (!shell) return {};
    EXPECT_EQ(shell->Wait(10s), ProcessHandle::State::Ended);
    shell->Close();
    const pid_t pid = ReadPids(pidFile).at(0);
    return {static_cast<std::uint64_t>(pid), StartFieldOf(pid)};
}

TEST_F(ProcessTest, AProcessLeftRunningByAnotherIsOpenedByItsIdentityAndItsEndAwaited) {
    TempDir dir;
    const platform::ProcessIdentity orphan = StartOrphan(dir.Path());
    const auto pid = static_cast<pid_t>(orphan.id);
    ASSERT_TRUE(IsAlive(pid));
    ASSERT_NE(StatusField(pid, "PPid"), std::to_string(::getpid()));

    platform::Result<ProcessHandle> opened = platform::OpenRunningProcess(orphan);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->IsOpen());
    EXPECT_EQ(opened->Pid(), pid);
    EXPECT_EQ(opened->Identity(), orphan);
    platform::WakeEvent wake;
    EXPECT_EQ(opened->EndCannotBeAwaited(wake), std::nullopt);
    EXPECT_EQ(opened->WaitForEndOrWake(wake, 50ms), ProcessHandle::EndOrWake::TimedOut);
    ::kill(pid, SIGKILL);
    EXPECT_EQ(opened->WaitForEndOrWake(wake, 10s), ProcessHandle::EndOrWake::Ended);
    EXPECT_EQ(opened->Wait(0ms), ProcessHandle::State::Ended);
    opened->Close();
    // Its own parent reaps it, and nothing of ours is left waiting for it.
    EXPECT_TRUE(WaitUntil([pid] { return !fs::exists("/proc/" + std::to_string(pid)); }, 10s));
    EXPECT_TRUE(ZombieChildren().empty());

    // Ended, it is no longer there to take over.
    platform::Result<ProcessHandle> again = platform::OpenRunningProcess(orphan);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->IsOpen());
}

// Only the process an identity names is opened: not another process that has
// the id now (another start), nor an id no process can have.
TEST_F(ProcessTest, AnIdentityThatNamesNoRunningProcessOpensNothing) {
    platform::Result<ProcessHandle> child = SpawnProcess({"sleep", "30"});
    ASSERT_TRUE(child);
    const pid_t pid = child->Pid();
    const platform::Result<platform::ProcessIdentity> identity = child->Identity();
    ASSERT_TRUE(identity);
    EXPECT_EQ(*identity,
              (platform::ProcessIdentity{static_cast<std::uint64_t>(pid), StartFieldOf(pid)}));
    const platform::ProcessIdentity others[] = {
        {identity->id, identity->started + 1},
        {identity->id, identity->started - 1},
        {0, identity->started},
        {std::uint64_t(1) << 40, identity->started},
    };
    for (const platform::ProcessIdentity& other : others) {
        platform::Result<ProcessHandle> opened = platform::OpenRunningProcess(other);
        ASSERT_TRUE(opened) << platform::ProcessIdentityText(other);
        EXPECT_FALSE(opened->IsOpen()) << platform::ProcessIdentityText(other);
    }
    // A zombie has ended, though its id is not free yet.
    ::kill(pid, SIGKILL);
    ASSERT_EQ(child->Wait(10s), ProcessHandle::State::Ended);
    platform::Result<ProcessHandle> ended = platform::OpenRunningProcess(*identity);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->IsOpen());
}

TEST(ProcessIdentityText, IsReadBackAndNothingElseIs) {
    const platform::ProcessIdentity identity{4194304, 18446744073709551615u};
    EXPECT_EQ(platform::ProcessIdentityText(identity), "4194304:18446744073709551615");
    EXPECT_EQ(platform::ParseProcessIdentity("4194304:18446744073709551615"), identity);
    for (const char* text : {"", ":", "12", "12:", ":34", "12:34:", "12:34 ", " 12:34", "+12:34",
                             "12:-34", "1a:34", "12:18446744073709551616", "0x12:34"}) {
        EXPECT_EQ(platform::ParseProcessIdentity(text), std::nullopt) << '"' << text << '"';
    }
}

}  // namespace
