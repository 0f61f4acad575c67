#include "platform/executable_path.h"

#include <errno.h>
#include <gtest/gtest.h>

#include "platform/process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test_support;

TEST(ExecutablePath, IsThisTestProgram) {
    const platform::Result<std::string> executable = platform::ExecutablePath();
    ASSERT_TRUE(executable);
    EXPECT_EQ(*executable, fs::canonical(AUTOSTART_TESTS_BINARY).string());
}

// What happens to the probe's own file while it runs, and whether a program
// file is then found at its path.
struct FileChange {
    const char* name;
    const char* fileName;
    void (*apply)(const fs::path& probe);
    bool found;
};

// As an upgrade does it: the new file is renamed over the old one.
void RenameOver(const fs::path& probe, const std::string& content, unsigned mode) {
    const fs::path replacement = probe.string() + ".new";
    WriteFile(replacement, content, mode);
    fs::rename(replacement, probe);
}

void RenameNewCopyOver(const fs::path& probe) {
    RenameOver(probe, ReadFile(AUTOSTART_PROBE_BINARY), 0755);
}

const FileChange kFileChanges[] = {
    {"ReplacedByANewCopy", "probe", RenameNewCopyOver, true},
    {"ReplacedByANewScript", "probe",
     [](const fs::path& probe) { RenameOver(probe, "#!/bin/sh\n", 0755); }, true},
    // A file may really be called so; it is named as it is, and not cut short.
    {"NamedWithTheKernelsMarkAndUntouched", "probe (deleted)", [](const fs::path&) {}, true},
    {"NamedWithTheKernelsMarkAndReplaced", "probe (deleted)", RenameNewCopyOver, true},
    {"Removed", "probe", [](const fs::path& probe) { fs::remove(probe); }, false},
    {"ReplacedByAFileThatIsNoProgram", "probe",
     [](const fs::path& probe) { RenameOver(probe, "not a program\n", 0644); }, false},
    {"ReplacedByAFolder", "probe",
     [](const fs::path& probe) {
         fs::remove(probe);
         fs::create_directory(probe);
     },
     false},
};

class ExecutablePathChangeTest : public testing::TestWithParam<FileChange> {};

TEST_P(ExecutablePathChangeTest, NamesTheProgramFileThatIsThereNowOrNone) {
    const FileChange& change = GetParam();
    TempDir temp;
    const fs::path probe = fs::canonical(temp.Path()) / change.fileName;
    fs::copy_file(AUTOSTART_PROBE_BINARY, probe);
    fs::permissions(probe, fs::perms::owner_all);
    const fs::path report = temp / "report";
    const fs::path go = temp / "go";

    // The spawn returns once the child runs the probe, so the change comes after.
    platform::Result<platform::ProcessHandle> started =
        platform::SpawnProcess({probe.string(), report, go});
    ASSERT_TRUE(started);
    change.apply(probe);
    WriteFile(go, "");
    ASSERT_EQ(started->Wait(30s), platform::ProcessHandle::State::Ended);
    EXPECT_EQ(ReadFile(report),
              change.found ? probe.string() : "not found: " + std::to_string(ENOENT));
}

INSTANTIATE_TEST_SUITE_P(Changes, ExecutablePathChangeTest, testing::ValuesIn(kFileChanges),
                         [](const testing::TestParamInfo<FileChange>& info) {
                             return std::string(info.param.name);
                         });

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

    platform::Result<platform::ProcessHandle> started =
        platform::SpawnProcess({link.string(), report.string()});
    ASSERT_TRUE(started);
    ASSERT_EQ(started->Wait(30s), platform::ProcessHandle::State::Ended);
    EXPECT_EQ(ReadFile(report), fs::canonical(probe).string());
}

}  // namespace
