#include "thread_message_pump.h"

#include <QCoreApplication>

const QEvent::Type ThreadMessagePump::kWakeEvent = QEvent::Type(QEvent::registerEventType());
int ThreadMessagePump::s_modalDepth = 0;
int ThreadMessagePump::s_holdDepth = 0;
ThreadMessagePump* ThreadMessagePump::s_current = nullptr;

ThreadMessagePump::ThreadMessagePump(Handler handler)
    : m_queue(platform::CurrentThreadQueue()), m_handler(std::move(handler)) {
    s_current = this;
    // Runs on the posting thread; postEvent is safe from any thread.
    m_queue->SetWakeup([this] { ScheduleDrain(); });
    // Anything posted before the pump existed is delivered too.
    ScheduleDrain();
}

ThreadMessagePump::~ThreadMessagePump() {
    // Waits for a wakeup in progress on another thread, so none reaches a pump that is gone.
    m_queue->SetWakeup(nullptr);
    if (s_current == this) s_current = nullptr;
}

void ThreadMessagePump::ScheduleDrain() {
    // Qt takes ownership of the event.
    QCoreApplication::postEvent(this, std::make_unique<QEvent>(kWakeEvent).release());
}

bool ThreadMessagePump::event(QEvent* event) {
    if (event->type() != kWakeEvent) return QObject::event(event);
    Drain();
    return true;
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

ThreadMessagePump::ModalScope::ModalScope() { ++s_modalDepth; }

ThreadMessagePump::ModalScope::~ModalScope() {
    if (--s_modalDepth == 0 && s_current)
        s_current->m_queue->Post({WM_MODAL_LOOPS_ENDED, 0, nullptr});
}

bool ThreadMessagePump::ModalScope::IsOpen() { return s_modalDepth > 0; }

ThreadMessagePump::HoldScope::HoldScope() { ++s_holdDepth; }

ThreadMessagePump::HoldScope::~HoldScope() {
    if (--s_holdDepth == 0 && s_current) s_current->ScheduleDrain();
}
