/* Counts a window's redraws over a while, through the X server's DAMAGE extension: each event
 * is one batch of drawing into the window since the last was taken away. Nothing is read off
 * the screen, so the count is not disturbed by the counting.
 * Usage: damagecount WINDOW SECONDS   (prints "ready", then the count) */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: damagecount WINDOW SECONDS\n");
        return 2;
    }
    const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const double seconds = atof(argv[2]);
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "damagecount: no X display\n");
        return 1;
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present) {
        fprintf(stderr, "damagecount: no DAMAGE extension\n");
        return 1;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_damage_create_checked(c, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY));
    if (error) {
        fprintf(stderr, "damagecount: cannot watch window 0x%x (error %d)\n", window, error->error_code);
        return 1;
    }
    /* The damage there already is reported at once: take it away before counting. */
    xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    xcb_generic_event_t* event;
    while ((event = xcb_poll_for_event(c))) free(event);
    printf("ready\n");
    fflush(stdout);
    long count = 0;
    const double end = now() + seconds;
    for (double left; (left = end - now()) > 0;) {
        struct pollfd ready = {xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&ready, 1, (int)(left * 1000) + 1);
        while ((event = xcb_poll_for_event(c))) {
            if ((event->response_type & 0x7f) == ext->first_event + XCB_DAMAGE_NOTIFY) {
                ++count;
                xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
                xcb_flush(c);
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) return 1;
    }
    printf("%ld\n", count);
    xcb_disconnect(c);
    return 0;
}
