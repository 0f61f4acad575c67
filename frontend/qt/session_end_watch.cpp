#include "session_end_watch.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <cstdlib>
#include <utility>

#include "platform/termination_signals.h"

namespace {

// The watch of the window that runs, for the end that comes through exit().
SessionEndWatch* g_running = nullptr;

}  // namespace

SessionEndWatch::SessionEndWatch(std::function<void()> onEnd, std::function<bool()> hasEnded)
    : m_onEnd(std::move(onEnd)), m_hasEnded(std::move(hasEnded)) {
    if (const int descriptor = platform::TerminationSignalDescriptor(); descriptor >= 0) {
        m_signals = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        connect(m_signals.get(), &QSocketNotifier::activated, this, [this] {
            if (platform::TakeTerminationSignals()) OnEnd();
        });
    }
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // The session manager's word to quit reaches the application as Qt's
        // Quit, which would close the window as a click on its close box does.
        application->installEventFilter(this);
        // The logon entry starts the utility; a session manager that started
        // it too would start a second copy.
        if (auto* gui = qobject_cast<QGuiApplication*>(application)) {
            connect(gui, &QGuiApplication::commitDataRequest, this, [](QSessionManager& manager) {
                manager.setRestartHint(QSessionManager::RestartNever);
            });
        }
    }
    // Qt ends the program with exit() when the display's connection breaks.
    static const bool registered = std::atexit(&SessionEndWatch::AtExit) == 0;
    (void)registered;
    g_running = this;
}

SessionEndWatch::~SessionEndWatch() {
    if (g_running == this) g_running = nullptr;
}

bool SessionEndWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance()) return false;
    OnEnd();
    return true;
}

void SessionEndWatch::OnEnd() {
    if (m_hasEnded()) return;
    m_onEnd();
    if (m_hasEnded()) CloseWhatIsOpen();
}

void SessionEndWatch::CloseWhatIsOpen() {
    // A menu, a box or the file dialog still open is closed, which ends its
    // loop: nobody is there to answer it. Bounded, should one refuse to go.
    for (int left = 16; left > 0; --left) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        } else {
            return;
        }
    }
}

void SessionEndWatch::AtExit() {
    SessionEndWatch* watch = std::exchange(g_running, nullptr);
    if (watch == nullptr || watch->m_hasEnded()) return;
    // Written before it returns, also from inside a command's wait.
    watch->m_onEnd();
    // The end of the session is no failure. Only where the end could not be
    // written does the exit go on as Qt asked.
    if (watch->m_hasEnded()) ::_exit(0);
}
