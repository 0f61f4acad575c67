// Delivers the messages posted to the user-interface thread from Qt's event loop.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <memory>

#include "platform/thread_messages.h"

// Drains the queue of the thread that makes it whenever a message is posted:
// the poster wakes the event loop with a posted event, so nothing polls. While a
// nested modal loop of ours runs (a message box, the file dialog, a menu), the
// messages wait, in order, until the main window's own loop runs again.
class ThreadMessagePump : public QObject {
  public:
    using Handler = std::function<void(platform::ThreadMessage& message)>;

    explicit ThreadMessagePump(Handler handler);
    ~ThreadMessagePump() override;

    // Held around every nested modal loop of ours.
    class ModalScope {
      public:
        ModalScope();
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;
        ~ModalScope();
    };

  protected:
    bool event(QEvent* event) override;

  private:
    void ScheduleDrain();
    void Drain();

    static const QEvent::Type kWakeEvent;
    static int s_modalDepth;
    static ThreadMessagePump* s_current;

    std::shared_ptr<platform::MessageQueue> m_queue;
    Handler m_handler;
};
