// The log file on real files: the bytes it stores, its lock, and its failures.
#include "platform/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/unique_fd.h"
#include "platform/system_error.h"
#include "res/messages.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::Failure;
using platform::Operation;
using platform::TextFile;
using test_support::ReadFile;
using test_support::RunShellCommand;

// Given to Open as a bare name, so it resolves against the current folder. Static storage also
// lets the captureless lambdas in the case tables below use it.
const std::string kLogName = "Boltmender.log";

// Every test works in a fresh folder of its own, as the utility works in its
// current folder and opens the log by a name relative to it.
class TextFileTest : public ::testing::Test {
  protected:
    // m_folder is declared first, so it exists before the body enters it. The old folder is read
    // while it is still the current one.
    TextFileTest() : m_previousFolder(fs::current_path()) { fs::current_path(m_folder.Path()); }
    // The body runs before the members are destroyed, so the process has already left the folder
    // when m_folder goes.
    ~TextFileTest() override { fs::current_path(m_previousFolder); }

    fs::path LogPath() const { return m_folder / kLogName; }

  private:
    test_support::TempDir m_folder;
    fs::path m_previousFolder;
};

// The descriptor of this process that refers to the file, or -1.
int OwnDescriptorOf(const fs::path& file) {
    // The links in /proc/self/fd hold resolved absolute paths, so the name is resolved too before
    // the two are compared. The file must exist, or canonical throws.
    const fs::path target = fs::canonical(file);
    std::vector<int> fds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // An unreadable link gives an empty path instead of an exception. That path matches
        // nothing, and neither do link texts such as those of pipes and sockets.
        std::error_code ignored;
        if (fs::read_symlink(entry.path(), ignored) == target)
            fds.push_back(std::stoi(entry.path().filename()));
    }
    // Two descriptors give -1 just as none does, so a caller that requires a valid number also
    // notices a descriptor left behind.
    return fds.size() == 1 ? fds.front() : -1;
}

void ExpectFailure(const std::optional<Failure>& failure, Operation operation, int error) {
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->attempted, operation);
    EXPECT_EQ(failure->code, error) << platform::SystemErrorDescription(failure->code);
    EXPECT_EQ(failure->subject, kLogName);
}

// ---- The bytes on disk ----

TEST_F(TextFileTest, StoresEveryLfAsCrLfAndEverythingElseVerbatim) {
    // One entry as the caller passes it, and the exact bytes expected on disk.
    struct Case {
        std::string text;
        std::string stored;
    };
    // Only the LF is expanded, and a CR before it is kept: "a - b\r\n" becomes "a - b\r\r\n", with
    // two CRs. The percent signs show that the text is not taken as a format. The NUL case gives
    // its lengths, 11 and 12 bytes, because a string built from the bare literal would end at the
    // NUL.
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
        // PrintToString escapes control characters, so the trace shows which CR and LF the failing
        // case had.
        SCOPED_TRACE(::testing::PrintToString(c.text));
        // Open appends, so without this the bytes of the previous case would come first.
        fs::remove(LogPath());
        TextFile file;
        // Open and WriteString return an empty optional on success and the error otherwise, so
        // ASSERT_FALSE is the check for success throughout.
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
    // Two calls make up one line, "ab", because WriteString adds no line end of its own.
    EXPECT_FALSE(file.WriteString("a"));
    EXPECT_FALSE(file.WriteString("b\n"));
    // Opening again while open closes first, or our own lock would refuse it.
    ASSERT_FALSE(file.Open(kLogName));
    EXPECT_FALSE(file.WriteString("c\n"));
    file.Close();
    ASSERT_FALSE(file.Open(kLogName));
    EXPECT_FALSE(file.WriteString("d"));
    // Neither opening over an open file nor opening after Close loses bytes or adds a separator,
    // so "d" stands right after the line of "c".
    EXPECT_EQ(ReadFile(LogPath()), "earlier run\r\nab\r\nc\r\nd");
}

TEST_F(TextFileTest, CreatesAMissingFileReadableAndWritableByAllBeforeTheUmask) {
    const mode_t previousMask = ::umask(0);
    TextFile file;
    const std::optional<Failure> failure = file.Open(kLogName);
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
    // Close-on-exec belongs to the descriptor and is read with F_GETFD. The access mode and
    // O_APPEND belong to the open file and come from F_GETFL.
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    const int flags = ::fcntl(fd, F_GETFL);
    // The access mode is a small number and not a set of bits, so it is cut out with O_ACCMODE and
    // compared whole.
    EXPECT_EQ(flags & O_ACCMODE, O_WRONLY);
    EXPECT_NE(flags & O_APPEND, 0);

    // A started program lists its own descriptors: the log must not be among them.
    const std::string listed = RunShellCommand("ls -l /proc/self/fd/").output;
    // Proves that the listing worked. An empty or failed listing would pass the next check without
    // showing anything.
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
    ExpectFailure(rival.Open(kLogName), Operation::Open, EWOULDBLOCK);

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
    const std::optional<Failure> refused = second.Open(kLogName);
    ExpectFailure(refused, Operation::Open, EWOULDBLOCK);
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
    ExpectFailure(file.Open(kLogName), Operation::Open, EWOULDBLOCK);
    EXPECT_FALSE(file.IsOpen());
    // The earlier file was closed, lock and all.
    TextFile other;
    EXPECT_FALSE(other.Open("other.log"));
}

// Another instance of the utility: a child process that holds the log open
// until told to let go.
class OtherInstance {
  public:
    // Two pipes link parent and child. Over ready the child sends one byte, '1' if it holds the
    // log and '0' if not. Over release nothing is ever sent: the child waits until the parent
    // closes the write end. The constructor returns only after the child has answered or ended, so
    // Holding() is settled by then.
    OtherInstance() {
        int ready[2];
        int release[2];
        // If a pipe cannot be made, the object stays without a child: Holding() is false and
        // LetGo() has nothing to wait for.
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
        platform::UniqueFd readyRead(ready[0]), readyWrite(ready[1]);
        platform::UniqueFd releaseRead(release[0]);
        m_release.Reset(release[1]);
        m_pid = ::fork();
        if (m_pid == 0) {
            // The child must drop its own copy of the write end. Otherwise its read below would
            // never meet the end of the pipe, and LetGo() would wait forever.
            m_release.Reset();
            readyRead.Reset();
            TextFile file;
            // Open returns an error or nothing, so a true value here means the log was not opened.
            const char opened = file.Open(kLogName) ? '0' : '1';
            (void)!::write(readyWrite.Get(), &opened, 1);
            // The child then leaves by _exit, which runs no destructors, so it does not tear down
            // the fixture or its folder, which belong to the parent. The system closes its
            // descriptors, and that frees the lock.
            char ignored;
            (void)!::read(releaseRead.Get(), &ignored, 1);  // returns at end of pipe
            ::_exit(0);
        }
        // With the parent's copy closed, a child that dies without answering makes the read below
        // return 0 instead of blocking.
        readyWrite.Reset();
        char opened = '0';
        // All three must hold: the fork worked, a byte arrived, and it says the log is held. The
        // check of m_pid comes first, so nothing is read after a failed fork.
        m_holding = m_pid > 0 && ::read(readyRead.Get(), &opened, 1) == 1 && opened == '1';
    }
    OtherInstance(const OtherInstance&) = delete;
    OtherInstance& operator=(const OtherInstance&) = delete;
    ~OtherInstance() { LetGo(); }

    bool Holding() const { return m_holding; }
    void LetGo() {
        // The order matters: closing the pipe is what makes the child end, and waiting first would
        // hang. Once waitpid returns, the child's descriptors are closed and the lock is free, so
        // a test can open the log at once.
        m_release.Reset();
        // The exchange leaves -1 behind, so the destructor does nothing after an explicit LetGo().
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
    ExpectFailure(file.Open(kLogName), Operation::Open, EWOULDBLOCK);
    EXPECT_FALSE(file.IsOpen());
    other.LetGo();
    EXPECT_FALSE(file.Open(kLogName));
}

// The lock works together with the flock tool, and it is advisory: programs that do not ask for
// it, such as cat, read freely.
TEST_F(TextFileTest, OtherProgramsCannotTakeTheLockButCanRead) {
    if (RunShellCommand("command -v flock >/dev/null 2>&1").exitCode != 0)
        GTEST_SKIP() << "flock is missing";
    TextFile file;
    ASSERT_FALSE(file.Open(kLogName));
    ASSERT_FALSE(file.WriteString("for readers\n"));

    // With -n flock does not wait: it exits with 1 when the lock is taken, and otherwise runs
    // "true" and passes on its 0.
    EXPECT_EQ(RunShellCommand("flock -n " + kLogName + " true").exitCode, 1);
    EXPECT_EQ(RunShellCommand("cat " + kLogName).output, "for readers\r\n");

    file.Close();
    EXPECT_EQ(RunShellCommand("flock -n " + kLogName + " true").exitCode, 0);
}

// ---- The name taken away while the log is open ----

TEST_F(TextFileTest, RemovedOrRenamedLogIsOpenedAgainByNameAndLockedAgain) {
    struct Case {
        const char* what;
        void (*takeAway)(const fs::path& log);
        std::string before;  // what the file under the name holds before the next entry
    };
    const Case cases[] = {
        {"removed", [](const fs::path& log) { fs::remove(log); }, ""},
        {"renamed", [](const fs::path& log) { fs::rename(log, "Boltmender.log.1"); }, ""},
        {"renamed, then a new file made by hand",
         [](const fs::path& log) {
             fs::rename(log, "Boltmender.log.1");
             test_support::WriteFile(log, "by hand\r\n");
         },
         "by hand\r\n"},
        {"renamed, then another file renamed onto the name",
         [](const fs::path& log) {
             test_support::WriteFile("fresh", "fresh\r\n");
             fs::rename(log, "Boltmender.log.1");
             fs::rename("fresh", log);
         },
         "fresh\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(LogPath());
        fs::remove("Boltmender.log.1");
        TextFile file;
        ASSERT_FALSE(file.Open(kLogName));
        ASSERT_FALSE(file.WriteString("old entry\n"));
        c.takeAway(LogPath());
        EXPECT_FALSE(file.WriteString("first after\n"));
        EXPECT_FALSE(file.WriteString("second after\n"));
        EXPECT_EQ(ReadFile(LogPath()), c.before + "first after\r\nsecond after\r\n");
        if (fs::exists("Boltmender.log.1")) {
            EXPECT_EQ(ReadFile("Boltmender.log.1"), "old entry\r\n");
        }
        // The file under the name is ours again: a second instance is kept out.
        TextFile rival;
        ExpectFailure(rival.Open(kLogName), Operation::Open, EWOULDBLOCK);
        // And the file opened again is written as the first was.
        const int fd = OwnDescriptorOf(LogPath());
        ASSERT_GE(fd, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_NE(::fcntl(fd, F_GETFL) & O_APPEND, 0);
    }
}

TEST_F(TextFileTest, NameTakenByAnotherInstanceFailsEachEntryUntilItLetsGo) {
    TextFile file;
    ASSERT_FALSE(file.Open(kLogName));
    fs::remove(LogPath());
    OtherInstance other;
    ASSERT_TRUE(other.Holding());
    for (const char* text : {"first\n", "second\n"}) {
        SCOPED_TRACE(text);
        const std::optional<Failure> failure = file.WriteString(text);
        ExpectFailure(failure, Operation::Open, EWOULDBLOCK);
        ASSERT_TRUE(failure);
        EXPECT_NE(DescribeFileError(*failure).find("in use by another program"), std::string::npos);
        EXPECT_TRUE(file.IsOpen());
    }
    EXPECT_EQ(ReadFile(LogPath()), "");
    other.LetGo();
    EXPECT_FALSE(file.WriteString("third\n"));
    EXPECT_EQ(ReadFile(LogPath()), "third\r\n");
}

TEST_F(TextFileTest, NameThatCannotBeOpenedAgainFailsEachEntryAndLaterEntriesStillTry) {
    TextFile file;
    ASSERT_FALSE(file.Open(kLogName));
    fs::remove(LogPath());
    fs::create_directory(kLogName);
    ExpectFailure(file.WriteString("lost\n"), Operation::Open, EISDIR);
    ExpectFailure(file.WriteString("lost too\n"), Operation::Open, EISDIR);
    fs::remove(LogPath());
    EXPECT_FALSE(file.WriteString("kept\n"));
    EXPECT_EQ(ReadFile(LogPath()), "kept\r\n");
}

// ---- Failures ----

TEST_F(TextFileTest, WritingWithNothingOpenFailsWithBadDescriptor) {
    TextFile neverOpened;
    const std::optional<Failure> failure = neverOpened.WriteString("x\n");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->attempted, Operation::Write);
    EXPECT_EQ(failure->code, EBADF);

    TextFile closed;
    ASSERT_FALSE(closed.Open(kLogName));
    closed.Close();
    closed.Close();  // a second close is harmless
    ExpectFailure(closed.WriteString("x\n"), Operation::Write, EBADF);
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
        const std::optional<Failure> failure = file.Open(kLogName);
        ExpectFailure(failure, Operation::Open, c.error);
        EXPECT_FALSE(file.IsOpen());
        if (!failure) continue;
        // Named with the folder it was to be opened in, as the working folder gives it.
        EXPECT_EQ(DescribeFileError(*failure),
                  "\"Boltmender.log\" cannot be opened in the folder \"" +
                      fs::current_path().string() +
                      "\": " + platform::SystemErrorDescription(c.error) + ".");
        ExpectFailure(file.WriteString("x"), Operation::Write, EBADF);
    }
    // A name with a folder in it is opened in that folder.
    TextFile file;
    const std::optional<Failure> nested = file.Open(std::string("missing/") + kLogName);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->detail, (fs::current_path() / "missing").string());
}

using test_support::FileSizeLimit;

TEST_F(TextFileTest, WriteCutShortByTheFileSizeLimitFailsAndTheNextWriteStartsOnANewLine) {
    TextFile file;
    ASSERT_FALSE(file.Open(kLogName));
    ASSERT_FALSE(file.WriteString("whole\r\n"));
    const std::string whole = "whole\r\r\n";
    {
        FileSizeLimit limit(whole.size() + 4);
        ASSERT_TRUE(limit.Applied());
        // The system takes the first four bytes and refuses the rest: the failure
        // is reported, not lost in the retry of the partial write.
        ExpectFailure(file.WriteString("abcdef\r\n"), Operation::Write, EFBIG);
        ExpectFailure(file.WriteString("refused\r\n"), Operation::Write, EFBIG);
    }
    {
        // Cut again, this time inside the line end that ends the cut entry.
        FileSizeLimit limit(whole.size() + 4 + 2);
        ASSERT_TRUE(limit.Applied());
        ExpectFailure(file.WriteString("ghijk\r\n"), Operation::Write, EFBIG);
    }
    EXPECT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.WriteString("after\r\n"));
    EXPECT_FALSE(file.WriteString("next\r\n"));
    EXPECT_EQ(ReadFile(LogPath()), whole + "abcd\r\r" + "\r\r\nafter\r\r\nnext\r\r\n");

    // Opened anew, the file starts with no cut entry to end.
    {
        FileSizeLimit limit(ReadFile(LogPath()).size() + 1);
        ASSERT_TRUE(limit.Applied());
        ExpectFailure(file.WriteString("xy\r\n"), Operation::Write, EFBIG);
    }
    ASSERT_FALSE(file.Open("other.log"));
    EXPECT_FALSE(file.WriteString("other\r\n"));
    EXPECT_EQ(ReadFile("other.log"), "other\r\r\n");
}

TEST(DescribeFileErrorTest, NamesTheFileTheActAndTheCause) {
    struct Case {
        Failure failure;
        std::string words;
    };
    const Case cases[] = {
        {{Operation::Open, EWOULDBLOCK, "Boltmender.log"},
         "\"Boltmender.log\" cannot be opened: it is in use by another program."},
        {{Operation::Open, EAGAIN, "Boltmender.log"},
         "\"Boltmender.log\" cannot be opened: it is in use by another program."},
        {{Operation::Open, EACCES, "logs/Boltmender.log"},
         "\"logs/Boltmender.log\" cannot be opened: " + platform::SystemErrorDescription(EACCES) +
             "."},
        {{Operation::Open, EWOULDBLOCK, "Boltmender.log", platform::Circumstance::None,
          "/home/u/work"},
         "\"Boltmender.log\" cannot be opened in the folder \"/home/u/work\": it is in use by "
         "another program."},
        {{Operation::Open, EACCES, "logs/Boltmender.log", platform::Circumstance::None,
          "/home/u/work/logs"},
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

// ---- Not a regular file ----

// A FIFO's reader, opened without waiting for a writer.
class FifoReader {
  public:
    // O_NONBLOCK serves twice: the open does not wait for a writer, and neither does the read in
    // Pending().
    explicit FifoReader(const fs::path& fifo)
        : m_fd(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    bool IsOpen() const { return m_fd.IsValid(); }
    // What a writer has put in so far.
    ssize_t Pending() const { return ::read(m_fd.Get(), m_buffer, sizeof m_buffer); }

  private:
    platform::UniqueFd m_fd;
    // Mutable because Pending() is const yet reads into it. The bytes read are taken out of the
    // FIFO.
    mutable char m_buffer[64];
};

// A folder entry that is a listening socket.
platform::UniqueFd BindSocket(const fs::path& path) {
    platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Cuts a path that is too long for sun_path and still ends it with a NUL, so the array is
    // never overrun.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // bind is what creates the folder entry. On failure the caller gets an invalid descriptor,
    // which it has to check.
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        fd.Reset();
    return fd;
}

// Each would block the start-up (a FIFO without a reader), hand entries to
// whoever reads (a FIFO with one) or swallow them (devices).
TEST_F(TextFileTest, AnythingButARegularFileIsRefusedAtOnceAndGetsNothing) {
    const fs::path fifo = fs::path(kLogName);
    const char* const cases[] = {"FIFO without a reader", "FIFO with a reader", "/dev/null",
                                 "/dev/full", "socket"};
    for (const std::string what : cases) {
        SCOPED_TRACE(what);
        fs::remove(LogPath());
        std::optional<FifoReader> reader;
        platform::UniqueFd socket;
        if (what.starts_with("FIFO")) {
            ASSERT_EQ(::mkfifo(kLogName.c_str(), 0600), 0);
            if (what == "FIFO with a reader") reader.emplace(fifo);
        } else if (what == "socket") {
            socket = BindSocket(LogPath());
            ASSERT_TRUE(socket.IsValid());
        } else {
            fs::create_symlink(what, kLogName);
        }
        TextFile file;
        const std::optional<Failure> failure = file.Open(kLogName);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->attempted, Operation::Open);
        EXPECT_EQ(failure->circumstance, platform::Circumstance::NotARegularFile);
        EXPECT_EQ(DescribeFileError(*failure),
                  "\"Boltmender.log\" cannot be opened in the folder \"" +
                      fs::current_path().string() + "\": it is not a regular file.");
        EXPECT_FALSE(file.IsOpen());
        ExpectFailure(file.WriteString("x\n"), Operation::Write, EBADF);
        if (reader) {
            ASSERT_TRUE(reader->IsOpen());
            EXPECT_LE(reader->Pending(), 0);
        }
    }
}

TEST_F(TextFileTest, RemovedLogReplacedByAFifoIsRefusedForEachEntry) {
    TextFile file;
    ASSERT_FALSE(file.Open(kLogName));
    fs::remove(LogPath());
    ASSERT_EQ(::mkfifo(kLogName.c_str(), 0600), 0);
    for (int entry = 0; entry < 2; ++entry) {
        const std::optional<Failure> failure = file.WriteString("x\n");
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->circumstance, platform::Circumstance::NotARegularFile);
    }
}

}  // namespace
