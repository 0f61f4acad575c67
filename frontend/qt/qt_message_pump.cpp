#include "qt_message_pump.h"

#include <QCoreApplication>
#include <memory>

const QEvent::Type QtMessagePump::kWakeEvent = QEvent::Type(QEvent::registerEventType());

QtMessagePump::QtMessagePump(ThreadMessagePump::Handler handler)
    : m_pump(std::move(handler), [this] {
          // postEvent is safe from any thread; Qt takes ownership of the event.
          QCoreApplication::postEvent(this, std::make_unique<QEvent>(kWakeEvent).release());
      }) {}

bool QtMessagePump::event(QEvent* event) {
    if (event->type() != kWakeEvent) return QObject::event(event);
    m_pump.Drain();
    return true;
}
