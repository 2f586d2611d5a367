/* A pointer for tests on desktops with no input device of their own: moves and clicks through
 * the wlr-virtual-pointer protocol (a headless sway), or through KDE's fake input (a headless
 * KWin, which grants it to a program whose desktop entry lists org_kde_kwin_fake_input in
 * X-KDE-Wayland-Interfaces), then waits until the compositor has taken every request.
 * Usage: wlpointer COMMAND...   with COMMAND one of
 *   move X Y WIDTH HEIGHT   to X, Y of a WIDTH x HEIGHT layout box (the compositor's whole layout)
 *   down BUTTON | up BUTTON | click BUTTON   evdev codes: 272 left, 273 right, 274 middle
 *   key CODE   press and release an evdev key code (KDE's fake input only: 28 Return)
 *   sleep MS */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct wl_seat *seat;
static struct zwlr_virtual_pointer_manager_v1 *manager;
static struct org_kde_kwin_fake_input *fake;

static void on_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                      uint32_t version) {
    (void)data;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void on_global_remove(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static void pause_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&t, NULL);
}

static int number(const char *text, long *out) {
    char *end;
    *out = strtol(text, &end, 10);
    return *text && !*end && *out >= 0;
}

/* One pointer event, through whichever protocol the compositor offers. */
static struct zwlr_virtual_pointer_v1 *pointer;

static void motion(long x, long y, long width, long height) {
    if (pointer) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)x, (uint32_t)y, (uint32_t)width,
                                                (uint32_t)height);
        zwlr_virtual_pointer_v1_frame(pointer);
    } else {
        org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_int((int)x), wl_fixed_from_int((int)y));
    }
}

static void button(long code, uint32_t state) {
    if (pointer) {
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), (uint32_t)code, state);
        zwlr_virtual_pointer_v1_frame(pointer);
    } else {
        org_kde_kwin_fake_input_button(fake, (uint32_t)code, state);
    }
}

/* Runs the commands from argv[i]; returns 0 or the index of the first bad word. */
static int run(struct wl_display *display, int argc, char **argv) {
    for (int i = 1; i < argc;) {
        long v[4];
        const char *what = argv[i];
        if (strcmp(what, "move") == 0 && i + 4 < argc && number(argv[i + 1], &v[0]) && number(argv[i + 2], &v[1]) &&
            number(argv[i + 3], &v[2]) && number(argv[i + 4], &v[3])) {
            motion(v[0], v[1], v[2], v[3]);
            i += 5;
        } else if ((strcmp(what, "down") == 0 || strcmp(what, "up") == 0 || strcmp(what, "click") == 0) &&
                   i + 1 < argc && number(argv[i + 1], &v[0])) {
            if (strcmp(what, "up") != 0) button(v[0], WL_POINTER_BUTTON_STATE_PRESSED);
            if (strcmp(what, "click") == 0) {
                wl_display_roundtrip(display);
                pause_ms(30);
            }
            if (strcmp(what, "down") != 0) button(v[0], WL_POINTER_BUTTON_STATE_RELEASED);
            i += 2;
        } else if (strcmp(what, "key") == 0 && fake && i + 1 < argc && number(argv[i + 1], &v[0])) {
            org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)v[0], WL_KEYBOARD_KEY_STATE_PRESSED);
            wl_display_roundtrip(display);
            pause_ms(30);
            org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)v[0], WL_KEYBOARD_KEY_STATE_RELEASED);
            i += 2;
        } else if (strcmp(what, "sleep") == 0 && i + 1 < argc && number(argv[i + 1], &v[0])) {
            wl_display_roundtrip(display);
            pause_ms(v[0]);
            i += 2;
        } else {
            return i;
        }
        if (wl_display_roundtrip(display) < 0) return -1;
    }
    return 0;
}

int main(int argc, char **argv) {
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wlpointer: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (manager) {
        pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    } else if (fake) {
        org_kde_kwin_fake_input_authenticate(fake, "wlpointer", "input for the tests");
    } else {
        fprintf(stderr, "wlpointer: the compositor offers no virtual pointer\n");
        wl_display_disconnect(display);
        return 1;
    }
    const int bad = run(display, argc, argv);
    if (bad > 0) fprintf(stderr, "wlpointer: cannot read the command at \"%s\"\n", argv[bad]);
    if (bad < 0) fprintf(stderr, "wlpointer: the connection broke\n");
    if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
    if (manager) zwlr_virtual_pointer_manager_v1_destroy(manager);
    if (fake) org_kde_kwin_fake_input_destroy(fake);
    if (seat) wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return bad == 0 ? 0 : 1;
}
