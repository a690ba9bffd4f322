/* A weston module for the Wayland tests: one seat with a keyboard and a pointer. Weston's headless
 * back end has no input devices, so it offers no seat, and SDL's Wayland driver needs one. Loaded
 * with weston --modules=PATH. */
#include <libweston/libweston.h>

#include <stdlib.h>

/* Exported by libweston for its back ends; not in its public headers. */
void weston_seat_init(struct weston_seat* seat, struct weston_compositor* compositor,
                      const char* name);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
int weston_seat_init_pointer(struct weston_seat* seat);

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[]) {
    (void)argc;
    (void)argv;
    struct weston_seat* seat = calloc(1, sizeof *seat);
    if (!seat) return -1;
    weston_seat_init(seat, compositor, "test-seat");
    if (weston_seat_init_keyboard(seat, NULL) < 0) return -1;
    return weston_seat_init_pointer(seat) < 0 ? -1 : 0;
}
