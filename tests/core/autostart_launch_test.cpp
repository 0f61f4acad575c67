// The written entry against real launchers: desktop-file-validate must accept
// it, and GLib's "gio launch" and dex (which starts the autostart entries of
// many desktops without systemd) must start exactly the program with "-auto",
// in the folder the entry names.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/posix/autostart_entry.h"
#include "platform/process.h"
#include "scoped_environment.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test_support;

constexpr char kRecordVariable[] = "BOLTMENDER_LAUNCH_RECORD";

// Records the file it was started as, its argument count, each argument and
// the folder it runs in, each ended by NUL; the rename makes the record appear whole.
constexpr char kRecorder[] = R"sh(#!/bin/sh
{ printf '%s\000%s\000' "$0" "$#"; for argument in "$@"; do printf '%s\000' "$argument"; done
  printf '%s\000' "$(pwd -P)"; } \
    >"$BOLTMENDER_LAUNCH_RECORD.part" && mv "$BOLTMENDER_LAUNCH_RECORD.part" "$BOLTMENDER_LAUNCH_RECORD"
)sh";

// The record of `program` started with the one argument "-auto" in `folder`.
std::string RecordOf(const fs::path& program, const fs::path& folder) {
    using namespace std::string_literals;
    return program.string() + "\0"s + "1\0"s + "-auto\0"s + fs::canonical(folder).string() + "\0"s;
}

// Program locations under a temporary folder, each awkward for a launcher.
const char* const kOddPrograms[] = {
    "with blank/run me",         R"(double"quote/say"hi")",
    "single'quote/it's",         "$HOME/$HOME",
    R"(back\slash/run\me)",      "back`tick/run`me`",
    "Grüße ñandú/日本語",        "~tilde #hash/a;b&c|d<e>f*g?h(i)",
    "tab\tand\nnewline/run\tme", R"(all at once/'$HOME' "`\x" ~ \\ ñ)",
};
// Refused by a save, as dex would pass "%%" on unchanged.
const char* const kPercentPrograms[] = {"100% sure/50%off", "%u %f/%%"};

bool HasProgram(const std::string& name) {
    const char* path = ::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Runs a shell command line, collecting standard output and standard error.
CommandResult RunWithErrors(const std::string& commandLine) {
    return RunShellCommand(commandLine + " 2>&1");
}

class AutostartLaunchTest : public testing::Test {
  protected:
    // Puts the recording program at the odd path and the entry for it in place,
    // by hand: the save refuses the paths that sessions run through systemd
    // cannot start, yet GLib's launchers must still read its text rightly.
    fs::path PlaceProgram(const std::string& relativePath) {
        const fs::path program = m_temp / "programs" / relativePath;
        fs::create_directories(program.parent_path());
        WriteFile(program, kRecorder, 0755);
        const fs::path entry = platform::AutostartEntryPath("boltmender");
        fs::create_directories(entry.parent_path());
        WriteFile(entry, platform::AutostartEntryText(program.string()));
        return program;
    }

    // Runs the entry with `launcher` ("gio launch", "dex"); the record of the
    // recording program it started, or the reason there is none.
    std::string LaunchRecorded(const std::string& recordName,
                               const std::string& launcher = "gio launch") {
        const fs::path record = m_temp / recordName;
        ::setenv(kRecordVariable, record.c_str(), 1);
        const fs::path entry = platform::AutostartEntryPath("boltmender");
        const CommandResult launched = RunWithErrors(launcher + " " + Quoted(entry));
        // gio may warn, for example about a missing D-Bus; only the record counts.
        if (WaitUntil([&] { return fs::exists(record); }, 10s)) return ReadFile(record);
        return "no record: " + launcher + " exited " + std::to_string(launched.exitCode) + ": " +
               launched.output + ReadFile(entry);
    }

    TempDir m_temp;
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", (m_temp / "config").string()};
    ScopedEnvironment m_record{kRecordVariable, std::nullopt};
};

TEST_F(AutostartLaunchTest, DesktopFileValidateAcceptsTheEntry) {
    if (!HasProgram("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate missing";
    for (const std::string relativePath : kOddPrograms) {
        SCOPED_TRACE(relativePath);
        PlaceProgram(relativePath);
        const fs::path entry = platform::AutostartEntryPath("boltmender");
        const CommandResult validated = RunWithErrors("desktop-file-validate " + Quoted(entry));
        EXPECT_EQ(validated.exitCode, 0) << validated.output << ReadFile(entry);
    }
}

TEST_F(AutostartLaunchTest, GioLaunchStartsTheProgramWithTheOneArgumentAuto) {
    if (!HasProgram("gio")) GTEST_SKIP() << "gio missing";
    int index = 0;
    for (const char* relativePath : kOddPrograms) {
        SCOPED_TRACE(relativePath);
        const fs::path program = PlaceProgram(relativePath);
        EXPECT_EQ(LaunchRecorded("record" + std::to_string(index++)),
                  RecordOf(program, fs::current_path()));
    }
}

// What a save writes, every launcher starts as it was meant; what one of them
// would not, the save refuses.
TEST_F(AutostartLaunchTest, EverySavedEntryStartsTheSameUnderGioAndDex) {
    for (const char* launcher : {"gio", "dex"}) {
        if (!HasProgram(launcher))
            GTEST_SKIP() << launcher << " missing (scripts/install-deps.sh test installs it)";
    }
    std::vector<std::string> programs(std::begin(kOddPrograms), std::end(kOddPrograms));
    programs.insert(programs.end(), std::begin(kPercentPrograms), std::end(kPercentPrograms));
    const fs::path folder = m_temp / "the logs" / "a (b) ~ & $c ñ";
    fs::create_directories(folder);
    int index = 0, written = 0;
    for (const std::string& relativePath : programs) {
        SCOPED_TRACE(relativePath);
        const fs::path program = m_temp / "programs" / relativePath;
        fs::create_directories(program.parent_path());
        WriteFile(program, kRecorder, 0755);
        const std::optional<platform::Failure> refused =
            platform::WriteAutostartEntry("boltmender", program.string(), folder.string());
        if (refused) {
            EXPECT_NE(refused->circumstance, platform::Circumstance::None);
            continue;
        }
        ++written;
        for (const std::string launcher : {"gio launch", "dex"}) {
            SCOPED_TRACE(launcher);
            EXPECT_EQ(LaunchRecorded("record" + std::to_string(index++), launcher),
                      RecordOf(program, folder));
        }
    }
    EXPECT_GT(written, 0);
}

// An upgrade renames its new file over the running one. A save with the box
// checked afterwards names the new file, and the entry starts it.
TEST_F(AutostartLaunchTest, ASaveAfterTheRunningFileWasReplacedStartsTheNewFile) {
    if (!HasProgram("gio")) GTEST_SKIP() << "gio missing";
    const fs::path program = fs::canonical(m_temp.Path()) / "installed here" / "boltmender";
    fs::create_directories(program.parent_path());
    fs::copy_file(AUTOSTART_PROBE_BINARY, program);
    fs::permissions(program, fs::perms::owner_all);
    const fs::path report = m_temp / "report";
    const fs::path go = m_temp / "go";
    platform::Result<platform::ProcessHandle> running =
        platform::SpawnProcess({program.string(), report.string(), go.string(), "save"});
    ASSERT_TRUE(running);

    // The new version is the recording program.
    const fs::path replacement = program.string() + ".new";
    WriteFile(replacement, kRecorder, 0755);
    fs::rename(replacement, program);
    WriteFile(go, "");
    ASSERT_EQ(running->Wait(30s), platform::ProcessHandle::State::Ended);
    ASSERT_EQ(ReadFile(report), program.string());
    EXPECT_EQ(ReadFile(platform::AutostartEntryPath("boltmender")),
              platform::AutostartEntryText(program.string()));

    EXPECT_EQ(LaunchRecorded("record"), RecordOf(program, fs::current_path()));
}

}  // namespace
