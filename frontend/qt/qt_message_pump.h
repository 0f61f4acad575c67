// Wakes the thread message pump from Qt's event loop.
#pragma once

#include <QEvent>
#include <QObject>

#include "app/thread_message_pump.h"

// The pump of the thread that makes it, woken by a posted event: the poster
// posts, Qt's loop (or any nested one) delivers.
class QtMessagePump : public QObject {
  public:
    explicit QtMessagePump(ThreadMessagePump::Handler handler);

  protected:
    bool event(QEvent* event) override;

  private:
    static const QEvent::Type kWakeEvent;
    ThreadMessagePump m_pump;
};
