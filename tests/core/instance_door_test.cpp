// One copy per folder between real processes' parts: the folder lock taken
// twice over real folders (the same one by another path, one made again under
// the same path), and a later launch finding the holder's door through
// whichever name it meets, the request arriving in the holder's queue.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "platform/instance_door.h"
#include "platform/thread_messages.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "platform/posix/runtime_folder.h"
#include "platform/posix/unique_fd.h"
#include "scoped_environment.h"
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::FolderLock;

constexpr unsigned kShowRequest = platform::kUserMessageBase + 40;

class InstanceDoorTest : public ::testing::Test {
  protected:
    InstanceDoorTest() { fs::create_directory(m_work); }

    // The holder: the lock on the folder and its door, as the running copy has them.
    void HoldWork() {
        ASSERT_FALSE(m_lock.Acquire(m_work.string()));
        ASSERT_FALSE(m_door.Open(m_lock.HeldNames(), kShowRequest));
    }

    test_support::TempDir m_base;
    fs::path m_work = m_base / "work";
    FolderLock m_lock;
    platform::InstanceDoor m_door;
};

struct SecondLaunch {
    const char* name;
    // Changes the folders after the holder took the lock; returns the folder
    // the second launch starts in.
    fs::path (*arrange)(const fs::path& base);
    std::string token;
    std::string arrives;
};

void PrintTo(const SecondLaunch& launch, std::ostream* out) { *out << launch.name; }

class SecondLaunchTest : public InstanceDoorTest,
                         public ::testing::WithParamInterface<SecondLaunch> {};

TEST_P(SecondLaunchTest, IsRefusedTheLockAndReachesTheHoldersDoorWithItsToken) {
    HoldWork();
    const fs::path folder = GetParam().arrange(m_base.Path());

    FolderLock second;
    const std::optional<platform::Failure> refused = second.Acquire(folder.string());
    ASSERT_TRUE(refused) << "a second holder of " << folder;
    EXPECT_TRUE(FolderLock::HeldElsewhere(*refused));
    EXPECT_FALSE(second.IsHeld());

    EXPECT_FALSE(
        platform::AskRunningCopyToShow(FolderLock::NamesOf(folder.string()), GetParam().token));
    // Posted before the answer, so it is there once the ask returns.
    std::optional<platform::ThreadMessage> request = test_support::NextMessage(0ms);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->message, kShowRequest);
    ASSERT_TRUE(request->text);
    EXPECT_EQ(*request->text, GetParam().arrives);
    EXPECT_FALSE(test_support::NextMessage(0ms)) << "one request, one message";
}

fs::path SameFolder(const fs::path& base) { return base / "work"; }

// The holder's path leads to another folder now: only the path's lock can tell.
fs::path FolderMadeAgain(const fs::path& base) {
    fs::rename(base / "work", base / "work.old");
    fs::create_directory(base / "work");
    return base / "work";
}

// The holder's folder under another path: only the folder's own lock can tell.
fs::path FolderRenamed(const fs::path& base) {
    fs::rename(base / "work", base / "work.old");
    return base / "work.old";
}

#ifndef _WIN32
// A second path to the same folder, as a bind mount gives one too.
fs::path ThroughALink(const fs::path& base) {
    fs::create_directory_symlink(base / "work", base / "link");
    return base / "link";
}
#endif

INSTANTIATE_TEST_SUITE_P(
    Folders, SecondLaunchTest,
    ::testing::Values(SecondLaunch{"SameFolder", SameFolder, "launcher-12-host_TIME4711",
                                   "launcher-12-host_TIME4711"},
                      SecondLaunch{"FolderMadeAgain", FolderMadeAgain, "", ""},
                      SecondLaunch{"FolderRenamed", FolderRenamed, "token", "token"},
#ifndef _WIN32
                      SecondLaunch{"ThroughALink", ThroughALink, "token", "token"},
#endif
                      // Not a token any desktop gives: taken as none.
                      SecondLaunch{"TokenWithABlank", SameFolder, "two words", ""},
                      SecondLaunch{"TokenWithALineBreak", SameFolder, "line\nbreak", ""},
                      SecondLaunch{"TokenTooLong", SameFolder, std::string(2000, 'x'), ""}),
    [](const ::testing::TestParamInfo<SecondLaunch>& info) { return info.param.name; });

TEST_F(InstanceDoorTest, HolderWithoutADoorIsNotReachedAndAClosedDoorNeither) {
    ASSERT_FALSE(m_lock.Acquire(m_work.string()));
    const std::vector<std::string> names = FolderLock::NamesOf(m_work.string());
    const std::optional<platform::Failure> unanswered =
        platform::AskRunningCopyToShow(names, "token");
    ASSERT_TRUE(unanswered);
    EXPECT_EQ(unanswered->attempted, platform::Operation::ReachRunningCopy);

    ASSERT_FALSE(m_door.Open(m_lock.HeldNames(), kShowRequest));
    m_door.Close();
    EXPECT_TRUE(platform::AskRunningCopyToShow(names, "token"));
    EXPECT_FALSE(test_support::NextMessage(0ms));
}

TEST_F(InstanceDoorTest, LockLetGoLetsTheNextHolderInAndItsDoorAnswers) {
    HoldWork();
    m_door.Close();
    m_lock.Release();

    FolderLock next;
    ASSERT_FALSE(next.Acquire(m_work.string()));
    platform::InstanceDoor door;
    ASSERT_FALSE(door.Open(next.HeldNames(), kShowRequest));
    EXPECT_FALSE(platform::AskRunningCopyToShow(FolderLock::NamesOf(m_work.string()), ""));
    EXPECT_TRUE(test_support::NextMessage(0ms));
}

#ifndef _WIN32
TEST_F(InstanceDoorTest, SocketThatNeverAnswersLetsTheAskerGoWithAFailure) {
    // Bound where the door would be, read by nobody.
    const platform::Result<std::string> runtime = platform::PrivateRuntimeFolder();
    ASSERT_TRUE(runtime);
    const std::vector<std::string> names = FolderLock::NamesOf(m_work.string());
    ASSERT_FALSE(names.empty());
    const std::string path = *runtime + "/" + names.front() + ".socket";
    ::unlink(path.c_str());
    const platform::UniqueFd silent(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(silent.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const std::optional<platform::Failure> unanswered =
        platform::AskRunningCopyToShow(names, "token");
    ::unlink(path.c_str());
    ASSERT_TRUE(unanswered);
    EXPECT_EQ(unanswered->code, ETIMEDOUT);
}

TEST_F(InstanceDoorTest, PrivateFolderOfAnotherUserOrOpenToOthersIsRefused) {
    const test_support::TempDir runtime;
    const test_support::ScopedEnvironment variable("XDG_RUNTIME_DIR", runtime.Path().string());
    fs::create_directory(runtime / "Boltmender");
    fs::permissions(runtime / "Boltmender", fs::perms::owner_all | fs::perms::group_exec);
    const platform::Result<std::string> refused = platform::PrivateRuntimeFolder();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Failure().code, EPERM);
    // The folder's own lock keeps the rule without the path's.
    EXPECT_FALSE(m_lock.Acquire(m_work.string()));
    EXPECT_TRUE(m_lock.IsHeld());
    FolderLock second;
    EXPECT_TRUE(second.Acquire(m_work.string()));
}
#endif

}  // namespace
