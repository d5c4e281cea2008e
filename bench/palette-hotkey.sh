#!/usr/bin/env bash
# Hot key to palette on screen: Ctrl+Shift+Space pressed with xdotool until the panel is mapped
# and visible, for the running desktop program and for a bare Qt program that grabs the same key
# and shows a frameless window (the peer), on Xvfb with a window manager. Also prints what the
# measuring itself costs (a press plus one look-up of a window that is already visible).
# Usage: bench/palette-hotkey.sh [build folder] [runs]   (default: build/release, 20)
# Needs Xvfb, openbox, xdotool, xlogo and the Qt and xcb development files.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build/release}
runs=${2:-20}
work=$(mktemp -d)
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

exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1440x900x24 >/dev/null 2>&1 &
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

ns() { date +%s%N; }
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
# Median milliseconds from the press to the window named $1 being visible; $2 closes it.
measure() {
    local name=$1 close=$2 times=() t0 t1
    # Started and holding its key: the first press may need repeating.
    for _ in $(seq 200); do
        xdotool key ctrl+shift+space
        sleep 0.1
        visible "$name" && break
    done
    visible "$name" || { echo "no window named $name" >&2; exit 1; }
    xdotool key $close
    while visible "$name"; do sleep 0.01; done
    for _ in $(seq "$runs"); do
        xdotool mousemove 120 100 click 1
        sleep 0.1
        t0=$(ns)
        xdotool key ctrl+shift+space
        while ! visible "$name"; do :; done
        t1=$(ns)
        times+=($(((t1 - t0) / 1000)))
        xdotool key $close
        while visible "$name"; do sleep 0.01; done
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f ms (median of %d; min %.1f, max %.1f)\n", a[int((NR+1)/2)]/1000, NR, a[1]/1000, a[NR]/1000}'
}

overhead=()
for _ in $(seq "$runs"); do
    t0=$(ns)
    xdotool key shift
    visible xlogo
    t1=$(ns)
    overhead+=($(((t1 - t0) / 1000)))
done
printf 'measuring itself: '
printf '%s\n' "${overhead[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f ms (median)\n", a[int((NR+1)/2)]/1000}'

"$build/bin/quorvant" >/dev/null 2>&1 &
qpid=$!
pids+=($qpid)
printf 'quorvant palette: '
measure '^Search tools$' Escape
kill $qpid
wait $qpid 2>/dev/null || true

"$work/peer" >/dev/null 2>&1 &
pids+=($!)
printf 'peer (bare Qt window): '
measure '^Peer palette$' ctrl+shift+space
