#include "window_activation.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/process.h"

namespace {

// What _NET_ACTIVE_WINDOW says of who asks: an application, or a pager,
// which relays the user's own request.
constexpr std::uint32_t kFromApplication = 1;
constexpr std::uint32_t kFromUser = 2;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name, std::size_t length) {
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, length, name), nullptr);
    if (atom == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t value = atom->atom;
    std::free(atom);
    return value;
}

xcb_connection_t* X11Connection(const QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || window.windowHandle() == nullptr) return nullptr;
    return x11->connection();
}

xcb_window_t RootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// A window manager that prevents focus stealing refuses an application's own
// request to be activated while the user works in another window, and keeps
// a minimized one minimized; it weighs the request by its source and its time.
bool ActivateOnX11(QWidget& window, std::uint32_t source, xcb_timestamp_t time) {
    xcb_connection_t* connection = X11Connection(window);
    if (connection == nullptr) return false;
    static constexpr char kName[] = "_NET_ACTIVE_WINDOW";
    const xcb_atom_t atom = Atom(connection, kName, sizeof kName - 1);
    if (atom == XCB_ATOM_NONE) return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = atom;
    event.data.data32[0] = source;
    event.data.data32[1] = time;
    xcb_send_event(connection, 0, RootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    return true;
}

// The time of the user's action that started the launch, which a startup
// notification id carries after "_TIME".
std::optional<xcb_timestamp_t> TimeOfStartupId(const std::string& id) {
    const std::size_t at = id.rfind("_TIME");
    if (at == std::string::npos || at + 5 == id.size()) return std::nullopt;
    char* end = nullptr;
    const unsigned long long time = std::strtoull(id.c_str() + at + 5, &end, 10);
    if (*end != '\0' || time == 0 || time > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<xcb_timestamp_t>(time);
}

// The launch's feedback (a busy cursor, a task bar entry) ends once its
// window is up, and the window that came up is ours: "remove", in the
// startup notification messages' 20-byte pieces.
void EndStartupNotification(QWidget& window, const std::string& id) {
    xcb_connection_t* connection = X11Connection(window);
    if (connection == nullptr) return;
    static constexpr char kBegin[] = "_NET_STARTUP_INFO_BEGIN";
    static constexpr char kMore[] = "_NET_STARTUP_INFO";
    const xcb_atom_t begin = Atom(connection, kBegin, sizeof kBegin - 1);
    const xcb_atom_t more = Atom(connection, kMore, sizeof kMore - 1);
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) return;
    std::string text = "remove: ID=";
    for (const char c : id) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    text += '\0';
    for (std::size_t at = 0; at < text.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = static_cast<xcb_window_t>(window.winId());
        event.type = at == 0 ? begin : more;
        text.copy(reinterpret_cast<char*>(event.data.data8), 20, at);
        xcb_send_event(connection, 0, RootOf(connection), XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection);
}

// Qt's Wayland plugin activates with the token in this variable, where the
// compositor offers xdg_activation_v1, and takes it out again; the programs
// we start must not inherit it, nor read the environment while it changes.
void ActivateOnWayland(QWindow& window, const std::string& token) {
    platform::WhileNoProgramStarts([&] {
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
        window.requestActivate();
        qunsetenv("XDG_ACTIVATION_TOKEN");
    });
}

void Restore(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
}

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void ActivateForLaunch(QWidget& window, const std::string& token) {
    if (OnWayland()) {
        if (!token.empty() && window.windowHandle() != nullptr) {
            ActivateOnWayland(*window.windowHandle(), token);
            return;
        }
    } else if (const std::optional<xcb_timestamp_t> time = TimeOfStartupId(token)) {
        if (ActivateOnX11(window, kFromApplication, *time)) return;
    } else if (ActivateOnX11(window, kFromUser, XCB_CURRENT_TIME)) {
        // No time to weigh: a launch without startup notification is a
        // command the user gave just now, relayed as a pager relays a click.
        return;
    }
    window.activateWindow();
}

std::string g_x11StartupId;
std::string g_waylandActivationToken;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

void BringToFrontForUser(QWidget& window) {
    Restore(window);
    if (!ActivateOnX11(window, kFromUser, XCB_CURRENT_TIME)) window.activateWindow();
}

void KeepLaunchToken() {
    g_x11StartupId = Variable("DESKTOP_STARTUP_ID");
    g_waylandActivationToken = Variable("XDG_ACTIVATION_TOKEN");
}

std::string LaunchToken() { return OnWayland() ? g_waylandActivationToken : g_x11StartupId; }

QWidget* ModalBoxToBringBackWith(QWidget& window) {
    QWidget* box = QApplication::activeModalWidget();
    if (box == &window) return nullptr;
    // A window manager may pass the activation of a window with a modal box on
    // to the box, and restore only what is minimized: the box shown over the
    // minimized window goes with it for a moment, so that both return.
    if (box != nullptr && window.isMinimized())
        box->setWindowState(box->windowState() | Qt::WindowMinimized);
    return box;
}

void BringToFrontForLaunch(QWidget& window, const std::string& launchToken) {
    QWidget* const box = ModalBoxToBringBackWith(window);
    Restore(window);
    if (box != nullptr) Restore(*box);
    // A token is good for one activation: the box's, where one is open.
    ActivateForLaunch(box != nullptr ? *box : window, launchToken);
    if (!launchToken.empty() && !OnWayland()) EndStartupNotification(window, launchToken);
}
