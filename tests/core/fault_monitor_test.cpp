// The monitored program breaks on disk while it runs: the relaunch that follows
// must fail once, say why in the system's words, and leave monitoring stopped.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

#include "child_process_test.h"
#include "monitor/app_monitor.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test_support;
using platform::ThreadMessage;

// The application never ends by itself, so the survival wait can be short
// without ever deciding a case on a loaded machine. No check comes due: the
// relaunch follows the program's end.
constexpr MonitorTimings kTimings{std::chrono::milliseconds(200), std::chrono::hours(1)};

// How the application's executable comes to be: a script run through its
// "#!" line, or a copied binary, which the kernel maps rather than reads.
struct ProgramKind {
    const char* name;
    void (*make)(const fs::path& program, const std::string& body);
    std::string (*commandLine)(const fs::path& program, const std::string& body);
};

const ProgramKind kScript{
    "Script",
    [](const fs::path& program, const std::string& body) {
        WriteFile(program, "#!/bin/sh\n" + body + "\n", 0755);
    },
    [](const fs::path& program, const std::string&) { return Quoted(program); },
};

const ProgramKind kCopiedShell{
    "CopiedShell",
    [](const fs::path& program, const std::string&) {
        fs::copy_file(fs::canonical("/bin/sh"), program, fs::copy_options::overwrite_existing);
        fs::permissions(program, static_cast<fs::perms>(0755));
    },
    [](const fs::path& program, const std::string& body) {
        return Quoted(program) + " -c " + Quoted(body);
    },
};

// What happens to the executable while the application runs, and the text the
// relaunch then fails with, after the program's name.
struct Fault {
    const char* name;
    void (*apply)(const fs::path& program);
    const char* text;
};

const Fault kFaults[] = {
    {"Deleted", [](const fs::path& program) { fs::remove(program); },
     ": No such file or directory.\r\n"},
    // execve wants at least one execute bit even from root, so this holds for
    // a test run as root too.
    {"LostItsExecuteBits",
     [](const fs::path& program) { fs::permissions(program, static_cast<fs::perms>(0644)); },
     ": Permission denied.\r\n"},
    // As an update that broke half-way would leave it; renamed over the old
    // file, because a running binary cannot be written to.
    {"ReplacedByAnEmptyFile",
     [](const fs::path& program) {
         const fs::path broken = program.string() + ".new";
         WriteFile(broken, "", 0755);
         fs::rename(broken, program);
     },
     ": Exec format error.\r\n"},
};

void PrintTo(const ProgramKind& kind, std::ostream* out) { *out << kind.name; }
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class FaultTest : public ChildProcessTest,
                  public testing::WithParamInterface<std::tuple<Fault, ProgramKind>> {
  protected:
    // Records its pid and runs until the test releases that pid.
    std::string Body() const {
        return "echo $$ >> " + Quoted(m_pids) + "; while [ ! -e " + Quoted(m_dir.Path()) +
               "/$$.go ]; do sleep 0.02; done";
    }
    void Release(pid_t pid) const { WriteFile(m_dir / (std::to_string(pid) + ".go"), ""); }
};

TEST_P(FaultTest, TheRelaunchFailsOnceWithTheSystemsReasonAndMonitoringStops) {
    const auto& [fault, kind] = GetParam();
    const fs::path program = m_dir / "app";
    kind.make(program, Body());
    const std::string commandLine = kind.commandLine(program, Body());

    CAppMonitor monitor(kTimings);
    monitor.Start(commandLine);
    const int threadsMonitoring = CountThreads();
    // The survival wait may be over before the shell has written its pid.
    ASSERT_TRUE(WaitUntil([this] { return Pids().size() == 1; }, 30s));
    fault.apply(program);
    Release(Pids()[0]);

    std::optional<ThreadMessage> failure = NextMessage(30s);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, WM_MONITOR_NOTIFY);
    EXPECT_EQ(failure->wParam, 0u);
    ASSERT_NE(failure->text, nullptr);
    EXPECT_EQ(*failure->text, program.string() + fault.text);

    // The monitoring thread ends by itself, and launches or reports nothing more.
    EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threadsMonitoring - 1; }, 10s));
    EXPECT_FALSE(NextMessage(1500ms));
    EXPECT_EQ(Pids().size(), 1u);
    EXPECT_TRUE(ZombieChildren().empty());

    // Once the program is whole again, the same command line is taken up and
    // monitored as if nothing had happened.
    fs::remove(program);
    kind.make(program, Body());
    ASSERT_NO_THROW(monitor.Start(commandLine));
    ASSERT_TRUE(WaitUntil([this] { return Pids().size() == 2; }, 30s));
    Release(Pids()[1]);
    std::optional<ThreadMessage> relaunched = NextMessage(30s);
    ASSERT_TRUE(relaunched);
    EXPECT_EQ(relaunched->wParam, 1u);
    EXPECT_TRUE(WaitUntil([this] { return Pids().size() == 3; }, 30s));
    monitor.Stop(platform::kWaitForever);
    EXPECT_FALSE(NextMessage(0ms));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         testing::Combine(testing::ValuesIn(kFaults),
                                          testing::Values(kScript, kCopiedShell)),
                         [](const testing::TestParamInfo<FaultTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
