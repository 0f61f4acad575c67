// Delivers the messages posted to the user-interface thread from Qt's event loop.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <memory>

#include "platform/thread_messages.h"

// Posted to the thread by the pump itself when the last nested modal loop of
// ours has ended, so that what had to wait for the user can come now.
inline constexpr unsigned WM_MODAL_LOOPS_ENDED = platform::WM_USER + 2;

// Drains the queue of the thread that makes it whenever a message is posted:
// the poster wakes the event loop with a posted event, so nothing polls.
// Messages are handled as they come, also inside a nested loop of ours; only a
// HoldScope keeps them back, in order.
class ThreadMessagePump : public QObject {
  public:
    using Handler = std::function<void(platform::ThreadMessage& message)>;

    explicit ThreadMessagePump(Handler handler);
    ~ThreadMessagePump() override;

    // Held around every nested modal loop of ours (a message box, the file
    // dialog, a menu, a command's wait). What needs the user waits while one is
    // open; WM_MODAL_LOOPS_ENDED follows the end of the last.
    class ModalScope {
      public:
        ModalScope();
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;
        ~ModalScope();

        static bool IsOpen();
    };

    // Keeps messages in the queue while it is held: a command that waits
    // handles them when its wait is over, before it goes on.
    class HoldScope {
      public:
        HoldScope();
        HoldScope(const HoldScope&) = delete;
        HoldScope& operator=(const HoldScope&) = delete;
        ~HoldScope();
    };

    // Handles at once what the queue holds, unless a HoldScope is held.
    static void DeliverQueuedMessages();

  protected:
    bool event(QEvent* event) override;

  private:
    void ScheduleDrain();
    void Drain();

    static const QEvent::Type kWakeEvent;
    static int s_modalDepth;
    static int s_holdDepth;
    static ThreadMessagePump* s_current;

    std::shared_ptr<platform::MessageQueue> m_queue;
    Handler m_handler;
};
