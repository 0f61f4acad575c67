// Windows: the log file's bytes, and a second writer in another process.
#include <gtest/gtest.h>

#include "app/log_file_writer.h"
#include "platform/folder_lock.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "res/messages.h"
#include "test_support.h"
#include "win32_test_support.h"

namespace {

using namespace std::chrono_literals;
using test_support::ReadFile;

// Checks what TextFile leaves on disk and who else may open the log, reading the bytes back while
// the writer is still open. Competing writers come from two places: Run starts the test program as
// another process and takes its exit code as the verdict, while the folder lock test uses further
// objects in this process. Expected texts are compared byte for byte, so line ends and encoding
// count.
class WindowsTextFileTest : public testing::Test {
  protected:
    // Runs the test program's steps and returns its exit code.
    static DWORD Run(const std::string& steps) {
        platform::Result<platform::ProcessHandle> spawned =
            platform::SpawnProcess(*platform::PrepareCommand(win32_test::Command(steps)));
        EXPECT_TRUE(spawned);
        // 1000 lies outside openlog's 0, 1 and 2, so a failed start also fails the caller's
        // comparison.
        if (!spawned) return 1000;
        // If the program is still running after 120 seconds, the exit code read below is
        // STILL_ACTIVE (259), which no caller expects either.
        EXPECT_EQ(spawned->Wait(120s), platform::ProcessHandle::State::Ended);
        DWORD code = 1000;
        ::GetExitCodeProcess(spawned->NativeHandle(), &code);
        return code;
    }

    test_support::TempDir m_dir;
    // Built from m_dir, so it must stay declared after it: members are initialised in declaration
    // order.
    std::filesystem::path m_log = m_dir / "Boltmender.log";
};

TEST_F(WindowsTextFileTest, AppendsWithTextModeLineEnds) {
    test_support::WriteFile(m_log, "earlier\r\n");
    platform::TextFile file;
    ASSERT_FALSE(file.Open(win32_test::Utf8(m_log)));
    ASSERT_FALSE(file.WriteString("01/02/24 10.11.12 - Started\r\n"));
    // Each LF gains a CR whatever stands before it: the "\r\n" above becomes "\r\r\n", and this
    // lone "\n" becomes "\r\n".
    ASSERT_FALSE(file.WriteString("* ERROR: lone\nLF"));
    // Readers are let in while it is open.
    EXPECT_EQ(ReadFile(m_log), "earlier\r\n01/02/24 10.11.12 - Started\r\r\n* ERROR: lone\r\nLF");
    file.Close();
    ASSERT_FALSE(file.Open(win32_test::Utf8(m_log)));
    // Reopening must neither truncate nor start a new line, so "next" follows "LF" directly.
    ASSERT_FALSE(file.WriteString("next\r\n"));
    EXPECT_EQ(ReadFile(m_log),
              "earlier\r\n01/02/24 10.11.12 - Started\r\r\n* ERROR: lone\r\nLFnext\r\r\n");
}

TEST_F(WindowsTextFileTest, TextIsStoredInTheAnsiCodePage) {
    platform::TextFile file;
    ASSERT_FALSE(file.Open(win32_test::Utf8(m_log)));
    // "Café" in UTF-8, as the program holds its texts.
    ASSERT_FALSE(file.WriteString("Caf\xC3\xA9"));
    const std::string bytes = ReadFile(m_log);
    // The expected bytes depend on the machine: é is C3 A9 in UTF-8 but the single byte E9 in code
    // page 1252. Elsewhere only the ASCII part is certain.
    switch (::GetACP()) {
        case CP_UTF8:
            EXPECT_EQ(bytes, "Caf\xC3\xA9");
            break;
        case 1252:
            EXPECT_EQ(bytes, "Caf\xE9");
            break;
        default:
            EXPECT_TRUE(bytes.starts_with("Caf")) << "code page " << ::GetACP();
    }
}

TEST_F(WindowsTextFileTest, ASecondWriterInAnotherProcessIsRefusedUntilTheFirstCloses) {
    platform::TextFile file;
    ASSERT_FALSE(file.Open(win32_test::Utf8(m_log)));
    const std::filesystem::path report = m_dir / "report";
    const std::string steps =
        "openlog \"" + win32_test::Utf8(m_log) + "\" \"" + win32_test::Utf8(report) + "\"";
    EXPECT_EQ(Run(steps), 0u) << ReadFile(report);
    EXPECT_EQ(ReadFile(report),
              "\"" + win32_test::Utf8(m_log) + "\" cannot be opened in the folder \"" +
                  win32_test::Utf8(m_dir.Path()) + "\": it is in use by another program.");
    file.Close();
    // The same steps now give 1, so the refusal came from the open file and not from the path.
    EXPECT_EQ(Run(steps), 1u) << ReadFile(report);
}

// The one-instance rule is held on the folder, as on Linux, and leaves the
// folder open to everyone else.
TEST_F(WindowsTextFileTest, TheFolderLockKeepsASecondWriterOutButNotTheFolderOpen) {
    const std::string folder = win32_test::Utf8(m_dir.Path());
    LogFileWriter first;
    ASSERT_FALSE(first.Open(win32_test::Utf8(m_log)));
    platform::FolderLock second;
    const std::optional<platform::Failure> locked = second.Acquire(folder);
    ASSERT_TRUE(locked);
    EXPECT_TRUE(platform::FolderLock::HeldElsewhere(*locked)) << locked->code;
    LogFileWriter third;
    const std::optional<platform::Failure> refused = third.Open(win32_test::Utf8(m_log));
    ASSERT_TRUE(refused);
    EXPECT_EQ(DescribeFileError(*refused), "\"" + win32_test::Utf8(m_log) +
                                               "\" cannot be opened in the folder \"" + folder +
                                               "\": it is in use by another program.");

    test_support::WriteFile(m_dir / "other.txt", "x");
    std::size_t listed = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        ++listed;
    // Boltmender.log and other.txt: the lock adds no entry of its own to the folder.
    EXPECT_EQ(listed, 2u);
    EXPECT_FALSE(first.Write("entry\r\n"));
    // The refused writers left nothing in the log, and the first can still write.
    EXPECT_EQ(ReadFile(m_log), "entry\r\r\n");
}

TEST_F(WindowsTextFileTest, ADeviceIsRefusedAsNotARegularFile) {
    platform::TextFile file;
    const std::optional<platform::Failure> failure = file.Open("NUL");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->circumstance, platform::Circumstance::NotARegularFile);
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace
