// A thread whose end can be awaited with a time limit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/failure.h"

namespace platform {

// A wait time in milliseconds; this one means no limit (the system's own
// value for it on Windows).
inline constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

// There is no forcible end of a thread here: one that has not ended when its
// object goes is let go and ends by itself, so its function must hold
// everything it uses.
class WorkerThread {
    // Made only by Start, which alone can name it.
    struct StartKey {
        explicit StartKey() = default;
    };

  public:
    // Starts proc at once; a StartThread failure when no thread can be made.
    static Result<std::unique_ptr<WorkerThread>> Start(std::function<void()> proc);
    explicit WorkerThread(StartKey) {}
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread();

    // Whether the thread has ended within the time (kWaitForever: waits for it).
    bool WaitForEnd(std::uint32_t timeoutMs);
    bool HasEnded() const;

  private:
    struct EndState {
        mutable std::mutex mutex;
        std::condition_variable ended;
        bool hasEnded = false;
    };
    std::shared_ptr<EndState> m_end = std::make_shared<EndState>();
    std::thread m_thread;
};

}  // namespace platform
