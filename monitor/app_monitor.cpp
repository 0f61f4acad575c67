#include "app_monitor.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <new>
#include <utility>

#include "platform/thread_priority.h"
#include "res/messages.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace {

// A notification's text on the heap, as its receiver owns it; null when there
// is no memory for it, which the receiver takes for a text it cannot have.
template <class MakeText>
std::unique_ptr<std::string> HeapText(MakeText makeText) noexcept {
    try {
        return std::make_unique<std::string>(makeText());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// An identity as a relaunch's notification carries it; null when there is
// none: the relaunch succeeded all the same.
std::unique_ptr<std::string> ProcessText(const std::optional<platform::ProcessIdentity>& process) {
    if (!process) return nullptr;
    return HeapText([&] { return platform::ProcessIdentityText(*process); });
}

}  // namespace

CAppMonitor::CAppMonitor(MonitorTimings timings, std::shared_ptr<const MonitorClock> clock)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->timings = timings;
    m_shared->clock = clock ? std::move(clock) : std::make_shared<const MonitorClock>();
    m_shared->cutter = std::make_shared<CheckCutter>();
}

CAppMonitor::~CAppMonitor() {
    if (m_pMonitorThread) Stop(5000);
}

bool CAppMonitor::Start(const std::string& commandLine) {
    return Start(commandLine, platform::CurrentThreadQueue());
}

bool CAppMonitor::Start(const std::string& commandLine, platform::ThreadRef owner,
                        const std::optional<platform::ProcessIdentity>& running) {
    if (m_pMonitorThread) {
        // A thread that has asked for its own end after a failed relaunch is
        // about to finish; wait for it rather than call the monitor busy.
        if (!m_pMonitorThread->HasEnded() && !IsStopRequested(*m_shared)) {
            throw LoadResourceString(IDS_ALREADY_MONITORING);
        }
        m_pMonitorThread->WaitForEnd(platform::kWaitForever);
        m_pMonitorThread.reset();
    }
    m_shared->m_strCommandLine = commandLine;
    if (platform::IsBlankCommandLine(m_shared->m_strCommandLine)) {
        throw LoadResourceString(IDS_EMPTY_COMMAND_LINE);
    }
    m_shared->m_pOwnerThread = std::move(owner);
    m_endNotAwaitedAtStart.reset();
    m_tookOverAtStart = false;
    m_startedProcess.reset();
    SetStopRequest(false);
    // A line that cannot be prepared is a failed launch: nothing of the last one stays.
    m_shared->m_hProcess.Close();
    m_shared->m_command = {};
    platform::Result<platform::PreparedCommand, platform::CommandLineRefusal> command =
        platform::PrepareCommand(m_shared->m_strCommandLine);
    if (!command) throw CommandLineErrorText(command.Failure());
    m_shared->m_command = std::move(*command);
    // A relaunch of the one taken over starts the line prepared above.
    m_tookOverAtStart = running && TakeOver(*running);
    if (!m_tookOverAtStart && !LaunchApplication(*m_shared)) {
        // The utility is ending: the application runs on, unwatched.
        m_startedProcess = HeldProcess(*m_shared);
        m_shared->m_hProcess.Close();
        return false;
    }
    m_startedProcess = HeldProcess(*m_shared);
    // Told before the thread owns the handle.
    const std::optional<platform::Failure> endNotAwaited =
        m_shared->m_hProcess.EndCannotBeAwaited(m_shared->stopEvent);
    platform::Result<std::unique_ptr<platform::WorkerThread>> thread =
        platform::WorkerThread::Start([shared = m_shared] { MonitorThreadProc(shared.get()); });
    if (!thread) {
        // Nobody will watch it: it is reaped whenever it ends.
        m_shared->m_hProcess.Close();
        throw UnmonitoredStartText(thread.Failure().code);
    }
    m_pMonitorThread = std::move(*thread);
    m_endNotAwaitedAtStart = endNotAwaited;
    return true;
}

void CAppMonitor::Stop(std::uint32_t timeoutMs) noexcept {
    SetStopRequest(true);
    if (!m_pMonitorThread) return;
    if (!m_pMonitorThread->WaitForEnd(timeoutMs)) {
        // The thread is still in a relaunch. It keeps its own state and ends
        // when the relaunch is over; the monitor goes on with new state.
        m_shared->abandoned = true;
        auto fresh = std::make_shared<Shared>();
        fresh->timings = m_shared->timings;
        fresh->clock = m_shared->clock;
        fresh->cutter = m_shared->cutter;
        m_shared = std::move(fresh);
    }
    m_pMonitorThread.reset();
}

void CAppMonitor::SetStopRequest(bool value) { SetStopRequest(*m_shared, value); }

void CAppMonitor::CutChecksShort() noexcept {
    // Through the cutter alone, which no other thread replaces.
    CheckCutter& cutter = *m_shared->cutter;
    cutter.cut = true;
    cutter.event.Set();
}

std::optional<CAppMonitor::RelaunchCutShort> CAppMonitor::TakeRelaunchCutShort() {
    CheckCutter& cutter = *m_shared->cutter;
    std::lock_guard lock(cutter.mutex);
    return std::exchange(cutter.relaunchCutShort, std::nullopt);
}

void CAppMonitor::SetStopRequest(Shared& shared, bool value) {
    {
        std::lock_guard lock(shared.m_cs);
        shared.m_bStop = value;
    }
    if (value) {
        shared.stopRequested.notify_all();
        shared.stopEvent.Set();
    } else {
        shared.stopEvent.Reset();
    }
}

bool CAppMonitor::IsStopRequested(Shared& shared) {
    std::lock_guard lock(shared.m_cs);
    return shared.m_bStop;
}

bool CAppMonitor::TakeOver(const platform::ProcessIdentity& running) {
    platform::Result<platform::ProcessHandle> opened = platform::OpenRunningProcess(running);
    if (!opened) {
        throw ComposeMessage(MessageId::TakeOverCheckFailed,
                             {SystemErrorText(opened.Failure().code)});
    }
    if (!opened->IsOpen()) return false;
    m_shared->m_hProcess = std::move(*opened);
    return true;
}

std::optional<platform::ProcessIdentity> CAppMonitor::HeldProcess(const Shared& shared) {
    const platform::Result<platform::ProcessIdentity> identity = shared.m_hProcess.Identity();
    if (!identity) return std::nullopt;
    return *identity;
}

bool CAppMonitor::LaunchApplication(Shared& shared) {
    using platform::ProcessHandle;
    shared.m_hProcess.Close();
    platform::Result<ProcessHandle> spawned = platform::SpawnProcess(shared.m_command);
    if (!spawned) {
        // A line whose program the system could not name (on Windows, say, "\"\"").
        if (spawned.Failure().subject.empty()) throw SystemErrorText(spawned.Failure().code);
        throw LaunchErrorText(spawned.Failure());
    }
    const CheckCutter& cutter = *shared.cutter;
    const platform::Result<ProcessHandle::EndOrWake> woke =
        cutter.cut ? ProcessHandle::EndOrWake::Woken
                   : spawned->WaitForEndOrWake(cutter.event, shared.timings.survival);
    platform::Result<ProcessHandle::State> survived = ProcessHandle::State::Running;
    if (!woke) {
        // Where the end and the cutter cannot be awaited together, the check is not cut short.
        survived = spawned->Wait(shared.timings.survival);
    } else if (woke == ProcessHandle::EndOrWake::Woken) {
        // Cut short: an application that has already ended is told as ended.
        survived = spawned->Wait(std::chrono::milliseconds(0));
        if (survived == ProcessHandle::State::Running) {
            shared.m_hProcess = std::move(*spawned);
            return false;
        }
    } else if (woke == ProcessHandle::EndOrWake::Ended) {
        survived = ProcessHandle::State::Ended;
    }
    if (!survived) {
        // It may well be running; closing the handle leaves it be.
        spawned->Close();
        throw ComposeMessage(MessageId::SurvivalCheckFailed,
                             {SystemErrorText(survived.Failure().code)});
    }
    if (*survived == platform::ProcessHandle::State::Ended) {
        spawned->Close();
        throw LoadResourceString(IDS_ENDED_AT_ONCE);
    }
    shared.m_hProcess = std::move(*spawned);
    return true;
}

void CAppMonitor::PostIfEndNotAwaited(Shared& shared, std::time_t when) {
    const std::optional<platform::Failure> failure =
        shared.m_hProcess.EndCannotBeAwaited(shared.stopEvent);
    if (!failure) return;
    // Without its cause, the relaunch itself succeeded all the same.
    platform::PostThreadMessage(
        shared.m_pOwnerThread,
        {WM_MONITOR_NOTIFY, kMonitorEndNotAwaited,
         HeapText([&] { return DescribeSystemError(failure->code); }), when});
}

void CAppMonitor::CheckApplication(Shared& shared) {
    using platform::ProcessHandle;
    const platform::Result<ProcessHandle::State> state =
        shared.m_hProcess.Wait(std::chrono::milliseconds(0));
    if (state == ProcessHandle::State::Running) return;
    std::string failure;
    std::uintptr_t form = kMonitorRestartFailed;
    try {
        // A check that failed says nothing about the application: starting it
        // again could put a second copy beside the first.
        if (!state) {
            form = kMonitorCheckFailed;
            failure = SystemErrorText(state.Failure().code);
        } else {
            const std::time_t relaunched = std::time(nullptr);
            if (!LaunchApplication(shared)) {
                // The utility is ending and says so itself; nothing is posted.
                RelaunchCutShort cutShort{relaunched, HeldProcess(shared)};
                {
                    std::lock_guard lock(shared.cutter->mutex);
                    shared.cutter->relaunchCutShort = std::move(cutShort);
                }
                SetStopRequest(shared, true);
                return;
            }
            if (shared.abandoned) return;
            const std::time_t restarted = std::time(nullptr);
            platform::PostThreadMessage(shared.m_pOwnerThread,
                                        {WM_MONITOR_NOTIFY, kMonitorRestarted,
                                         ProcessText(HeldProcess(shared)), restarted});
            PostIfEndNotAwaited(shared, restarted);
            return;
        }
    } catch (const std::string& text) {
        failure = text;
    } catch (const std::exception& error) {
        // Nothing may escape the thread; a failure of the system is a failed relaunch too.
        failure = SystemText(error.what());
    }
    const std::time_t ended = std::time(nullptr);
    SetStopRequest(shared, true);
    if (shared.abandoned) return;
    platform::PostThreadMessage(
        shared.m_pOwnerThread,
        {WM_MONITOR_NOTIFY, form, HeapText([&] { return std::move(failure); }), ended});
}

unsigned CAppMonitor::MonitorThreadProc(void* param) {
    Shared& shared = *static_cast<Shared*>(param);
    platform::LowerCurrentThreadPriority();
    const MonitorClock& clock = *shared.clock;
    MonitorClock::TimePoint last = clock.Now();
    // Cleared when the application's end cannot be awaited, until the next
    // check, which may bring a process whose end can.
    bool awaitEnd = true;
    std::unique_lock lock(shared.m_cs);
    // Sleeps until the application ends, a check is due or a stop is asked;
    // a stop wakes it at once.
    while (!shared.m_bStop) {
        const MonitorClock::TimePoint due = last + shared.timings.checkInterval;
        bool ended = false;
        if (awaitEnd) {
            lock.unlock();
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                clock.WakeAt(due) - std::chrono::steady_clock::now());
            const platform::Result<platform::ProcessHandle::EndOrWake> woke =
                shared.m_hProcess.WaitForEndOrWake(shared.stopEvent,
                                                   std::max(left, std::chrono::milliseconds(0)));
            lock.lock();
            using EndOrWake = platform::ProcessHandle::EndOrWake;
            if (!woke) {
                awaitEnd = false;
                continue;
            }
            if (woke == EndOrWake::Woken) continue;
            ended = woke == EndOrWake::Ended;
        } else if (shared.stopRequested.wait_until(lock, clock.WakeAt(due),
                                                   [&shared] { return shared.m_bStop; })) {
            break;
        }
        // The check the interval would have made, made now.
        if (!ended && clock.Now() < due) continue;
        lock.unlock();
        CheckApplication(shared);
        last = clock.Now();
        awaitEnd = true;
        lock.lock();
    }
    lock.unlock();
    // Unwatched from now on, the application is still our child: closing the
    // handle has it reaped whenever it ends, rather than left a zombie until
    // the next start.
    shared.m_hProcess.Close();
    return 0;
}
