#!/usr/bin/env bash
# Hot key to palette on screen: from a Ctrl+Shift+Space press (XTEST) to the window manager
# mapping the panel's frame, for the running desktop program and for a bare Qt program that grabs
# the same key and shows a frameless window (the peer), on Xvfb with a window manager. The
# measuring client presses and listens on one X connection, so nothing is spawned in between.
# Usage: bench/palette-hotkey.sh [build folder] [runs]   (default: build/release, 20)
# Needs Xvfb, openbox, xdotool, xlogo and the Qt, xcb, xcb-keysyms and xcb-xtest development files.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${2:-20}
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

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
static int waitFor(int type) {
    xcb_generic_event_t* e;
    while ((e = xcb_wait_for_event(c))) { int t = e->response_type & 0x7f; free(e); if (t == type) return 1; }
    return 0;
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
        if (!waitFor(XCB_MAP_NOTIFY)) return 1;
        printf("%.0f\n", now() - t0);
        fflush(stdout);
        chord(esc);
        if (!waitFor(XCB_UNMAP_NOTIFY)) return 1;
        struct timespec pause = {0, 150000000};
        nanosleep(&pause, NULL);
    }
    return 0;
}
C
gcc -O2 "$work/press.c" -o "$work/press" $(pkg-config --cflags --libs xcb xcb-keysyms xcb-xtest)

exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1440x900x24 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display")
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=xcb QUORVANT_MODULE_PATH=$build/lib/quorvant
unset WAYLAND_DISPLAY XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
xlogo -geometry 300x200+20+20 >/dev/null 2>&1 &
pids+=($!)
xdotool search --sync --onlyvisible --class xlogo >/dev/null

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
    while visible "$name"; do sleep 0.01; done
    sleep 0.2
    "$work/press" "$runs" "$close" | sort -n |
        awk '{a[NR]=$1} END {printf "%.1f ms (median of %d; min %.1f, max %.1f)\n", a[int((NR+1)/2)]/1000, NR, a[1]/1000, a[NR]/1000}'
}

"$build/bin/quorvant" >/dev/null 2>&1 &
qpid=$!
pids+=($qpid)
printf 'quorvant palette: '
measure '^Search tools$' hotkey
kill $qpid
wait $qpid 2>/dev/null || true

"$work/peer" >/dev/null 2>&1 &
pids+=($!)
printf 'peer (bare Qt window): '
measure '^Peer palette$' hotkey
