#include "thread_message_pump.h"

ThreadMessagePump::ThreadMessagePump(std::function<void()> wake)
    : m_queue(platform::CurrentThreadQueue()) {
    m_queue->SetWakeup(wake);
    wake();
}

ThreadMessagePump::~ThreadMessagePump() {
    // Waits for a wakeup in progress on another thread, so none reaches a pump that is gone.
    m_queue->SetWakeup(nullptr);
}
