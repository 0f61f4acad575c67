#include "busy_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "app/modal_scope.h"
#include "app/thread_message_pump.h"

namespace {

int s_busyDepth = 0;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::Close:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Swallows the input to every window and widget of ours for as long as it lives.
class InputDropper : public QObject {
  public:
    InputDropper() { QCoreApplication::instance()->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!(watched->isWidgetType() || watched->isWindowType()) || !IsUserInput(event->type())) {
            return false;
        }
        // A close request ignored is one refused: the window stays.
        if (event->type() == QEvent::Close) event->ignore();
        return true;
    }
};

class BusyDepth {
  public:
    BusyDepth() { ++s_busyDepth; }
    BusyDepth(const BusyDepth&) = delete;
    BusyDepth& operator=(const BusyDepth&) = delete;
    ~BusyDepth() { --s_busyDepth; }
};

std::exception_ptr Run(const std::function<void()>& call) noexcept {
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace

void RunWhileBusy(const std::function<void()>& call) {
    std::exception_ptr failure;
    // A nested loop of ours: the box of a failure reported meanwhile waits
    // until the command is done.
    const ModalScope modal;
    {
        const BusyDepth busy;
        const ThreadMessagePump::HoldScope hold;
        const InputDropper dropper;
        // Declared before the thread, so that it outlives whatever the thread posts to it.
        QEventLoop loop;
        std::jthread worker;
        try {
            worker = std::jthread([&] {
                failure = Run(call);
                // A posted event, which Qt owns and frees on the loop's thread:
                // nothing this thread made is touched after the post.
                QCoreApplication::postEvent(&loop,
                                            std::make_unique<QEvent>(QEvent::Quit).release());
            });
        } catch (const std::system_error&) {
            // No thread to be had: the call blocks here, as a plain call would.
            failure = Run(call);
        }
        if (worker.joinable()) loop.exec();
        // The thread is joined here: at once, unless the loop was ended early
        // because the program is ending.
    }
    ThreadMessagePump::DeliverQueuedMessages();
    if (failure) std::rethrow_exception(failure);
}

bool IsBusy() { return s_busyDepth > 0; }
