#include "desktop_notification.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include "qt_ownership.h"
#include "res/desktop_entry_id.h"
#include "res/qt/texts.h"
#include "window_activation.h"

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
// How long a notification waits for the server to say what it can do; a
// server that owns the name but hangs must not keep the notification back.
constexpr int kCapabilitiesTimeoutMs = 1000;
// The action a click on the notification itself invokes, and the button's.
const QString kDefaultAction = QStringLiteral("default");
const QString kShowAction = QStringLiteral("show");

QString OnOneLine(const std::string& text) {
    static const QRegularExpression lineEnds(QStringLiteral("[\\r\\n]+"));
    QStringList lines;
    for (const QString& line : QString::fromStdString(text).split(lineEnds, Qt::SkipEmptyParts)) {
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    }
    return lines.join(QLatin1Char(' '));
}

QDBusMessage NotifyCall(const QString& body, bool withButton) {
    const QString summary = QString::fromUtf8(qt_texts::kNotificationSummary);
    const QString show = QString::fromUtf8(qt_texts::kNotificationShowAction);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    const QVariantMap hints = {
        {QStringLiteral("urgency"), QVariant::fromValue(kCriticalUrgency)},
        {QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntryId)},
    };
    QStringList actions = {kDefaultAction, show};
    if (withButton) actions << kShowAction << show;
    call << summary << uint(0) << QString::fromLatin1(kIconName) << summary << body << actions
         << hints << kServerChoosesTimeout;
    return call;
}

// What the server said it can do; both false when it did not say in time.
struct Capabilities {
    bool markup = false;
    bool actions = false;
};

}  // namespace

// One per window: the ids of the notifications it sent, and the server's
// signals about them.
class DesktopNotifier : public QObject {
    Q_OBJECT

  public:
    explicit DesktopNotifier(QWidget& window) : m_window(window) {
        // Subscribed before the first notification goes out, so that no
        // answer to it can be missed; the signals of other programs'
        // notifications are ignored by id.
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(OnActionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(OnNotificationClosed(uint, uint)));
    }

    void Notify(const QString& body) {
        const QDBusPendingCall asked = m_bus.asyncCall(
            QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities"),
            kCapabilitiesTimeoutMs);
        auto* watcher = MakeChild<QDBusPendingCallWatcher>(this, asked);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, body](QDBusPendingCallWatcher* finished) {
                    finished->deleteLater();
                    const QDBusPendingReply<QStringList> reply = *finished;
                    Capabilities capabilities;
                    if (reply.isError()) {
                        // No server at all: there is no one to notify.
                        if (reply.error().type() == QDBusError::ServiceUnknown) return;
                    } else {
                        capabilities.markup = reply.value().contains(QStringLiteral("body-markup"));
                        capabilities.actions = reply.value().contains(QStringLiteral("actions"));
                    }
                    Send(body, capabilities);
                });
    }

  private slots:
    void OnActionInvoked(uint id, const QString& action) {
        if (!m_ids.contains(id) || (action != kDefaultAction && action != kShowAction)) return;
        // The box that tells the failure in full, when one is open.
        QWidget* const box = ModalBoxToBringBackWith(m_window);
        BringToFrontForUser(m_window);
        if (box != nullptr) BringToFrontForUser(*box);
    }

    void OnNotificationClosed(uint id, uint /*reason*/) { m_ids.remove(id); }

  private:
    void Send(const QString& body, Capabilities capabilities) {
        // A server that reads markup in the body would take the "<" and "&" of
        // the command line's refusals for tags, so it gets them escaped; one
        // that does not (or did not say) would show the escapes.
        const QDBusPendingCall sent = m_bus.asyncCall(
            NotifyCall(capabilities.markup ? body.toHtmlEscaped() : body, capabilities.actions));
        auto* watcher = MakeChild<QDBusPendingCallWatcher>(this, sent);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* finished) {
                    finished->deleteLater();
                    const QDBusPendingReply<uint> reply = *finished;
                    if (!reply.isError()) m_ids.insert(reply.value());
                });
    }

    QWidget& m_window;
    QDBusConnection m_bus = QDBusConnection::sessionBus();
    QSet<uint> m_ids;
};

void NotifyDesktop(QWidget& window, const std::string& text) {
    if (!QDBusConnection::sessionBus().isConnected()) return;
    auto* notifier = window.findChild<DesktopNotifier*>(QString(), Qt::FindDirectChildrenOnly);
    if (notifier == nullptr) notifier = MakeChild<DesktopNotifier>(&window, window);
    notifier->Notify(OnOneLine(text));
}

#include "desktop_notification.moc"
