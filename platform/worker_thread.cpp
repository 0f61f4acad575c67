#include "worker_thread.h"

namespace platform {

WorkerThread::WorkerThread(std::function<void()> proc) : m_end(std::make_shared<EndState>()) {
    m_thread = std::thread([end = m_end, proc = std::move(proc)]() mutable {
        proc();
        // Whatever proc holds goes before the end is announced.
        proc = nullptr;
        std::lock_guard lock(end->mutex);
        end->hasEnded = true;
        end->ended.notify_all();
    });
}

WorkerThread::~WorkerThread() {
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
