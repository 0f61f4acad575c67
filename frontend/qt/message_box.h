// The application's own message boxes, titled with the application name.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "app/main_window_view.h"

// Shows the box modally and returns the answer. While a hook is set, the hook
// answers instead and no box is shown.
MessageAnswer AppMessageBox(QWidget* parent, const QString& text, MessageIcon icon,
                            MessageButtons buttons);

struct MessageBoxRequest {
    QString title;
    QString text;
    MessageIcon icon;
    MessageButtons buttons;
};
using MessageBoxHook = std::function<MessageAnswer(const MessageBoxRequest& request)>;

// For tests: answers every box instead of the user; an empty hook restores real boxes.
void SetMessageBoxHook(MessageBoxHook hook);
