#!/usr/bin/env bash
# Start-up of the desktop program to an idle event loop, and its idle memory (RSS), against a
# bare Qt Widgets program that shows a tray icon. Both are timed from spawn to the moment their
# event loop is about to run (quorvant: its single-instance socket appears; the peer: it writes
# a marker file at the same point), then left idle for two seconds before RSS is read.
# Then, on an X server of its own (Xvfb with openbox), the idle RSS of the tray program once the
# welcome tour, the palette and the toolbox were each opened and closed (goal: 60 MB or less).
# Usage: bench/app-startup.sh [build folder] [runs]   (default: build/release, 10)
# Without DISPLAY or WAYLAND_DISPLAY both run on Qt's offscreen platform. The program runs over
# settings of its own in which the welcome tour was done.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${2:-10}
cat >"$work/peer.cpp" <<'CPP'
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter(&pm).fillRect(4, 4, 14, 14, Qt::black);
    QMenu menu;
    menu.addAction("Quit", &app, &QApplication::quit);
    QSystemTrayIcon tray{QIcon(pm)};
    tray.setContextMenu(&menu);
    tray.show();
    QFile marker(argv[1]);
    marker.open(QIODevice::WriteOnly);
    marker.close();
    return app.exec();
}
CPP
g++ -O2 -fPIC "$work/peer.cpp" -o "$work/peer" $(pkg-config --cflags --libs Qt6Widgets)
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}; fi
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/Quorvant"
printf '{"onboarded": true}\n' >"$XDG_CONFIG_HOME/Quorvant/defaults.json"

now_us() { echo $(( $(date +%s%N) / 1000 )); }

# measure <name> <ready-file> <command…>: prints "<ms> <rss kB>"
measure() {
    local ready=$1; shift
    rm -f "$ready"
    local start; start=$(now_us)
    "$@" >/dev/null 2>&1 &
    local pid=$!
    local waited=0
    while [ ! -e "$ready" ]; do
        sleep 0.001
        waited=$((waited + 1))
        if [ $waited -gt 20000 ]; then kill "$pid"; echo "timeout"; return 1; fi
    done
    local ready_at; ready_at=$(now_us)
    sleep 2
    local rss; rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "$(( (ready_at - start) / 1000 )) $rss"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

report() {
    local name=$1 file=$2
    printf '%-28s start %6s ms   idle RSS %8s kB   (median of %d)\n' "$name" \
        "$(cut -d' ' -f1 "$file" | median)" "$(cut -d' ' -f2 "$file" | median)" "$runs"
}

for i in $(seq "$runs"); do
    runtime="$work/runtime-$i"; mkdir -m 700 "$runtime"
    XDG_RUNTIME_DIR="$runtime" measure "$runtime/quorvant/app.socket" "$q" >>"$work/quorvant.txt"
    measure "$work/peer-ready" "$work/peer" "$work/peer-ready" >>"$work/peer.txt"
done
report "quorvant (tray program)" "$work/quorvant.txt"
report "bare Qt Widgets + tray" "$work/peer.txt"

# ---- After use, on an X server of its own.
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "after use: skipped (no $tool)"; exit 0; }
done
exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
(
    export DISPLAY=:$(head -1 "$work/display") QT_QPA_PLATFORM=xcb HOME=$work/home
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE
    mkdir -p "$HOME"
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    runtime="$work/runtime-after"; mkdir -m 700 "$runtime"
    export XDG_RUNTIME_DIR=$runtime
    "$q" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 600); do [ -S "$runtime/quorvant/app.socket" ] && break; sleep 0.05; done
    sleep 2
    launch_rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    # close <window name>: the window manager's own close (Alt+F4), as a person would.
    close() {
        local id
        for _ in $(seq 100); do
            id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] && break
            sleep 0.1
        done
        [ -n "$id" ] || { echo "no window \"$1\"" >&2; return 1; }
        xdotool windowactivate --sync "$id" key alt+F4
        sleep 0.5
    }
    "$q" --onboarding welcome; sleep 1; close "Welcome to Quorvant"
    # Closing the tour opens the toolbox.
    close Quorvant
    "$q" --palette; sleep 1; xdotool key Escape; sleep 0.5
    "$q" --toolbox; sleep 1; close Quorvant
    sleep 2
    after_rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    printf '%-28s idle RSS %8s kB after launch, %8s kB after the tour, palette and toolbox\n' \
        "quorvant (tray program)" "$launch_rss" "$after_rss"
    kill "$pid" "$wm"; wait 2>/dev/null || true
)
kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
