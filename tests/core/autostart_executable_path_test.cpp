#include "platform/executable_path.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test_support;

TEST(ExecutablePath, IsThisTestProgram) {
    EXPECT_EQ(platform::ExecutablePath(), fs::canonical(AUTOSTART_TESTS_BINARY).string());
}

TEST(ExecutablePath, ResolvesALongOddPathReachedThroughALink) {
    TempDir temp;
    // Longer than any first guess at a buffer, yet short enough to start a program from.
    fs::path folder = temp.Path();
    while (folder.string().size() < 3000)
        folder /= "folder with blanks, \"quotes\", $HOME, ünïcödé";
    fs::create_directories(folder);
    const fs::path probe = folder / "probe";
    fs::copy_file(AUTOSTART_PROBE_BINARY, probe);
    fs::permissions(probe, fs::perms::owner_all);
    const fs::path link = temp / "link";
    fs::create_symlink(probe, link);
    const fs::path report = temp / "report";

    platform::SpawnResult started = platform::SpawnProcess({link.string(), report.string()});
    ASSERT_EQ(started.error, 0);
    ASSERT_EQ(started.process.Wait(30s), platform::ProcessHandle::WaitResult::Ended);
    EXPECT_EQ(ReadFile(report), fs::canonical(probe).string());
}

}  // namespace
