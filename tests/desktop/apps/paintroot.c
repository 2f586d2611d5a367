/* Fills rectangles on the X root window, straight over whatever shows there, and returns once
 * the server has drawn them: small changes in chosen places for the capture tests.
 * Usage: paintroot X,Y,WIDTH,HEIGHT,RRGGBB...   (on the display DISPLAY names, 24-bit colours) */
#include <stdio.h>
#include <stdlib.h>
#include <xcb/xcb.h>

int main(int argc, char** argv) {
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(NULL, &screen_number);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "paintroot: cannot open the display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, root, 0, NULL);
    for (int i = 1; i < argc; ++i) {
        int x, y, w, h;
        unsigned colour;
        if (sscanf(argv[i], "%d,%d,%d,%d,%x", &x, &y, &w, &h, &colour) != 5) {
            fprintf(stderr, "paintroot: not X,Y,WIDTH,HEIGHT,RRGGBB: %s\n", argv[i]);
            return 2;
        }
        /* The colour as a 24-bit TrueColor pixel; a 16-bit server keeps its top bits. */
        uint32_t pixel = colour;
        if (it.data->root_depth == 16)
            pixel = ((colour >> 8) & 0xF800) | ((colour >> 5) & 0x7E0) | ((colour >> 3) & 0x1F);
        const uint32_t values[] = {pixel};
        xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, values);
        const xcb_rectangle_t rectangle = {(int16_t)x, (int16_t)y, (uint16_t)w, (uint16_t)h};
        xcb_poly_fill_rectangle(connection, root, gc, 1, &rectangle);
    }
    /* A round trip: every request before it has been carried out. */
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), NULL));
    xcb_disconnect(connection);
    return 0;
}
