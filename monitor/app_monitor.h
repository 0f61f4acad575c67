// Keeps one external application running.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "monitor_clock.h"
#include "platform/process.h"
#include "platform/thread_messages.h"
#include "platform/wake_event.h"
#include "platform/worker_thread.h"

// Posted to the owner thread given to Start after each relaunch, and when a
// check cannot tell whether the application runs; its time is the moment the
// relaunch or the check ended. wParam says which (the named forms below); a
// failure carries the error text, or null when no copy of it could be made.
inline constexpr unsigned WM_MONITOR_NOTIFY = platform::kUserMessageBase + 1;
// The application had ended and starting it again failed; monitoring has ended.
inline constexpr std::uintptr_t kMonitorRestartFailed = 0;
// The application had ended and was started again; the text names the new
// process (platform::ProcessIdentityText), or is null where that is not known.
inline constexpr std::uintptr_t kMonitorRestarted = 1;
// Whether the application still runs could not be checked, so it was not
// started again (a second copy could run beside it); monitoring has ended.
inline constexpr std::uintptr_t kMonitorCheckFailed = 2;
// After kMonitorRestarted: the new process's end cannot be awaited (what that
// needs could not be made), so it is looked at with each check instead;
// monitoring goes on. The text is the system's words for why.
inline constexpr std::uintptr_t kMonitorEndNotAwaited = 3;

struct MonitorTimings {
    // A launch counts only when the process is still running after this long.
    std::chrono::milliseconds survival{5000};
    // The application is started again as soon as it ends. Where its end
    // cannot be awaited, and as a safety net, it is also checked once more
    // than ten whole seconds have passed since the previous check ended: the
    // first whole second past ten.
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
    // Notifications go to the calling thread. False when CutChecksShort cut
    // the survival time short: the application runs, and nothing monitors it.
    bool Start(const std::string& commandLine);
    // The same, with the notifications going to `owner`, so that a caller can
    // wait for the launch on another thread than the one that handles them.
    // With `running`, the process it names is monitored instead of a launch,
    // from the end of its survival time on, if it still runs (a program left
    // running by an earlier copy of the utility); if it has ended, or its id
    // names another process now, the application is launched. Throws when
    // whether it runs cannot be told: a launch could start a second copy.
    bool Start(const std::string& commandLine, platform::ThreadRef owner,
               const std::optional<platform::ProcessIdentity>& running = std::nullopt);
    // Asks the monitoring thread to end and waits up to timeoutMs for it. The
    // application keeps running, and is reaped whenever it ends. Never throws.
    void Stop(std::uint32_t timeoutMs) noexcept;
    // After a Start that succeeded, why the started application's end cannot be
    // awaited, if it cannot (for a relaunched one, kMonitorEndNotAwaited says it).
    const std::optional<platform::Failure>& EndNotAwaitedAtStart() const {
        return m_endNotAwaitedAtStart;
    }
    // After a Start that succeeded, whether it took over the running process.
    bool TookOverAtStart() const { return m_tookOverAtStart; }
    // After a Start, what names the process it launched or took over (also
    // one that runs on after a survival time cut short); empty where the
    // system does not tell.
    const std::optional<platform::ProcessIdentity>& StartedProcess() const {
        return m_startedProcess;
    }
    void SetStopRequest(bool value);

    // For a utility that is about to end: the survival time of a launch under
    // way, Start's or a relaunch's, and of every later one, is cut short, its
    // application left running; a relaunch cut short ends the monitoring, so
    // that Stop need not wait it out. Any thread may call this, also while
    // Start or Stop runs on another. Never throws.
    void CutChecksShort() noexcept;
    // A relaunch whose survival time was cut short: when it started the
    // application again (after its end was detected), and what names the
    // process it left running, where that is known.
    struct RelaunchCutShort {
        std::time_t when;
        std::optional<platform::ProcessIdentity> process;
    };
    // That relaunch, once; empty when none was.
    std::optional<RelaunchCutShort> TakeRelaunchCutShort();

  private:
    // What cuts the survival times short. One for the monitor's life, shared
    // with every thread, so that Stop renewing the rest never races with it.
    struct CheckCutter {
        platform::WakeEvent event;
        std::atomic<bool> cut = false;
        std::mutex mutex;
        std::optional<RelaunchCutShort> relaunchCutShort;  // guarded by mutex
    };

    // Everything the monitoring thread touches. It is shared with the thread, so
    // that a thread that has to be let go at teardown outlives the monitor safely.
    struct Shared {
        MonitorTimings timings;
        std::shared_ptr<const MonitorClock> clock;
        std::mutex m_cs;  // guards m_bStop only
        // A stop request wakes the thread through both: the event where it
        // waits on the application's end as well, the condition otherwise.
        std::condition_variable stopRequested;
        platform::WakeEvent stopEvent;
        std::string m_strCommandLine;
        // m_strCommandLine prepared once by Start, so that every relaunch
        // passes the same arguments whatever has changed since.
        platform::PreparedCommand m_command;
        bool m_bStop = false;
        platform::ThreadRef m_pOwnerThread;
        platform::ProcessHandle m_hProcess;
        // Set when Stop gave up waiting for the thread and let it go: like a
        // thread ended forcibly, it no longer reports.
        std::atomic<bool> abandoned = false;
        std::shared_ptr<CheckCutter> cutter;
    };

    static void SetStopRequest(Shared& shared, bool value);
    static bool IsStopRequested(Shared& shared);
    // False when the survival time was cut short: the application runs.
    static bool LaunchApplication(Shared& shared);
    static void PostIfEndNotAwaited(Shared& shared, std::time_t when);
    // What names the process the monitor holds; empty where it cannot be had.
    static std::optional<platform::ProcessIdentity> HeldProcess(const Shared& shared);
    // The process `running` names into the monitor, when it still runs; false
    // when it has ended or is another. Throws when that cannot be told.
    bool TakeOver(const platform::ProcessIdentity& running);
    static void CheckApplication(Shared& shared);
    static unsigned MonitorThreadProc(void* param);

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<platform::WorkerThread> m_pMonitorThread;
    std::optional<platform::Failure> m_endNotAwaitedAtStart;
    bool m_tookOverAtStart = false;
    std::optional<platform::ProcessIdentity> m_startedProcess;
};
