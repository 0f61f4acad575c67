#include "app/thread_message_pump.h"

#include <QTest>
#include <thread>

class ThreadMessagePumpTest : public QObject {
    Q_OBJECT

  private slots:
    void deliversMessagesFromAnotherThreadInOrder();
    void nestedModalLoopsHoldMessagesBack();
};

void ThreadMessagePumpTest::deliversMessagesFromAnotherThreadInOrder() {
    std::vector<std::uintptr_t> received;
    bool onThisThread = true;
    const std::thread::id self = std::this_thread::get_id();
    ThreadMessagePump pump([&](platform::ThreadMessage& message) {
        received.push_back(message.wParam);
        onThisThread = onThisThread && std::this_thread::get_id() == self;
    });
    const platform::ThreadRef target = platform::CurrentThreadQueue();
    std::thread poster([target] {
        for (std::uintptr_t i = 0; i < 500; ++i) platform::PostThreadMessage(target, {1025, i, {}});
    });
    poster.join();
    QTRY_COMPARE(received.size(), std::size_t(500));
    for (std::uintptr_t i = 0; i < 500; ++i) QCOMPARE(received[i], i);
    QVERIFY(onThisThread);
}

void ThreadMessagePumpTest::nestedModalLoopsHoldMessagesBack() {
    std::vector<std::string> received;
    ThreadMessagePump pump([&](platform::ThreadMessage& message) {
        received.push_back(message.text ? *message.text : "");
    });
    const platform::ThreadRef target = platform::CurrentThreadQueue();
    {
        const ThreadMessagePump::ModalScope outer;
        std::thread([target] {
            platform::PostThreadMessage(target, {1025, 0, std::make_unique<std::string>("first")});
        }).join();
        {
            const ThreadMessagePump::ModalScope inner;
            platform::PostThreadMessage(target, {1025, 0, std::make_unique<std::string>("second")});
        }
        QTest::qWait(200);
        QVERIFY(received.empty());
    }
    QTRY_COMPARE(received, std::vector<std::string>({"first", "second"}));
}

QTEST_MAIN(ThreadMessagePumpTest)
#include "thread_message_pump_test.moc"
