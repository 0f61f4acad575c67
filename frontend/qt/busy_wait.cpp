#include "busy_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <memory>

namespace {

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

// The wait's loop: Qt's own, ended by an event the call's thread posts.
class QtBusyLoop : public BusyLoop {
  public:
    void RunUntilDone() override {
        const InputDropper dropper;
        m_loop.exec();
    }
    void Done() override {
        // A posted event, which Qt owns and frees on the loop's thread:
        // nothing the call's thread made is touched after the post.
        QCoreApplication::postEvent(&m_loop, std::make_unique<QEvent>(QEvent::Quit).release());
    }

  private:
    QEventLoop m_loop;
};

}  // namespace

std::unique_ptr<BusyLoop> MakeBusyLoop() { return std::make_unique<QtBusyLoop>(); }
