// The log file on real files: the bytes it stores, its lock, and its failures.
#include "platform/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_error.h"
#include "platform/unique_fd.h"
#include "res/messages.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::FileError;
using platform::TextFile;
using test_support::ReadFile;

const std::string kLogName = "Boltmender.log";

// Every test works in a fresh folder of its own, as the utility works in its
// current folder and opens the log by a name relative to it.
class TextFileTest : public ::testing::Test {
  protected:
    TextFileTest() : m_previousFolder(fs::current_path()) { fs::current_path(m_folder.Path()); }
    ~TextFileTest() override { fs::current_path(m_previousFolder); }

    fs::path LogPath() const { return m_folder / kLogName; }

  private:
    test_support::TempDir m_folder;
    fs::path m_previousFolder;
};

struct PipeCloser {
    void operator()(FILE* pipe) const { ::pclose(pipe); }
};

// What a shell command prints, run as a process of its own.
std::string OutputOf(const std::string& command) {
    std::unique_ptr<FILE, PipeCloser> pipe(::popen(command.c_str(), "r"));
    if (!pipe) return {};
    std::string output;
    char buffer[4096];
    while (const std::size_t got = ::fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, got);
    return output;
}

int ExitCodeOf(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The descriptor of this process that refers to the file, or -1.
int OwnDescriptorOf(const fs::path& file) {
    const fs::path target = fs::canonical(file);
    std::vector<int> fds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        if (fs::read_symlink(entry.path(), ignored) == target)
            fds.push_back(std::stoi(entry.path().filename()));
    }
    return fds.size() == 1 ? fds.front() : -1;
}

void ExpectFailure(const std::optional<FileError>& failure, FileError::Operation operation,
                   int error) {
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->operation, operation);
    EXPECT_EQ(failure->error, error) << platform::SystemErrorDescription(failure->error);
    EXPECT_EQ(failure->fileName, kLogName);
}

// ---- The bytes on disk ----

TEST_F(TextFileTest, StoresEveryLfAsCrLfAndEverythingElseVerbatim) {
    struct Case {
        std::string text;
        std::string stored;
    };
    const Case cases[] = {
        {"a - b\r\n", "a - b\r\r\n"},
        {"Starting...\r\n\r\nCommand line: x\r\n", "Starting...\r\r\n\r\r\nCommand line: x\r\r\n"},
        {"\n", "\r\n"},
        {"\n\r", "\r\n\r"},
        {"\n\n", "\r\n\r\n"},
        {"no line break", "no line break"},
        {"lone CR\r", "lone CR\r"},
        {"100% %s %d %n %%\n", "100% %s %d %n %%\r\n"},
        {std::string("nul\0inside\n", 11), std::string("nul\0inside\r\n", 12)},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        fs::remove(LogPath());
        TextFile file;
        ASSERT_FALSE(file.Open(kLogName));
        EXPECT_FALSE(file.WriteString(c.text));
        // Read while still open: what a call wrote is with the system, not in a buffer of ours.
        EXPECT_EQ(ReadFile(LogPath()), c.stored);
    }
}

TEST_F(TextFileTest, AppendsToWhatTheFileHeldAndNeverTruncates) {
    test_support::WriteFile(LogPath(), "earlier run\r\n");
    TextFile file;
    ASSERT_FALSE(file.Open(kLogName));
    EXPECT_EQ(ReadFile(LogPath()), "earlier run\r\n");
    EXPECT_FALSE(file.WriteString("a"));
    EXPECT_FALSE(file.WriteString("b\n"));
    // Opening again while open closes first, or our own lock would refuse it.
    ASSERT_FALSE(file.Open(kLogName));
    EXPECT_FALSE(file.WriteString("c\n"));
    file.Close();
    ASSERT_FALSE(file.Open(kLogName));
    EXPECT_FALSE(file.WriteString("d"));
    EXPECT_EQ(ReadFile(LogPath()), "earlier run\r\nab\r\nc\r\nd");
}

TEST_F(TextFileTest, CreatesAMissingFileReadableAndWritableByAllBeforeTheUmask) {
    const mode_t previousMask = ::umask(0);
    TextFile file;
    const std::optional<FileError> failure = file.Open(kLogName);
    ::umask(previousMask);
    ASSERT_FALSE(failure);
    struct stat status {};
    ASSERT_EQ(::stat(LogPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0666u);
    EXPECT_EQ(status.st_size, 0);
}

// ---- The descriptor ----

TEST_F(TextFileTest, DescriptorAppendsWriteOnlyAndIsNotInheritedByPrograms) {
    TextFile file;
    ASSERT_FALSE(file.Open(kLogName));
    const int fd = OwnDescriptorOf(LogPath());
    ASSERT_GE(fd, 0) << "exactly one descriptor of ours should refer to the log";
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    const int flags = ::fcntl(fd, F_GETFL);
    EXPECT_EQ(flags & O_ACCMODE, O_WRONLY);
    EXPECT_NE(flags & O_APPEND, 0);

    // A started program lists its own descriptors: the log must not be among them.
    const std::string listed = OutputOf("ls -l /proc/self/fd/");
    ASSERT_NE(listed.find("pipe:"), std::string::npos) << listed;
    EXPECT_EQ(listed.find(fs::canonical(LogPath()).string()), std::string::npos) << listed;
}

TEST_F(TextFileTest, MovingCarriesTheOpenFileAndItsLock) {
    TextFile first;
    ASSERT_FALSE(first.Open(kLogName));
    TextFile second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    EXPECT_FALSE(second.WriteString("moved\n"));

    TextFile rival;
    ExpectFailure(rival.Open(kLogName), FileError::Operation::Open, EWOULDBLOCK);

    TextFile third;
    third = std::move(second);
    EXPECT_FALSE(third.WriteString("again\n"));
    third.Close();
    EXPECT_FALSE(rival.Open(kLogName));
    EXPECT_EQ(ReadFile(LogPath()), "moved\r\nagain\r\n");
}

// ---- The lock ----

TEST_F(TextFileTest, SecondFileInTheSameProcessIsRefusedUntilTheFirstCloses) {
    TextFile first;
    ASSERT_FALSE(first.Open(kLogName));
    ASSERT_FALSE(first.WriteString("first\n"));

    TextFile second;
    const std::optional<FileError> refused = second.Open(kLogName);
    ExpectFailure(refused, FileError::Operation::Open, EWOULDBLOCK);
    EXPECT_FALSE(second.IsOpen());
    ASSERT_TRUE(refused);
    const std::string words = DescribeFileError(*refused);
    EXPECT_NE(words.find("\"Boltmender.log\""), std::string::npos) << words;
    EXPECT_NE(words.find("in use by another program"), std::string::npos) << words;
    // The refused open neither truncated nor wrote anything.
    EXPECT_EQ(ReadFile(LogPath()), "first\r\n");

    first.Close();
    EXPECT_FALSE(second.Open(kLogName));
    EXPECT_FALSE(second.WriteString("second\n"));
    EXPECT_EQ(ReadFile(LogPath()), "first\r\nsecond\r\n");
}

TEST_F(TextFileTest, FailedOpenLeavesNothingOpenNotEvenTheFileOpenBefore) {
    TextFile holder;
    ASSERT_FALSE(holder.Open(kLogName));

    TextFile file;
    ASSERT_FALSE(file.Open("other.log"));
    ExpectFailure(file.Open(kLogName), FileError::Operation::Open, EWOULDBLOCK);
    EXPECT_FALSE(file.IsOpen());
    // The earlier file was closed, lock and all.
    TextFile other;
    EXPECT_FALSE(other.Open("other.log"));
}

// Another instance of the utility: a child process that holds the log open
// until told to let go.
class OtherInstance {
  public:
    OtherInstance() {
        int ready[2];
        int release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
        platform::UniqueFd readyRead(ready[0]), readyWrite(ready[1]);
        platform::UniqueFd releaseRead(release[0]);
        m_release.Reset(release[1]);
        m_pid = ::fork();
        if (m_pid == 0) {
            m_release.Reset();
            readyRead.Reset();
            TextFile file;
            const char opened = file.Open(kLogName) ? '0' : '1';
            (void)!::write(readyWrite.Get(), &opened, 1);
            char ignored;
            (void)!::read(releaseRead.Get(), &ignored, 1);  // returns at end of pipe
            ::_exit(0);
        }
        readyWrite.Reset();
        char opened = '0';
        m_holding = m_pid > 0 && ::read(readyRead.Get(), &opened, 1) == 1 && opened == '1';
    }
    OtherInstance(const OtherInstance&) = delete;
    OtherInstance& operator=(const OtherInstance&) = delete;
    ~OtherInstance() { LetGo(); }

    bool Holding() const { return m_holding; }
    void LetGo() {
        m_release.Reset();
        if (m_pid > 0) ::waitpid(std::exchange(m_pid, -1), nullptr, 0);
    }

  private:
    platform::UniqueFd m_release;
    pid_t m_pid = -1;
    bool m_holding = false;
};

TEST_F(TextFileTest, AnotherProcessHoldingTheLogKeepsUsOutUntilItEnds) {
    OtherInstance other;
    ASSERT_TRUE(other.Holding());
    TextFile file;
    ExpectFailure(file.Open(kLogName), FileError::Operation::Open, EWOULDBLOCK);
    EXPECT_FALSE(file.IsOpen());
    other.LetGo();
    EXPECT_FALSE(file.Open(kLogName));
}

TEST_F(TextFileTest, OtherProgramsCannotTakeTheLockButCanRead) {
    if (ExitCodeOf("command -v flock >/dev/null 2>&1") != 0) GTEST_SKIP() << "flock is missing";
    TextFile file;
    ASSERT_FALSE(file.Open(kLogName));
    ASSERT_FALSE(file.WriteString("for readers\n"));

    EXPECT_EQ(ExitCodeOf("flock -n " + kLogName + " true"), 1);
    EXPECT_EQ(OutputOf("cat " + kLogName), "for readers\r\n");

    file.Close();
    EXPECT_EQ(ExitCodeOf("flock -n " + kLogName + " true"), 0);
}

// ---- Failures ----

TEST_F(TextFileTest, WritingWithNothingOpenFailsWithBadDescriptor) {
    TextFile neverOpened;
    const std::optional<FileError> failure = neverOpened.WriteString("x\n");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->operation, FileError::Operation::Write);
    EXPECT_EQ(failure->error, EBADF);

    TextFile closed;
    ASSERT_FALSE(closed.Open(kLogName));
    closed.Close();
    closed.Close();  // a second close is harmless
    ExpectFailure(closed.WriteString("x\n"), FileError::Operation::Write, EBADF);
    EXPECT_EQ(ReadFile(LogPath()), "");
}

TEST_F(TextFileTest, OpenFailuresLeaveNothingOpenAndAreDescribedInTheSystemsWords) {
    struct Case {
        const char* what;
        void (*prepare)();
        int error;
    };
    const Case cases[] = {
        {"a folder of that name", [] { fs::create_directory(kLogName); }, EISDIR},
        {"a dangling link into a missing folder",
         [] { fs::create_symlink("missing/folder/log", kLogName); }, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(kLogName);
        c.prepare();
        TextFile file;
        const std::optional<FileError> failure = file.Open(kLogName);
        ExpectFailure(failure, FileError::Operation::Open, c.error);
        EXPECT_FALSE(file.IsOpen());
        if (!failure) continue;
        // Named with the folder it was to be opened in, as the working folder gives it.
        EXPECT_EQ(DescribeFileError(*failure),
                  "\"Boltmender.log\" cannot be opened in the folder \"" +
                      fs::current_path().string() +
                      "\": " + platform::SystemErrorDescription(c.error) + ".");
        ExpectFailure(file.WriteString("x"), FileError::Operation::Write, EBADF);
    }
    // A name with a folder in it is opened in that folder.
    TextFile file;
    const std::optional<FileError> nested = file.Open(std::string("missing/") + kLogName);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->folder, (fs::current_path() / "missing").string());
}

// Lowers the largest file size this process may write, and restores it.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // Past the limit the system would otherwise end the process instead of failing the write.
        m_previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{bytes, m_previous.rlim_max};
        m_applied = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() { Lift(); }

    bool Applied() const { return m_applied; }
    void Lift() {
        if (!std::exchange(m_applied, false)) return;
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        ::signal(SIGXFSZ, m_previousHandler);
    }

  private:
    rlimit m_previous{};
    sighandler_t m_previousHandler = SIG_DFL;
    bool m_applied = false;
};

TEST_F(TextFileTest, WriteCutShortByTheFileSizeLimitFailsAndTheNextWriteTriesAgain) {
    TextFile file;
    ASSERT_FALSE(file.Open(kLogName));
    FileSizeLimit limit(4);
    ASSERT_TRUE(limit.Applied());
    // The system takes the first four bytes and refuses the rest: the failure
    // is reported, not lost in the retry of the partial write.
    const std::optional<FileError> cutShort = file.WriteString("abcdef\n");
    const std::optional<FileError> refused = file.WriteString("z\n");
    limit.Lift();
    ExpectFailure(cutShort, FileError::Operation::Write, EFBIG);
    ExpectFailure(refused, FileError::Operation::Write, EFBIG);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.WriteString("g\n"));
    EXPECT_EQ(ReadFile(LogPath()), "abcdg\r\n");
}

TEST(DescribeFileErrorTest, NamesTheFileTheActAndTheCause) {
    struct Case {
        FileError failure;
        std::string words;
    };
    using Operation = FileError::Operation;
    const Case cases[] = {
        {{Operation::Open, EWOULDBLOCK, "Boltmender.log"},
         "\"Boltmender.log\" cannot be opened: it is in use by another program."},
        {{Operation::Open, EAGAIN, "Boltmender.log"},
         "\"Boltmender.log\" cannot be opened: it is in use by another program."},
        {{Operation::Open, EACCES, "logs/Boltmender.log"},
         "\"logs/Boltmender.log\" cannot be opened: " + platform::SystemErrorDescription(EACCES) +
             "."},
        {{Operation::Open, EWOULDBLOCK, "Boltmender.log", "/home/u/work"},
         "\"Boltmender.log\" cannot be opened in the folder \"/home/u/work\": it is in use by "
         "another program."},
        {{Operation::Open, EACCES, "logs/Boltmender.log", "/home/u/work/logs"},
         "\"logs/Boltmender.log\" cannot be opened in the folder \"/home/u/work/logs\": " +
             platform::SystemErrorDescription(EACCES) + "."},
        {{Operation::Write, ENOSPC, "Boltmender.log"},
         "\"Boltmender.log\" cannot be written: " + platform::SystemErrorDescription(ENOSPC) + "."},
        // Only the lock makes a file "in use"; a write has no lock to meet.
        {{Operation::Write, EWOULDBLOCK, "Boltmender.log"},
         "\"Boltmender.log\" cannot be written: " + platform::SystemErrorDescription(EWOULDBLOCK) +
             "."},
    };
    for (const Case& c : cases) EXPECT_EQ(DescribeFileError(c.failure), c.words);
}

// ---- A full device (registered in CMake under a lock of its own: the lock on
// /dev/full is shared by every process on the machine) ----

TEST_F(TextFileTest, DevFullEveryWriteFailsWithNoSpaceAndEveryWriteIsTried) {
    fs::create_symlink("/dev/full", kLogName);
    TextFile file;
    ASSERT_FALSE(file.Open(kLogName));
    for (const char* text : {"first\n", "second\n", "third"}) {
        SCOPED_TRACE(text);
        const std::optional<FileError> failure = file.WriteString(text);
        ExpectFailure(failure, FileError::Operation::Write, ENOSPC);
        ASSERT_TRUE(failure);
        EXPECT_EQ(DescribeFileError(*failure),
                  "\"Boltmender.log\" cannot be written: No space left on device.");
        EXPECT_TRUE(file.IsOpen());
    }
}

}  // namespace
