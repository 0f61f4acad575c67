// Keeps one external application running.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "monitor_clock.h"
#include "platform/process.h"
#include "platform/thread_messages.h"
#include "platform/worker_thread.h"

// Posted to the thread that called Start after each relaunch: wParam 1 when the
// application was started again, wParam 0 with the error text when that failed.
inline constexpr unsigned WM_MONITOR_NOTIFY = platform::WM_USER + 1;

struct MonitorTimings {
    // A launch counts only when the process is still running after this long.
    std::chrono::milliseconds survival{5000};
    // The application is checked once more than ten whole seconds have passed
    // since the previous check ended: the first whole second past ten.
    std::chrono::milliseconds checkInterval{11000};
};

class CAppMonitor {
  public:
    explicit CAppMonitor(MonitorTimings timings = {},
                         std::shared_ptr<const MonitorClock> clock = nullptr);
    CAppMonitor(const CAppMonitor&) = delete;
    CAppMonitor& operator=(const CAppMonitor&) = delete;
    ~CAppMonitor();

    // Launches the application and starts monitoring it; blocks for the
    // survival time on success. Throws the failure's text (std::string).
    void Start(const std::string& commandLine);
    // Asks the monitoring thread to end and waits up to timeoutMs for it. The
    // application keeps running. Never throws.
    void Stop(std::uint32_t timeoutMs) noexcept;
    void SetStopRequest(bool value);

  private:
    // Everything the monitoring thread touches. It is shared with the thread, so
    // that a thread that has to be let go at teardown outlives the monitor safely.
    struct Shared {
        MonitorTimings timings;
        std::shared_ptr<const MonitorClock> clock;
        std::mutex m_cs;  // guards m_bStop only
        std::condition_variable stopRequested;
        std::string m_strCommandLine;
        // The words of m_strCommandLine, split once by Start, so that every
        // relaunch passes the same arguments whatever has changed since.
        std::vector<std::string> m_commandWords;
        bool m_bStop = false;
        platform::ThreadRef m_pOwnerThread;
        platform::ProcessHandle m_hProcess;
        // Set for a thread that was let go: like a thread ended forcibly, it no
        // longer reports.
        std::atomic<bool> letGo = false;
    };

    static void SetStopRequest(Shared& shared, bool value);
    static bool IsStopRequested(Shared& shared);
    static void LaunchApplication(Shared& shared);
    static void CheckApplication(Shared& shared);
    static unsigned MonitorThreadProc(void* param);

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<platform::WorkerThread> m_pMonitorThread;
};
