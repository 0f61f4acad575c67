// Wakes the user-interface thread from any other, through Qt's event loop.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

// Wake, from any thread, makes the thread that made this run `onWake` soon,
// in Qt's loop or any nested one: a posted event.
class QtWake : public QObject {
  public:
    explicit QtWake(std::function<void()> onWake) : m_onWake(std::move(onWake)) {}

    // Thread-safe.
    void Wake();

  protected:
    bool event(QEvent* event) override;

  private:
    static const QEvent::Type kWakeEvent;
    std::function<void()> m_onWake;
};
