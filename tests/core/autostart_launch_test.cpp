// The written entry against real launchers: desktop-file-validate must accept
// it, and GLib's "gio launch" must start exactly the program with "-auto".
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>

#include "platform/posix/autostart_entry.h"
#include "platform/process.h"
#include "scoped_environment.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test_support;

constexpr char kRecordVariable[] = "BOLTMENDER_LAUNCH_RECORD";

// Records the file it was started as, its argument count and each argument,
// each ended by NUL; the rename makes the record appear whole.
constexpr char kRecorder[] = R"(#!/bin/sh
{ printf '%s\000%s\000' "$0" "$#"; for argument in "$@"; do printf '%s\000' "$argument"; done; } \
    >"$BOLTMENDER_LAUNCH_RECORD.part" && mv "$BOLTMENDER_LAUNCH_RECORD.part" "$BOLTMENDER_LAUNCH_RECORD"
)";

// Program locations under a temporary folder, each awkward for a launcher.
const char* const kOddPrograms[] = {
    "with blank/run me",         R"(double"quote/say"hi")",
    "single'quote/it's",         "$HOME/$HOME",
    R"(back\slash/run\me)",      "back`tick/run`me`",
    "Grüße ñandú/日本語",        "~tilde #hash/a;b&c|d<e>f*g?h(i)",
    "tab\tand\nnewline/run\tme", R"(all at once/'$HOME' "`\x" ~ \\ ñ)",
    "100% sure/50%off",          "%u %f/%%",
};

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

    // Runs the entry with gio; the record of the recording program it started,
    // or the reason there is none.
    std::string LaunchRecorded(const std::string& recordName) {
        const fs::path record = m_temp / recordName;
        ::setenv(kRecordVariable, record.c_str(), 1);
        const fs::path entry = platform::AutostartEntryPath("boltmender");
        const CommandResult launched = RunShellCommand("gio launch " + Quoted(entry));
        // gio may warn, for example about a missing D-Bus; only the record counts.
        if (WaitUntil([&] { return fs::exists(record); }, 10s)) return ReadFile(record);
        return "no record: gio exited " + std::to_string(launched.exitCode) + ": " +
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
        using namespace std::string_literals;
        EXPECT_EQ(LaunchRecorded("record" + std::to_string(index++)),
                  program.string() + "\0"s + "1\0"s + "-auto\0"s);
    }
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

    using namespace std::string_literals;
    EXPECT_EQ(LaunchRecorded("record"), program.string() + "\0"s + "1\0"s + "-auto\0"s);
}

}  // namespace
