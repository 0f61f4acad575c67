// The messages posted to the user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/thread_messages.h"

// The queue of the thread that makes it, woken whenever a message is posted:
// the poster calls `wake`, which must make the user-interface thread take the
// messages soon (a posted event or window message), so nothing polls.
class ThreadMessagePump {
  public:
    // `wake` runs on the posting thread; it is called once at once, for what
    // was posted before the pump existed.
    explicit ThreadMessagePump(std::function<void()> wake);
    ThreadMessagePump(const ThreadMessagePump&) = delete;
    ThreadMessagePump& operator=(const ThreadMessagePump&) = delete;
    ~ThreadMessagePump();

    // The oldest message, if any.
    std::optional<platform::ThreadMessage> Take() { return m_queue->Take(); }
    void Post(platform::ThreadMessage message) { m_queue->Post(std::move(message)); }

  private:
    std::shared_ptr<platform::MessageQueue> m_queue;
};
