/*
 * Asks through the hook if one is set, else through a modal Qt box, and gives the result as a
 * MessageAnswer. Both get the same title and text from one request.
 */
#include "message_box.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QShortcut>

namespace {

// Built on first use, so a hook can be set even during static initialisation.
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

MessageAnswer AppMessageBox(QWidget* parent, const QString& text, MessageIcon icon,
                            MessageButtons buttons) {
    const MessageBoxRequest request{QCoreApplication::applicationName(), text, icon, buttons};
    if (Hook()) return Hook()(request);

    QMessageBox box(
        icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Critical, request.title,
        text,
        buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
        parent);
    // Left to guess, Qt could take text holding tags for markup and hide part of it.
    box.setTextFormat(Qt::PlainText);
    // Ctrl+C copies what the box says, so that an error can be passed on as it stands.
    const QShortcut copy(QKeySequence::Copy, &box,
                         [&box] { QGuiApplication::clipboard()->setText(box.text()); });
    if (buttons == MessageButtons::YesNo) box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        // Ok arrives here, as does any result but Yes or No; for a question that counts as No,
        // never as consent.
        default:
            return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
}
