/* Measures how long a window takes to answer: sends it _NET_WM_PING, as a window manager does
 * to find a frozen program, and waits for the answer, which the program's event loop gives.
 * Usage: wmping WINDOW SECONDS [INTERVAL_MS]: pings for that long, one at a time, and prints
 * "pings N longest MS median MS unanswered N" (a ping unanswered after 10 s counts so). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static int by_value(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

/* Waits for the answer to ping Serial: the client message coming back to the root window. */
static int answered(xcb_connection_t *c, xcb_atom_t protocols, uint32_t serial, double deadline) {
    while (now() < deadline) {
        xcb_generic_event_t *e = xcb_poll_for_event(c);
        if (!e) {
            if (xcb_connection_has_error(c)) return 0;
            struct timespec t = {0, 200000};
            nanosleep(&t, NULL);
            continue;
        }
        int ours = 0;
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            xcb_client_message_event_t *m = (xcb_client_message_event_t *)e;
            ours = m->type == protocols && m->data.data32[1] == serial;
        }
        free(e);
        if (ours) return 1;
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s WINDOW SECONDS [INTERVAL_MS]\n", argv[0]);
        return 2;
    }
    const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const double seconds = atof(argv[2]);
    const double interval = argc > 3 ? atof(argv[3]) / 1000.0 : 0.01;
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "wmping: no X display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;   /* what the answer is sent to */
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS"), ping = atom(c, "_NET_WM_PING");
    size_t count = 0, capacity = 1024, unanswered = 0;
    double *waits = malloc(capacity * sizeof *waits);
    const double end = now() + seconds;
    for (uint32_t serial = 1; now() < end; ++serial) {
        xcb_client_message_event_t m;
        memset(&m, 0, sizeof m);
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window;
        m.type = protocols;
        m.data.data32[0] = ping;
        m.data.data32[1] = serial;   /* the timestamp field, ours to choose: it tells the answers apart */
        m.data.data32[2] = window;
        const double sent = now();
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char *)&m);
        xcb_flush(c);
        if (answered(c, protocols, serial, sent + 10.0)) {
            if (count == capacity) waits = realloc(waits, (capacity *= 2) * sizeof *waits);
            waits[count++] = (now() - sent) * 1000.0;
        } else {
            ++unanswered;
        }
        struct timespec t = {0, (long)(interval * 1e9)};
        nanosleep(&t, NULL);
    }
    qsort(waits, count, sizeof *waits, by_value);
    printf("pings %zu longest %.1f median %.1f unanswered %zu\n", count, count ? waits[count - 1] : 0.0,
           count ? waits[count / 2] : 0.0, unanswered);
    free(waits);
    xcb_disconnect(c);
    return 0;
}
