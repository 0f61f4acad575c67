// Thousands of restarts through the monitor: each must cost nothing that stays,
// be it a descriptor, a thread, a zombie or memory.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "monitor/app_monitor.h"
#include "platform/posix/unique_fd.h"
#include "test_support.h"

// What the allocator of AddressSanitizer or ThreadSanitizer has handed out and
// not had back; null without one of them.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test_support;
using platform::ThreadMessage;

// A cycle waits rather than computes, so the sanitizers hardly slow it down
// and their builds run as many.
constexpr int kCycles = 2000;
// Allocators, the message queue and the thread's stack settle in these.
constexpr int kWarmUpCycles = 100;
constexpr int kSampleEvery = 100;
constexpr long kRssToleranceKiB = 2048;
constexpr long kLiveHeapToleranceBytes = 64 * 1024;

constexpr MonitorTimings kTimings{std::chrono::milliseconds(5), std::chrono::milliseconds(10)};

struct Usage {
    int cycle = 0;
    int fds = 0;
    int threads = 0;
    long rssKiB = 0;
    long liveHeapBytes = -1;
    std::size_t zombies = 0;
};

std::ostream& operator<<(std::ostream& out, const Usage& usage) {
    return out << "cycle " << usage.cycle << ": " << usage.fds << " fds, " << usage.threads
               << " threads, " << usage.rssKiB << " KiB resident, "
               << (usage.liveHeapBytes >= 0 ? std::to_string(usage.liveHeapBytes) : "?")
               << " bytes allocated, " << usage.zombies << " zombies";
}

Usage Measure(int cycle) {
    const long liveHeap = __sanitizer_get_current_allocated_bytes != nullptr
                              ? static_cast<long>(__sanitizer_get_current_allocated_bytes())
                              : -1;
    return {cycle,         CountOpenFds(), CountThreads(),
            ResidentKiB(), liveHeap,       ZombieChildren().size()};
}

// The application sits in cat on a named pipe until the test opens the pipe
// for writing and closes it, which gives cat end of file. An application that
// lived a fixed time could end before the survival wait is over whenever the
// monitoring thread is kept off the processor that long, and fail the relaunch.
bool Release(const fs::path& pipe) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        // Without a reader yet, a non-blocking open fails at once with ENXIO.
        const platform::UniqueFd writer(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (writer.IsValid()) return true;
        if (errno != ENXIO && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
}

// Kills what a failed assertion leaves waiting on the pipe. Declared before the
// monitor, it goes after it, so that no relaunch can follow the kill.
class KillRecorded {
  public:
    explicit KillRecorded(fs::path pids) : m_pids(std::move(pids)) {}
    KillRecorded(const KillRecorded&) = delete;
    KillRecorded& operator=(const KillRecorded&) = delete;
    ~KillRecorded() { KillAll(ReadPids(m_pids)); }

  private:
    fs::path m_pids;
};

TEST(SoakTest, ThousandsOfRestartsLeaveNoDescriptorThreadZombieOrMemoryBehind) {
    TempDir dir;
    const fs::path pipe = dir / "release";
    const fs::path pids = dir / "pids";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int fdsBefore = CountOpenFds();
    std::vector<Usage> samples;
    // Room for all of them now, so that the samples themselves take no more later.
    samples.reserve(kCycles / kSampleEvery + 2);
    int relaunches = 0;
    int threadsIdle = 0;
    {
        KillRecorded killer(pids);
        CAppMonitor monitor(kTimings);
        monitor.Start("sh -c " +
                      Quoted("echo $$ >> " + Quoted(pids) + "; exec cat " + Quoted(pipe)));
        for (int cycle = 1; cycle <= kCycles; ++cycle) {
            ASSERT_TRUE(Release(pipe)) << "cycle " << cycle;
            std::optional<ThreadMessage> message = NextMessage(30s);
            ASSERT_TRUE(message) << "cycle " << cycle;
            ASSERT_EQ(message->message, WM_MONITOR_NOTIFY);
            ASSERT_EQ(message->wParam, 1u)
                << "cycle " << cycle << ": " << (message->text ? *message->text : "(no text)");
            // Naming the process it started.
            EXPECT_TRUE(message->text && platform::ParseProcessIdentity(*message->text));
            ++relaunches;
            // The new application waits on the pipe, so the monitoring thread is
            // between checks and holds exactly what it holds between relaunches.
            if (cycle == kWarmUpCycles || cycle % kSampleEvery == 0 || cycle == kCycles) {
                samples.push_back(Measure(cycle));
            }
        }
        EXPECT_FALSE(platform::CurrentThreadQueue()->Take());
        EXPECT_EQ(ReadPids(pids).size(), static_cast<std::size_t>(kCycles) + 1);

        monitor.Stop(platform::kWaitForever);
        const Usage stopped = Measure(kCycles);
        const Usage& warm = samples.front();
        // The monitoring thread has gone, and so has the handle of the last
        // application: a thread of its own waits to reap it.
        EXPECT_EQ(stopped.fds, warm.fds - 1);
        EXPECT_EQ(stopped.threads, warm.threads);
        // That thread goes once it has reaped the application.
        threadsIdle = stopped.threads - 1;

        const pid_t last = ReadPids(pids).back();
        ASSERT_TRUE(Release(pipe));
        EXPECT_TRUE(WaitUntil([last] { return !IsAlive(last); }, 30s));
    }
    EXPECT_TRUE(ZombieChildren().empty());
    EXPECT_EQ(CountOpenFds(), fdsBefore);
    // Compared with the count after Stop, not before Start: ThreadSanitizer
    // starts a thread of its own along with the first other thread.
    EXPECT_TRUE(WaitUntil([threadsIdle] { return CountThreads() == threadsIdle; }, 5s));

    ASSERT_FALSE(samples.empty());
    const Usage& warm = samples.front();
    ASSERT_EQ(warm.cycle, kWarmUpCycles);
    std::ostringstream table;
    for (const Usage& usage : samples) table << "\n  " << usage;
    const auto always = [&samples](const auto& holds) {
        return std::all_of(samples.begin(), samples.end(), holds);
    };
    EXPECT_TRUE(always([&](const Usage& usage) { return usage.fds == warm.fds; }))
        << "descriptors" << table.str();
    EXPECT_TRUE(always([&](const Usage& usage) { return usage.threads == warm.threads; }))
        << "threads" << table.str();
    EXPECT_TRUE(always([](const Usage& usage) { return usage.zombies == 0; }))
        << "zombies" << table.str();
    if (warm.liveHeapBytes >= 0) {
        // A sanitizer keeps freed memory aside for a while (AddressSanitizer
        // up to 256 MiB) and grows its shadow, so resident memory grows by
        // design there; what the program still holds must not.
        EXPECT_TRUE(always([&](const Usage& usage) {
            return usage.liveHeapBytes <= warm.liveHeapBytes + kLiveHeapToleranceBytes;
        })) << "allocated bytes"
            << table.str();
    } else {
        EXPECT_TRUE(always([&](const Usage& usage) {
            return usage.rssKiB <= warm.rssKiB + kRssToleranceKiB;
        })) << "resident memory"
            << table.str();
    }
    EXPECT_EQ(relaunches, kCycles);
    std::cout << relaunches << " relaunches; after warm-up " << warm << "; at the end "
              << samples.back() << "\n";
}

}  // namespace
