#include "command_wait.h"

void CommandWait::RunCall(const std::function<void()>& call) noexcept {
    std::exception_ptr failure;
    try {
        call();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_failure = std::move(failure);
        m_callReturned = true;
    }
    m_returned.notify_all();
}

bool CommandWait::WaitForCall(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    return m_returned.wait_for(lock, limit, [this] { return m_callReturned; });
}

void CommandWait::Finish() {
    if (m_restDone) return;
    m_restDone = true;
    std::exception_ptr failure;
    {
        const std::lock_guard lock(m_mutex);
        failure = m_failure;
    }
    m_rest(failure);
}
