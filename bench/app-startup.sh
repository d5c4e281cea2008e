#!/usr/bin/env bash
# Start-up of the desktop program to an idle event loop, and its idle memory (RSS), against a
# bare Qt Widgets program that shows a tray icon. Both are timed from spawn to the moment their
# event loop is about to run (quorvant: its single-instance socket appears; the peer: it writes
# a marker file at the same point), then left idle for two seconds before RSS is read.
# Usage: bench/app-startup.sh [build folder] [runs]   (default: build/release, 10)
# Without DISPLAY or WAYLAND_DISPLAY both run on Qt's offscreen platform.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build/release}
runs=${2:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
q="$build/bin/quorvant"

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
