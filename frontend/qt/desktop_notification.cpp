#include "desktop_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRegularExpression>
#include <QStringList>
#include <QVariantMap>

#include "qt_ownership.h"
#include "res/desktop_entry_id.h"
#include "res/qt/texts.h"

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
// The base name of the installed desktop entry (res/boltmender.desktop), by
// which the desktop groups the notification under the program's menu entry;
// the icon is the theme icon that entry names.
constexpr char kIconName[] = "boltmender";
constexpr uchar kCriticalUrgency = 2;
// Left to the server: it keeps a critical notification until it is dismissed.
constexpr int kServerChoosesTimeout = -1;

QString OnOneLine(const std::string& text) {
    static const QRegularExpression lineEnds(QStringLiteral("[\\r\\n]+"));
    QStringList lines;
    for (const QString& line : QString::fromStdString(text).split(lineEnds, Qt::SkipEmptyParts)) {
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    }
    return lines.join(QLatin1Char(' '));
}

QDBusMessage NotifyCall(const QString& body) {
    const QString summary = QString::fromUtf8(qt_texts::kNotificationSummary);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    const QVariantMap hints = {
        {QStringLiteral("urgency"), QVariant::fromValue(kCriticalUrgency)},
        {QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntryId)},
    };
    call << summary << uint(0) << QString::fromLatin1(kIconName) << summary << body << QStringList()
         << hints << kServerChoosesTimeout;
    return call;
}

}  // namespace

void NotifyDesktop(QObject& owner, const std::string& text) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    const QString body = OnOneLine(text);
    // A server that reads markup in the body would take the "<" and "&" of the
    // command line's refusals for tags, so it gets them escaped; one that does
    // not would show the escapes. Its capabilities tell which it is.
    const QDBusPendingCall capabilities = bus.asyncCall(
        QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities"));
    auto* watcher = MakeChild<QDBusPendingCallWatcher>(&owner, capabilities);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [bus, body](QDBusPendingCallWatcher* finished) mutable {
                         finished->deleteLater();
                         const QDBusPendingReply<QStringList> reply = *finished;
                         // No server answered: there is no one to notify.
                         if (reply.isError()) return;
                         const bool markup = reply.value().contains(QStringLiteral("body-markup"));
                         // The answer is of no use: nothing is done with the notification later.
                         bus.asyncCall(NotifyCall(markup ? body.toHtmlEscaped() : body));
                     });
}
