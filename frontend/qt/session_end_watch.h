// The end of the session as the system and Qt tell it to a program: the
// signals a session sends its programs (SIGTERM, SIGHUP, SIGINT), the session
// manager's word to quit, and the display's connection lost, after which Qt
// itself ends the program.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

class SessionEndWatch : public QObject {
  public:
    // `onEnd` runs on this thread; by the time `hasEnded` is true it has
    // written what the end has to write. Signals are watched where
    // platform::CatchTerminationSignals has caught them.
    SessionEndWatch(std::function<void()> onEnd, std::function<bool()> hasEnded);
    SessionEndWatch(const SessionEndWatch&) = delete;
    SessionEndWatch& operator=(const SessionEndWatch&) = delete;
    ~SessionEndWatch() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnEnd();
    static void CloseWhatIsOpen();
    static void AtExit();

    std::function<void()> m_onEnd;
    std::function<bool()> m_hasEnded;
    std::unique_ptr<QSocketNotifier> m_signals;
};
