#include "thread_message_pump.h"

#include <optional>

#include "modal_scope.h"

namespace {

int s_holdDepth = 0;
ThreadMessagePump* s_current = nullptr;

}  // namespace

ThreadMessagePump::ThreadMessagePump(Handler handler, std::function<void()> wake)
    : m_queue(platform::CurrentThreadQueue()),
      m_handler(std::move(handler)),
      m_wake(std::move(wake)) {
    s_current = this;
    m_queue->SetWakeup(m_wake);
    // Anything posted before the pump existed is delivered too.
    m_wake();
}

ThreadMessagePump::~ThreadMessagePump() {
    // Waits for a wakeup in progress on another thread, so none reaches a pump that is gone.
    m_queue->SetWakeup(nullptr);
    if (s_current == this) s_current = nullptr;
}

void ThreadMessagePump::Drain() {
    // One at a time: a handler may run a nested loop, in which this runs again
    // and takes the next ones, still in order.
    while (s_holdDepth == 0) {
        std::optional<platform::ThreadMessage> message = m_queue->Take();
        if (!message) return;
        m_handler(*message);
    }
}

void ThreadMessagePump::DeliverQueuedMessages() {
    if (s_current) s_current->Drain();
}

void ThreadMessagePump::PostToCurrent(platform::ThreadMessage message) {
    if (s_current) s_current->m_queue->Post(std::move(message));
}

ThreadMessagePump::HoldScope::HoldScope() { ++s_holdDepth; }

ThreadMessagePump::HoldScope::~HoldScope() {
    if (--s_holdDepth == 0 && s_current) s_current->m_wake();
}
