/*
 * Checks that messages posted to a thread's queue are handled in order on that thread by Qt's
 * event loop, also while modal scopes are open. A post makes the pump wake QtWake, whose callback
 * takes messages from the pump and hands them to the test's handler.
 */
#include <QTest>
#include <thread>

#include "app/nested_loops.h"
#include "app/thread_message_pump.h"
#include "frontend/qt/qt_wake.h"

namespace {

// A pump woken through Qt's loop, which hands each message to `handler`.
class QtPump {
  public:
    explicit QtPump(std::function<void(platform::ThreadMessage&)> handler)
        : m_handler(std::move(handler)),
          m_wake([this] {
              // Drains the queue, so one wake is enough for however many messages are waiting.
              while (std::optional<platform::ThreadMessage> message = m_pump.Take()) {
                  m_handler(*message);
              }
          }),
          m_pump([this] { m_wake.Wake(); }) {}

    void Post(platform::ThreadMessage message) { m_pump.Post(std::move(message)); }

  private:
    std::function<void(platform::ThreadMessage&)> m_handler;
    // Declared before the pump, and so destroyed after it, because the pump's callback uses it.
    QtWake m_wake;
    ThreadMessagePump m_pump;
};

}  // namespace

class ThreadMessagePumpTest : public QObject {
    Q_OBJECT

  private slots:
    void deliversMessagesFromAnotherThreadInOrder();
    void modalLoopsLetMessagesThroughAndAnnounceTheirEnd();
};

void ThreadMessagePumpTest::deliversMessagesFromAnotherThreadInOrder() {
    std::vector<std::uintptr_t> received;
    bool onThisThread = true;
    const std::thread::id self = std::this_thread::get_id();
    QtPump pump([&](platform::ThreadMessage& message) {
        received.push_back(message.wParam);
        onThisThread = onThisThread && std::this_thread::get_id() == self;
    });
    // Taken on the receiving thread; inside the poster it would name the poster's own queue.
    const platform::ThreadRef target = platform::CurrentThreadQueue();
    std::thread poster([target] {
        for (std::uintptr_t i = 0; i < 500; ++i) platform::PostThreadMessage(target, {1025, i, {}});
    });
    poster.join();
    QTRY_COMPARE(received.size(), std::size_t(500));
    for (std::uintptr_t i = 0; i < 500; ++i) QCOMPARE(received[i], i);
    QVERIFY(onThisThread);
}

void ThreadMessagePumpTest::modalLoopsLetMessagesThroughAndAnnounceTheirEnd() {
    std::vector<std::pair<unsigned, bool>> received;
    // The handler needs the loops and the loops' callback needs the pump, so this pointer is
    // filled in once both exist, before any event loop runs.
    NestedLoops* nested = nullptr;
    QtPump pump([&](platform::ThreadMessage& message) {
        received.emplace_back(message.message, nested->IsModalOpen());
    });
    NestedLoops loops([&pump] { pump.Post({WM_MODAL_LOOPS_ENDED, 0, nullptr}); });
    nested = &loops;
    const platform::ThreadRef target = platform::CurrentThreadQueue();
    {
        const NestedLoops::Scope outer(loops, NestedLoops::Kind::Modal);
        {
            const NestedLoops::Scope inner(loops, NestedLoops::Kind::Modal);
            std::thread([target] {
                platform::PostThreadMessage(target, {1025, 0, nullptr});
            }).join();
            QTRY_COMPARE(received.size(), std::size_t(1));
        }
        // Gives a wrong announcement at the inner scope's end time to arrive; it would be recorded
        // with true and fail the final comparison.
        QTest::qWait(200);
    }
    QTRY_COMPARE(received.size(), std::size_t(2));
    // A second announcement would show up during this wait as a third element.
    QTest::qWait(200);
    // Only the end of the last one is announced, once nothing is open any more.
    QCOMPARE(received,
             (std::vector<std::pair<unsigned, bool>>{{1025, true}, {WM_MODAL_LOOPS_ENDED, false}}));
}

QTEST_MAIN(ThreadMessagePumpTest)
#include "thread_message_pump_test.moc"
