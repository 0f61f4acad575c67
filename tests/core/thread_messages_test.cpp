#include "platform/thread_messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "test_support.h"

namespace {

using platform::CurrentThreadQueue;
using platform::PostThreadMessage;
using platform::ThreadMessage;
using platform::ThreadRef;
using namespace std::chrono_literals;

TEST(ThreadMessages, KeepTheOrderOfPostingAcrossThreads) {
    const ThreadRef self = CurrentThreadQueue();
    std::atomic<int> wakeups = 0;
    CurrentThreadQueue()->SetWakeup([&wakeups] { ++wakeups; });
    constexpr int kCount = 2000;
    std::thread poster([self] {
        for (int i = 0; i < kCount; ++i) {
            PostThreadMessage(self, {7, static_cast<std::uintptr_t>(i),
                                     std::make_unique<std::string>(std::to_string(i))});
        }
    });
    for (int i = 0; i < kCount; ++i) {
        // Taken while the other thread still posts.
        std::optional<ThreadMessage> message;
        ASSERT_TRUE(test_support::WaitUntil(
            [&message] { return (message = CurrentThreadQueue()->Take()).has_value(); }, 10s));
        EXPECT_EQ(message->message, 7u);
        EXPECT_EQ(message->wParam, static_cast<std::uintptr_t>(i));
        EXPECT_EQ(*message->text, std::to_string(i));
    }
    poster.join();
    CurrentThreadQueue()->SetWakeup(nullptr);
    EXPECT_EQ(wakeups.load(), kCount);
    EXPECT_FALSE(CurrentThreadQueue()->Take());
}

TEST(ThreadMessages, PostingToAThreadThatHasEndedIsANoOp) {
    ThreadRef gone;
    // The join makes sure that the thread has ended before its queue is posted to.
    std::thread([&gone] { gone = CurrentThreadQueue(); }).join();
    // The text is freed with the message; the sanitizer builds would see a leak.
    EXPECT_FALSE(PostThreadMessage(gone, {1, 0, std::make_unique<std::string>("lost")}));
    EXPECT_FALSE(PostThreadMessage(ThreadRef{}, {1, 0, nullptr}));
}

}  // namespace
