// The log as the event log writes it, on real files and folders: the lock on
// its folder through a rotation, the entries kept while the log cannot be
// written, and the count of failures while a box shows one.
#include "app/log_file_writer.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "platform/pending_entries.h"
#include "platform/system_error.h"
#include "res/messages.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::Failure;
using test_support::ReadFile;

const std::string kLogName = "Boltmender.log";

class LogFileWriterTest : public ::testing::Test {
  protected:
    LogFileWriterTest() : m_previousFolder(fs::current_path()) {
        fs::create_directory(m_work);
        fs::current_path(m_work);
    }
    ~LogFileWriterTest() override { fs::current_path(m_previousFolder); }

    test_support::TempDir m_base;
    fs::path m_work = m_base / "work";
    fs::path m_log = m_work / kLogName;

  private:
    fs::path m_previousFolder;
};

TEST_F(LogFileWriterTest, AfterARotationASecondWriterIsRefusedAndTheFirstWritesTheNewFile) {
    LogFileWriter first;
    ASSERT_FALSE(first.Open(kLogName));
    ASSERT_FALSE(first.Write("before\r\n"));
    // logrotate's "create": renamed away, an empty file in its place.
    fs::rename(m_log, m_work / "Boltmender.log.1");
    test_support::WriteFile(m_log, "");

    LogFileWriter second;
    const std::optional<Failure> refused = second.Open(kLogName);
    ASSERT_TRUE(refused);
    EXPECT_EQ(DescribeFileError(*refused), "\"Boltmender.log\" cannot be opened in the folder \"" +
                                               m_work.string() +
                                               "\": it is in use by another program.");
    EXPECT_EQ(ReadFile(m_log), "");

    EXPECT_FALSE(first.Write("after\r\n"));
    EXPECT_EQ(ReadFile(m_log), "after\r\r\n");
    EXPECT_EQ(ReadFile(m_work / "Boltmender.log.1"), "before\r\r\n");
}

TEST_F(LogFileWriterTest, FolderRemovedAndMadeAgainGetsTheKeptEntriesInOrderAndOneBox) {
    LogFileWriter writer;
    ASSERT_FALSE(writer.Open(kLogName));
    ASSERT_FALSE(writer.Write("one\r\n"));
    fs::remove_all(m_work);

    const std::optional<Failure> failure = writer.Write("two\r\n");
    ASSERT_TRUE(failure);
    // Named with the folder it tried, though the working folder is gone.
    EXPECT_EQ(DescribeFileError(*failure),
              "\"Boltmender.log\" cannot be opened in the folder \"" + m_work.string() +
                  "\": " + platform::SystemErrorDescription(ENOENT) + ".");
    // While the box shows the failure, later ones are counted, not boxed.
    const std::size_t unshown = writer.WhileFailureBoxShown([&] {
        EXPECT_FALSE(writer.Write("three\r\n"));
        EXPECT_FALSE(writer.Write("four\r\n"));
    });
    EXPECT_EQ(unshown, 2u);
    EXPECT_TRUE(writer.Write("five\r\n")) << "the box has closed: the next failure is shown";

    fs::create_directory(m_work);
    EXPECT_FALSE(writer.Write("six\r\n"));
    EXPECT_EQ(ReadFile(m_log), "two\r\r\nthree\r\r\nfour\r\r\nfive\r\r\nsix\r\r\n");

    // The folder made again is the one held now.
    LogFileWriter second;
    EXPECT_TRUE(second.Open(m_log.string()));
}

TEST_F(LogFileWriterTest, EntriesPastTheBoundMakeWayOldestFirstForALineSayingHowMany) {
    LogFileWriter writer;
    ASSERT_FALSE(writer.Open(kLogName));
    fs::remove_all(m_work);
    const std::size_t written = platform::PendingEntries::kMaxEntries + 2;
    for (std::size_t i = 1; i <= written; ++i) {
        ASSERT_TRUE(writer.Write("entry " + std::to_string(i) + "\r\n"));
    }
    fs::create_directory(m_work);
    ASSERT_FALSE(writer.Write("last\r\n"));
    const std::string log = ReadFile(m_log);
    // A timestamp of the shape "dd/dd/dd dd.dd.dd - ", then the line and the first entry kept.
    const std::string stamp = log.substr(0, 20);
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const char expected = "00/00/00 00.00.00 - "[i];
        EXPECT_TRUE(expected == '0' ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0
                                    : stamp[i] == expected)
            << log.substr(0, 200);
    }
    EXPECT_TRUE(
        log.substr(20).starts_with("3 earlier entries could not be written to the log "
                                   "file and were dropped.\r\r\nentry 4\r\r\n"))
        << log.substr(0, 200);
    EXPECT_TRUE(log.ends_with("entry " + std::to_string(written) + "\r\r\nlast\r\r\n"));
}

TEST(PendingEntriesTest, KeepsTheNewestWithinBothBounds) {
    struct Case {
        const char* what;
        std::size_t maxEntries;
        std::size_t maxBytes;
        std::vector<std::string> added;
        std::vector<std::string> kept;
        std::size_t dropped;
    };
    const Case cases[] = {
        {"by number", 2, 100, {"a", "b", "c", "d"}, {"c", "d"}, 2},
        {"by bytes", 100, 5, {"aa", "bb", "cc"}, {"bb", "cc"}, 1},
        {"one longer than the bound", 100, 3, {"a", "longer"}, {"longer"}, 1},
        {"within both", 3, 10, {"a", "b"}, {"a", "b"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::PendingEntries pending(c.maxEntries, c.maxBytes);
        for (const std::string& entry : c.added) pending.Add(entry);
        EXPECT_EQ(pending.Dropped(), c.dropped);
        std::vector<std::string> kept;
        for (; !pending.Empty(); pending.RemoveOldest()) kept.push_back(pending.Oldest());
        EXPECT_EQ(kept, c.kept);
    }
}

}  // namespace
