/* A weston module that gives a seatless compositor (the headless backend) a
 * seat with a keyboard, and presses its keys as told: each line written to
 * the FIFO named by WESTON_KEYBOARD_FIFO is "CODE 1" (press) or "CODE 0"
 * (release), with Linux input key codes. The compositor routes them as it
 * routes a real keyboard's: to the window it has given the focus.
 * Load with: weston --modules=/path/to/weston_keyboard.so */

#include <errno.h>
#include <fcntl.h>
#include <libweston/libweston.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server.h>
#include <weston/weston.h>

/* libweston exports these for its backends but does not install their
 * header; the prototypes are those of libweston 10, which pkg-config names. */
void weston_seat_init(struct weston_seat* seat, struct weston_compositor* ec,
                      const char* seat_name);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
void notify_key(struct weston_seat* seat, const struct timespec* time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

struct keyboard {
    struct weston_seat seat;
    char pending[256];
    size_t used;
};

static void press(struct keyboard* keyboard, const char* line) {
    unsigned code;
    int pressed;
    struct timespec now;
    if (sscanf(line, "%u %d", &code, &pressed) != 2) {
        weston_log("weston_keyboard: ignored \"%s\"\n", line);
        return;
    }
    weston_compositor_get_time(&now);
    notify_key(&keyboard->seat, &now, code,
               pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
               STATE_UPDATE_AUTOMATIC);
}

static int on_readable(int fd, uint32_t mask, void* data) {
    struct keyboard* keyboard = data;
    char* end;
    ssize_t count;
    (void)mask;
    count = read(fd, keyboard->pending + keyboard->used,
                 sizeof keyboard->pending - 1 - keyboard->used);
    if (count <= 0) return 0;
    keyboard->used += (size_t)count;
    while ((end = memchr(keyboard->pending, '\n', keyboard->used)) != NULL) {
        size_t rest = keyboard->used - (size_t)(end + 1 - keyboard->pending);
        *end = '\0';
        press(keyboard, keyboard->pending);
        memmove(keyboard->pending, end + 1, rest);
        keyboard->used = rest;
    }
    /* A line longer than the buffer is no key: drop it. */
    if (keyboard->used == sizeof keyboard->pending - 1) keyboard->used = 0;
    return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[]) {
    const char* path = getenv("WESTON_KEYBOARD_FIFO");
    struct keyboard* keyboard;
    int fd;
    (void)argc;
    (void)argv;
    if (!path) {
        weston_log("weston_keyboard: WESTON_KEYBOARD_FIFO is not set\n");
        return -1;
    }
    /* Open for writing too, so that the FIFO never reads as ended when a
     * writer closes it. */
    fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        weston_log("weston_keyboard: cannot open %s: %s\n", path, strerror(errno));
        return -1;
    }
    keyboard = calloc(1, sizeof *keyboard);
    if (!keyboard) {
        close(fd);
        return -1;
    }
    weston_seat_init(&keyboard->seat, compositor, "default");
    if (weston_seat_init_keyboard(&keyboard->seat, NULL) < 0) {
        weston_log("weston_keyboard: no keyboard (keymap?)\n");
        return -1;
    }
    if (!wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), fd,
                              WL_EVENT_READABLE, on_readable, keyboard)) {
        return -1;
    }
    weston_log("weston_keyboard: reading keys from %s\n", path);
    return 0;
}
