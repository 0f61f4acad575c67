/* A weston module that offers xdg_activation_v1, which weston's own shell
 * does not: every token it is asked for is made at once ("test-token-N"),
 * and an activation with any token gives the surface the keyboard focus of
 * every seat and is written to weston's log with the token, so a test sees
 * which window was told, and with which launch's token.
 * Load with: weston --modules=/path/to/weston_activation.so */

#include <libweston/libweston.h>
#include <stdio.h>
#include <wayland-server.h>
#include <weston/weston.h>

#include "xdg-activation-v1-server-protocol.h"

/* The compositor pointer is the state that ties the callbacks together: wet_module_init hands it
   to the global, bind_activation stores it in each client's activation object, and activate reads
   it back to reach the seats. Token objects carry no data; their setters drop what the client
   tells them, and commit answers from this one counter, shared by all clients. No list of issued
   tokens is kept, so activate has nothing to compare a token with. */
static unsigned tokens_made;

static void token_set_serial(struct wl_client* client, struct wl_resource* token, uint32_t serial,
                             struct wl_resource* seat) {
    (void)client, (void)token, (void)serial, (void)seat;
}

static void token_set_app_id(struct wl_client* client, struct wl_resource* token,
                             const char* app_id) {
    (void)client, (void)token, (void)app_id;
}

static void token_set_surface(struct wl_client* client, struct wl_resource* token,
                              struct wl_resource* surface) {
    (void)client, (void)token, (void)surface;
}

static void token_commit(struct wl_client* client, struct wl_resource* token) {
    char made[32];
    (void)client;
    /* Counting starts at test-token-1. Even a ten-digit number needs only 22 bytes with its
       terminator, so 32 are enough. */
    snprintf(made, sizeof made, "test-token-%u", ++tokens_made);
    xdg_activation_token_v1_send_done(token, made);
}

/* Serves as the destroy request of both interfaces. Neither kind of resource has a destructor hook
   or memory of its own, so nothing else needs freeing. */
static void destroy_resource(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}

/* The order must be that of the protocol's requests. token_commit and destroy_resource have the
   same signature, so swapping them would still compile. */
static const struct xdg_activation_token_v1_interface token_implementation = {
    token_set_serial, token_set_app_id, token_set_surface, token_commit, destroy_resource};

static void get_activation_token(struct wl_client* client, struct wl_resource* activation,
                                 uint32_t id) {
    struct wl_resource* token = wl_resource_create(client, &xdg_activation_token_v1_interface,
                                                   wl_resource_get_version(activation), id);
    if (token == NULL) {
        /* This ends the client's connection with an error, while the compositor goes on running. */
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(token, &token_implementation, NULL, NULL);
}

static void activate(struct wl_client* client, struct wl_resource* activation, const char* token,
                     struct wl_resource* surface_resource) {
    struct weston_compositor* compositor = wl_resource_get_user_data(activation);
    struct weston_surface* surface = wl_resource_get_user_data(surface_resource);
    struct weston_seat* seat;
    /* Starts empty because a surface may have no get_label; the log line then ends after the
       token. */
    char label[128] = "";
    (void)client;
    if (surface->get_label != NULL) surface->get_label(surface, label, sizeof label);
    weston_log("weston_activation: activate with token '%s': %s\n", token, label);
    wl_list_for_each(seat, &compositor->seat_list, link) {
        weston_seat_set_keyboard_focus(seat, surface);
    }
}

static const struct xdg_activation_v1_interface activation_implementation = {
    destroy_resource, get_activation_token, activate};

/* Runs for each bind by a client; data is the compositor given to wl_global_create. */
static void bind_activation(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    struct wl_resource* activation =
        wl_resource_create(client, &xdg_activation_v1_interface, version, id);
    if (activation == NULL) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(activation, &activation_implementation, data, NULL);
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[]) {
    (void)argc, (void)argv;
    /* Only version 1 is offered, so clients cannot bind a higher one. Returning -1 reports to
       weston that the module failed to start. */
    if (wl_global_create(compositor->wl_display, &xdg_activation_v1_interface, 1, compositor,
                         bind_activation) == NULL)
        return -1;
    return 0;
}
