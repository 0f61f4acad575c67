// Prints every rectangle drawn on the screen of the X server that DISPLAY
// names, one a line: the wall-clock time it was seen (seconds since the epoch,
// as bash's EPOCHREALTIME gives it) and X Y WIDTH HEIGHT on the screen. A
// damage object on the root window sees drawing into every window on it,
// so startup_bench.sh finds a program's first paint as the first rectangle
// drawn inside its window. Prints "ready" once it watches.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

}  // namespace

int main() {
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) {
        std::fprintf(stderr, "damage_watch: cannot reach the X server\n");
        return 1;
    }
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection.get(), &xcb_damage_id);
    if (extension == nullptr || !extension->present) {
        std::fprintf(stderr, "damage_watch: the X server has no DAMAGE extension\n");
        return 1;
    }
    // The server speaks DAMAGE to a client only after it has asked the version.
    std::free(xcb_damage_query_version_reply(
        connection.get(), xcb_damage_query_version(connection.get(), 1, 1), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const xcb_damage_damage_t damage = xcb_generate_id(connection.get());
    xcb_damage_create(connection.get(), damage, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(connection.get());
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
            xcb_wait_for_event(connection.get()), &std::free);
        if (!event) return 0;  // the server has gone
        if ((event->response_type & 0x7f) != extension->first_event + XCB_DAMAGE_NOTIFY) continue;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
        std::printf("%lld.%06ld %d %d %d %d\n", static_cast<long long>(now.tv_sec),
                    now.tv_nsec / 1000, notify->area.x, notify->area.y, notify->area.width,
                    notify->area.height);
        std::fflush(stdout);
    }
}
