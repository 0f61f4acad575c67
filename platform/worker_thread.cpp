#include "worker_thread.h"

#include <system_error>

namespace platform {

Result<std::unique_ptr<WorkerThread>> WorkerThread::Start(std::function<void()> proc) {
    auto worker = std::make_unique<WorkerThread>(StartKey{});
    try {
        worker->m_thread = std::thread([end = worker->m_end, proc = std::move(proc)]() mutable {
            proc();
            // Whatever proc holds goes before the end is announced.
            proc = nullptr;
            std::lock_guard lock(end->mutex);
            end->hasEnded = true;
            end->ended.notify_all();
        });
    } catch (const std::system_error& error) {
        return Failure{Operation::StartThread, error.code().value()};
    }
    return worker;
}

WorkerThread::~WorkerThread() {
    // hasEnded is set just before the thread returns, so this join is brief.
    if (HasEnded()) {
        m_thread.join();
    } else {
        m_thread.detach();
    }
}

bool WorkerThread::WaitForEnd(std::uint32_t timeoutMs) {
    std::unique_lock lock(m_end->mutex);
    const auto ended = [this] { return m_end->hasEnded; };
    if (timeoutMs == kWaitForever) {
        m_end->ended.wait(lock, ended);
        return true;
    }
    return m_end->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

bool WorkerThread::HasEnded() const {
    std::lock_guard lock(m_end->mutex);
    return m_end->hasEnded;
}

}  // namespace platform
