/*
 * Gives widget tests their own configuration and working directories, answers message boxes
 * through a hook, and runs modal dialogs under a watchdog. Work for a dialog is queued as a timer
 * before its modal loop starts, since the call to DoModal blocks until the dialog ends.
 */
#include "widget_test_support.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/boltmender_dlg.h"

WidgetTestEnvironment::WidgetTestEnvironment() : m_previousDir(std::filesystem::current_path()) {
    std::filesystem::create_directories(ConfigHome());
    std::filesystem::create_directories(WorkDir());
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(ConfigHome().string()));
    std::filesystem::current_path(WorkDir());
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
        // Recorded before the callback runs, so the callback already finds this request last in
        // boxes. The answer is read afterwards, so the callback can still change it.
        boxes.push_back(request);
        if (whileBoxIsOpen) whileBoxIsOpen(request);
        return request.buttons == MessageButtons::YesNo ? answerToQuestions : MessageAnswer::Ok;
    });
}

WidgetTestEnvironment::~WidgetTestEnvironment() {
    // The hook captures this and must not outlive the environment.
    SetMessageBoxHook(nullptr);
    std::filesystem::current_path(m_previousDir);
}

int RunModal(CBoltmenderDlg& dialog, std::function<void()> body) {
    // A check that fails inside the loop ends the dialog, so the test goes on to report it.
    Later([&dialog, body = std::move(body)] {
        body();
        if (QTest::currentTestFailed()) dialog.reject();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] {
        QWARN("the dialog was still open after two minutes");
        // Another window may be open on top of the dialog, so those are closed before the dialog
        // is rejected.
        QApplication::closeAllWindows();
        dialog.reject();
    });
    watchdog.start(120000);
    return dialog.DoModal();
}

// Runs when the event loop next turns, not during the call. It needs an existing application
// object.
void Later(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

// Handles events while it waits. The title must match exactly and the window must be visible;
// otherwise the result is null after timeoutMs.
QWidget* WaitForWindow(const QString& title, int timeoutMs) {
    QWidget* found = nullptr;
    const bool appeared = QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible() && widget->windowTitle() == title) {
                    found = widget;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return appeared ? found : nullptr;
}
