#include "qt_wake.h"

#include <QCoreApplication>
#include <memory>

const QEvent::Type QtWake::kWakeEvent = QEvent::Type(QEvent::registerEventType());

void QtWake::Wake() {
    // postEvent is safe from any thread; Qt takes ownership of the event.
    QCoreApplication::postEvent(this, std::make_unique<QEvent>(kWakeEvent).release());
}

bool QtWake::event(QEvent* event) {
    if (event->type() != kWakeEvent) return QObject::event(event);
    m_onWake();
    return true;
}
