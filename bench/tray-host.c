/* A tray manager for the benches, on the X server of $DISPLAY: owns _NET_SYSTEM_TRAY_S0 with a
 * panel on the screen, takes in every icon that asks to dock, and appends to the file named by
 * its argument one line per icon taken in: the wall-clock time of the request in microseconds.
 * Prints "ready" once it owns the selection. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t panel = xcb_generate_id(c);
    uint32_t values[] = {0xECECEC, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, panel, screen->root, 0, 0, 400, 30, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, panel);
    xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S0"), opcode = atom(c, "_NET_SYSTEM_TRAY_OPCODE");
    xcb_set_selection_owner(c, panel, selection, XCB_CURRENT_TIME);
    /* Tell the clients already waiting for a tray. */
    xcb_client_message_event_t m;
    memset(&m, 0, sizeof m);
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = screen->root;
    m.type = atom(c, "MANAGER");
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = selection;
    m.data.data32[2] = panel;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, (const char*)&m);
    xcb_flush(c);
    printf("ready\n");
    fflush(stdout);
    int x = 4;
    xcb_generic_event_t* e;
    while ((e = xcb_wait_for_event(c))) {
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            xcb_client_message_event_t* cm = (xcb_client_message_event_t*)e;
            if (cm->type == opcode && cm->data.data32[1] == 0) {
                struct timespec t;
                clock_gettime(CLOCK_REALTIME, &t);
                xcb_window_t icon = cm->data.data32[2];
                xcb_reparent_window(c, icon, panel, (int16_t)x, 4);
                xcb_map_window(c, icon);
                xcb_flush(c);
                x = x > 300 ? 4 : x + 26;
                FILE* f = fopen(argv[1], "a");
                if (f) {
                    fprintf(f, "%lld\n", (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000);
                    fclose(f);
                }
            }
        }
        free(e);
    }
    return 0;
}
