#include "thread_messages.h"

namespace platform {

void MessageQueue::Post(ThreadMessage message) {
    std::lock_guard lock(m_mutex);
    m_messages.push_back(std::move(message));
    // Under the lock, so that clearing the wakeup also waits for a call in progress.
    if (m_wakeup) m_wakeup();
}

std::optional<ThreadMessage> MessageQueue::Take() {
    std::lock_guard lock(m_mutex);
    if (m_messages.empty()) return std::nullopt;
    ThreadMessage message = std::move(m_messages.front());
    m_messages.pop_front();
    return message;
}

void MessageQueue::SetWakeup(std::function<void()> wakeup) {
    std::lock_guard lock(m_mutex);
    m_wakeup = std::move(wakeup);
}

std::shared_ptr<MessageQueue> CurrentThreadQueue() {
    thread_local const std::shared_ptr<MessageQueue> queue = std::make_shared<MessageQueue>();
    return queue;
}

bool PostThreadMessage(const ThreadRef& thread, ThreadMessage message) {
    // The locked pointer keeps the queue alive through the post, even if its thread ends
    // meanwhile.
    const std::shared_ptr<MessageQueue> queue = thread.lock();
    if (!queue) return false;
    queue->Post(std::move(message));
    return true;
}

}  // namespace platform
