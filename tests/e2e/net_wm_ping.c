// Sends a window manager's _NET_WM_PING to a window and waits for the answer,
// which the window's program sends back to the root window.
// Usage: net_wm_ping WINDOW [TIMEOUT_MS]
// Exit status: 0 answered in time (prints the milliseconds it took), 1 no
// answer within the time-out, 2 bad use or no X connection.
#define _POSIX_C_SOURCE 200809L

#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

static double NowMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

static xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

static int ReadNumber(const char* text, unsigned long* value) {
    char* end = NULL;
    *value = strtoul(text, &end, 0);
    return end != text && *end == '\0';
}

int main(int argc, char** argv) {
    unsigned long window = 0;
    unsigned long timeoutMs = 1000;
    if (argc < 2 || argc > 3 || !ReadNumber(argv[1], &window) ||
        (argc == 3 && !ReadNumber(argv[2], &timeoutMs))) {
        fprintf(stderr, "Usage: %s WINDOW [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(NULL, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "net_wm_ping: no connection to the X server\n");
        xcb_disconnect(connection);
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    // The answer goes to the root window, for the window manager (which holds
    // the substructure redirect) and for the clients that listen to the root's
    // structure (what Qt sends to) or its substructure (what others send to).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));
    const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(connection, "_NET_WM_PING");
    if (error || protocols == XCB_ATOM_NONE || ping == XCB_ATOM_NONE) {
        fprintf(stderr, "net_wm_ping: cannot listen on the root window\n");
        free(error);
        xcb_disconnect(connection);
        return 2;
    }

    // What the answer must echo; a fresh value tells it from answers to others.
    const uint32_t stamp = (uint32_t)NowMs() | 1u;
    xcb_client_message_event_t message;
    memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = (xcb_window_t)window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = (uint32_t)window;
    error = xcb_request_check(
        connection, xcb_send_event_checked(connection, 0, (xcb_window_t)window,
                                           XCB_EVENT_MASK_NO_EVENT, (const char*)&message));
    if (error) {
        fprintf(stderr, "net_wm_ping: window %lu cannot be sent to (X error %d)\n", window,
                error->error_code);
        free(error);
        xcb_disconnect(connection);
        return 2;
    }

    const double sent = NowMs();
    const double deadline = sent + (double)timeoutMs;
    int answered = 0;
    while (!answered && !xcb_connection_has_error(connection)) {
        xcb_generic_event_t* event;
        while (!answered && (event = xcb_poll_for_event(connection)) != NULL) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const xcb_client_message_event_t* reply = (const xcb_client_message_event_t*)event;
                answered = reply->window == root && reply->type == protocols &&
                           reply->data.data32[0] == ping && reply->data.data32[1] == stamp &&
                           reply->data.data32[2] == (uint32_t)window;
            }
            free(event);
        }
        const double left = deadline - NowMs();
        if (answered || left <= 0) break;
        struct pollfd readable = {xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&readable, 1, (int)left + 1);
    }
    const double took = NowMs() - sent;
    xcb_disconnect(connection);
    if (!answered) {
        printf("no answer within %lu ms\n", timeoutMs);
        return 1;
    }
    printf("%.0f\n", took);
    return 0;
}
