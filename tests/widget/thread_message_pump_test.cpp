/*
 * Checks when and where QtMessagePump hands queued thread messages to its handler: on the thread
 * that owns the pump, in posting order, not during a HoldScope, but still during a ModalScope.
 * Each test creates the pump first, posts to the current thread's queue, and then either turns the
 * event loop or asks for delivery directly.
 */
#include "app/modal_scope.h"
#include "frontend/qt/qt_message_pump.h"

#include <QTest>
#include <thread>

class ThreadMessagePumpTest : public QObject {
    Q_OBJECT

  private slots:
    void deliversMessagesFromAnotherThreadInOrder();
    void holdScopesKeepMessagesBackInOrder();
    void modalLoopsLetMessagesThroughAndAnnounceTheirEnd();
};

void ThreadMessagePumpTest::deliversMessagesFromAnotherThreadInOrder() {
    std::vector<std::uintptr_t> received;
    bool onThisThread = true;
    const std::thread::id self = std::this_thread::get_id();
    QtMessagePump pump([&](platform::ThreadMessage& message) {
        received.push_back(message.wParam);
        // Once false it stays false, so a single delivery on another thread fails the test.
        onThisThread = onThisThread && std::this_thread::get_id() == self;
    });
    const platform::ThreadRef target = platform::CurrentThreadQueue();
    std::thread poster([target] {
        for (std::uintptr_t i = 0; i < 500; ++i) platform::PostThreadMessage(target, {1025, i, {}});
    });
    poster.join();
    // The messages are all posted by now. This turns the event loop until the handler has seen
    // them or the macro times out.
    QTRY_COMPARE(received.size(), std::size_t(500));
    // wParam carries the posting number, so a lost, repeated or swapped message shows up as a
    // mismatch.
    for (std::uintptr_t i = 0; i < 500; ++i) QCOMPARE(received[i], i);
    QVERIFY(onThisThread);
}

void ThreadMessagePumpTest::holdScopesKeepMessagesBackInOrder() {
    std::vector<std::string> received;
    QtMessagePump pump([&](platform::ThreadMessage& message) {
        received.push_back(message.text ? *message.text : "");
    });
    const platform::ThreadRef target = platform::CurrentThreadQueue();
    {
        const ThreadMessagePump::HoldScope outer;
        // Joined at once, so "first" is in the queue before this thread posts "second".
        std::thread([target] {
            platform::PostThreadMessage(target, {1025, 0, std::make_unique<std::string>("first")});
        }).join();
        {
            // The end of this nested scope must not release anything while the outer one is alive.
            const ThreadMessagePump::HoldScope inner;
            platform::PostThreadMessage(target, {1025, 0, std::make_unique<std::string>("second")});
        }
        // Turns the event loop long enough for a wrong delivery to show; the explicit request
        // after it must be held back too.
        QTest::qWait(200);
        ThreadMessagePump::DeliverQueuedMessages();
        QVERIFY(received.empty());
    }
    // Once the hold is over, at once when asked, without waiting for the event loop.
    ThreadMessagePump::DeliverQueuedMessages();
    QCOMPARE(received, std::vector<std::string>({"first", "second"}));
}

void ThreadMessagePumpTest::modalLoopsLetMessagesThroughAndAnnounceTheirEnd() {
    std::vector<std::pair<unsigned, bool>> received;
    QtMessagePump pump([&](platform::ThreadMessage& message) {
        // The flag is taken at delivery, so it tells whether a modal scope was still open when the
        // message arrived.
        received.emplace_back(message.message, ModalScope::IsOpen());
    });
    const platform::ThreadRef target = platform::CurrentThreadQueue();
    {
        const ModalScope outer;
        {
            const ModalScope inner;
            std::thread([target] {
                platform::PostThreadMessage(target, {1025, 0, nullptr});
            }).join();
            QTRY_COMPARE(received.size(), std::size_t(1));
        }
        // Only the inner scope has ended. An announcement sent too early would arrive here and be
        // recorded with true.
        QTest::qWait(200);
    }
    QTRY_COMPARE(received.size(), std::size_t(2));
    // Leaves time for a second announcement, which would make three entries instead of two.
    QTest::qWait(200);
    // Only the end of the last one is announced, once nothing is open any more.
    QCOMPARE(received,
             (std::vector<std::pair<unsigned, bool>>{{1025, true}, {WM_MODAL_LOOPS_ENDED, false}}));
}

QTEST_MAIN(ThreadMessagePumpTest)
#include "thread_message_pump_test.moc"
