// Delivers the messages posted to the user-interface thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/thread_messages.h"

// Drains the queue of the thread that makes it whenever a message is posted:
// the poster calls `wake`, which must make the user-interface thread call
// Drain soon (a posted event or window message), so nothing polls. Messages
// are handled as they come, also inside a nested loop of ours; only a
// HoldScope keeps them back, in order.
class ThreadMessagePump {
  public:
    using Handler = std::function<void(platform::ThreadMessage& message)>;

    // `wake` runs on the posting thread.
    ThreadMessagePump(Handler handler, std::function<void()> wake);
    ThreadMessagePump(const ThreadMessagePump&) = delete;
    ThreadMessagePump& operator=(const ThreadMessagePump&) = delete;
    ~ThreadMessagePump();

    // Handles what the queue holds, one at a time, unless a HoldScope is held.
    void Drain();

    // Keeps messages in the queue while it is held: a command that waits
    // handles them when its wait is over, before it goes on.
    class HoldScope {
      public:
        HoldScope();
        HoldScope(const HoldScope&) = delete;
        HoldScope& operator=(const HoldScope&) = delete;
        ~HoldScope();
    };

    // Drains the pump of this thread at once, if there is one.
    static void DeliverQueuedMessages();
    // Posts to the pump of this thread, if there is one.
    static void PostToCurrent(platform::ThreadMessage message);

  private:
    std::shared_ptr<platform::MessageQueue> m_queue;
    Handler m_handler;
    std::function<void()> m_wake;
};
