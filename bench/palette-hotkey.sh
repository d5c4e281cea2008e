#!/usr/bin/env bash
# Hot key to palette on screen: from a Ctrl+Shift+Space press (XTEST) to the window manager
# mapping the panel's frame, for the running desktop program and for a bare Qt program that grabs
# the same key and shows a frameless window (the peer), on Xvfb with a window manager. The
# measuring client presses and listens on one X connection, so nothing is spawned in between.
# The window manager is up and showing windows before either program starts, and every wait has
# a limit, so a loaded machine gives slow figures or a message, never a run that hangs.
# Goal: the desktop program within 2x the bare Qt window.
# Usage: bench/palette-hotkey.sh [build folder] [runs]   (default: build/release, 20)
# Needs Xvfb, openbox, xdotool, xprop, xclock and the Qt, xcb, xcb-keysyms and xcb-xtest
# development files.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_release
need Xvfb openbox xdotool xprop xclock gcc g++
. "$top/tests/xsession.sh"
trap cleanup EXIT
runs=${2:-20}

cat >"$work/peer.cpp" <<'CPP'
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>
struct Filter : QAbstractNativeEventFilter {
    QWidget* w; xcb_keycode_t code;
    bool nativeEventFilter(const QByteArray&, void* m, qintptr*) override {
        auto* e = static_cast<xcb_generic_event_t*>(m);
        if ((e->response_type & 0x7f) == XCB_KEY_PRESS &&
            reinterpret_cast<xcb_key_press_event_t*>(e)->detail == code) {
            if (w->isVisible()) w->hide(); else { w->show(); w->activateWindow(); }
        }
        return false;
    }
};
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w.setWindowTitle("Peer palette");
    w.setGeometry(400, 200, 640, 386);
    auto* c = app.nativeInterface<QNativeInterface::QX11Application>()->connection();
    auto* syms = xcb_key_symbols_alloc(c);
    Filter f; f.w = &w; f.code = xcb_key_symbols_get_keycode(syms, 0x20)[0];
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (uint16_t lock : {0, 2, 16, 18})
        xcb_grab_key(c, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | lock, f.code,
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_flush(c);
    app.installNativeEventFilter(&f);
    return app.exec();
}
CPP
g++ -O2 -fPIC "$work/peer.cpp" -o "$work/peer" $(pkg-config --cflags --libs Qt6Widgets xcb xcb-keysyms)

# Presses the key and waits for the next top-level window to be mapped; then presses it again (or
# Escape) and waits for the unmap. Prints each press-to-map time in microseconds.
cat >"$work/press.c" <<'C'
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
static xcb_connection_t* c;
static xcb_window_t root;
static xcb_key_symbols_t* syms;
static xcb_keycode_t code(xcb_keysym_t s) { xcb_keycode_t* k = xcb_key_symbols_get_keycode(syms, s); xcb_keycode_t r = k[0]; free(k); return r; }
static void key(xcb_keysym_t s, int down) { xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code(s), XCB_CURRENT_TIME, root, 0, 0, 0); }
static void chord(int esc) {
    if (esc) { key(0xff1b, 1); key(0xff1b, 0); }
    else { key(0xffe3, 1); key(0xffe1, 1); key(0x20, 1); key(0x20, 0); key(0xffe1, 0); key(0xffe3, 0); }
    xcb_flush(c);
}
static double now(void) { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec * 1e6 + t.tv_nsec / 1e3; }
/* Waits up to 10 s for an event of `type`. */
static int waitFor(int type) {
    double until = now() + 10e6;
    for (;;) {
        xcb_generic_event_t* e;
        while ((e = xcb_poll_for_event(c))) { int t = e->response_type & 0x7f; free(e); if (t == type) return 1; }
        if (xcb_connection_has_error(c)) return 0;
        double left = until - now();
        if (left <= 0) return 0;
        struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, (int)(left / 1000) + 1);
    }
}
int main(int argc, char** argv) {
    int runs = atoi(argv[1]), esc = argc > 2 && strcmp(argv[2], "escape") == 0;
    c = xcb_connect(NULL, NULL);
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    syms = xcb_key_symbols_alloc(c);
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    for (int i = 0; i < runs; ++i) {
        double t0 = now();
        chord(0);
        if (!waitFor(XCB_MAP_NOTIFY)) { fprintf(stderr, "no window within 10 s of the key\n"); return 1; }
        printf("%.0f\n", now() - t0);
        fflush(stdout);
        chord(esc);
        if (!waitFor(XCB_UNMAP_NOTIFY)) { fprintf(stderr, "the window stayed 10 s after the key\n"); return 1; }
        struct timespec pause = {0, 150000000};
        nanosleep(&pause, NULL);
    }
    return 0;
}
C
gcc -O2 "$work/press.c" -o "$work/press" $(pkg-config --cflags --libs xcb xcb-keysyms xcb-xtest)

start_xvfb 1440x900
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quorvant" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Settings of its own in which the welcome tour was done.
printf '{"onboarded": true}\n' >"$XDG_CONFIG_HOME/Quorvant/defaults.json"
export LC_ALL=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=xcb QUORVANT_MODULE_PATH=$build/lib/quorvant
unset WAYLAND_DISPLAY XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS
# The window manager first, showing windows, then a window of another program in front.
start_wm
xlogo -geometry 300x200+20+20 >/dev/null 2>&1 &
track $!
find_window --class xlogo >/dev/null || { echo "the test window didn't show" >&2; exit 1; }

visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
# Median milliseconds from the press to the window named $1 being mapped; $2 closes it.
measure() {
    local name=$1 close=$2
    # Started and holding its key: the first press may need repeating.
    for _ in $(seq 200); do
        xdotool key ctrl+shift+space
        sleep 0.1
        visible "$name" && break
    done
    visible "$name" || { echo "no window named $name" >&2; exit 1; }
    xdotool key ctrl+shift+space
    within 10000 sh -c "! xdotool search --onlyvisible --name '$name' >/dev/null 2>&1" ||
        { echo "the window named $name stayed" >&2; exit 1; }
    sleep 0.2
    timeout $((runs * 30 + 30)) "$work/press" "$runs" "$close" >"$work/times" ||
        { echo "the presses didn't finish" >&2; exit 1; }
    sort -n "$work/times" | awk '{a[NR]=$1} END {printf "%.1f %d %.1f %.1f\n", a[int((NR+1)/2)]/1000, NR, a[1]/1000, a[NR]/1000}'
}
report() { awk '{printf "%.1f ms (median of %d; min %.1f, max %.1f)\n", $1, $2, $3, $4}'; }

"$build/bin/quorvant" >/dev/null 2>&1 &
qpid=$!
track $qpid
q_line=$(measure '^Search tools$' hotkey) || exit 1
kill $qpid
wait $qpid 2>/dev/null || true

"$work/peer" >/dev/null 2>&1 &
track $!
p_line=$(measure '^Peer palette$' hotkey) || exit 1
printf 'quorvant palette: %s\n' "$(report <<<"$q_line")"
printf 'peer (bare Qt window): %s\n' "$(report <<<"$p_line")"
awk -v q="${q_line%% *}" -v p="${p_line%% *}" 'BEGIN {
    printf "quorvant / peer: %.2fx  goal <= 2x  %s\n", q / p, (q <= 2 * p) ? "met" : "missed" }'
