// Messages posted from one thread to another.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The first message number free for the program's own messages (the
// system's own value for it on Windows).
inline constexpr unsigned kUserMessageBase = 0x0400;

struct ThreadMessage {
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    // What the message carries, owned by whoever holds the message; freed with
    // it when the message is never read.
    std::unique_ptr<std::string> text;
    // When what the message reports happened, taken by its sender: a message
    // handled late still tells the right time.
    std::time_t time = 0;
};

// The queue of one thread that wants messages. Posting is thread-safe and keeps
// the order of posting.
class MessageQueue {
  public:
    void Post(ThreadMessage message);
    std::optional<ThreadMessage> Take();

    // Called after each post, on the posting thread, for an event loop that has
    // to be woken up. Cleared with an empty function before what it refers to goes.
    void SetWakeup(std::function<void()> wakeup);

  private:
    std::mutex m_mutex;
    std::deque<ThreadMessage> m_messages;
    std::function<void()> m_wakeup;
};

// Refers to a thread's queue without keeping it alive.
using ThreadRef = std::weak_ptr<MessageQueue>;

// The calling thread's queue, made on first use and gone with the thread.
std::shared_ptr<MessageQueue> CurrentThreadQueue();

// Posts to the thread's queue; a thread whose queue is gone gets nothing, and
// the message is freed. Returns whether the message was queued.
bool PostThreadMessage(const ThreadRef& thread, ThreadMessage message);

}  // namespace platform
