#!/usr/bin/env bash
# Start-up of the desktop program to its tray icon, and its idle memory (RSS), against a bare Qt
# Widgets program that shows a tray icon. Both run on an X server of their own (Xvfb) with a
# stand-in tray manager (bench/tray-host.c) and are timed the same way: from spawn to the moment
# the tray manager gets their icon's request to dock; then they are left idle for two seconds
# before RSS is read.
# Then, on the same X server with openbox, the idle RSS of the tray program once the welcome
# tour, the palette and the toolbox were each opened and closed, and again once every window
# (eight tool pages, both editors, recorder, scanner, calendar, shelf, automation, clipboard,
# permissions) was opened and closed. Each number is printed beside its goal: start within 1.5x
# and idle memory within 1.5x the bare program, 60 MB after the tour, palette and toolbox,
# 120 MB after every window. Every wait has a limit.
# Usage: bench/app-startup.sh [build folder] [runs]   (default: build/release, 1)
# Needs Xvfb, openbox, xdotool, xprop, xclock and the Qt and xcb development files. The program
# runs over settings of its own in which the welcome tour was done.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_release
need Xvfb openbox xdotool xprop xclock gcc g++ qpdf vips
. "$top/tests/xsession.sh"
trap cleanup EXIT
runs=${2:-1}
cat >"$work/peer.cpp" <<'CPP'
#include <QApplication>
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
    return app.exec();
}
CPP
g++ -O2 -fPIC "$work/peer.cpp" -o "$work/peer" $(pkg-config --cflags --libs Qt6Widgets)
gcc -O2 "$top/bench/tray-host.c" -o "$work/tray-host" $(pkg-config --cflags --libs xcb)
start_xvfb 1280x800
desktop_home
unset DBUS_SESSION_BUS_ADDRESS
: >"$work/docked"
"$work/tray-host" "$work/docked" >"$work/tray.log" 2>&1 &
track $!
within 10000 grep -q ready "$work/tray.log" || { echo "the stand-in tray didn't start" >&2; exit 1; }

now_us() { echo $(( $(date +%s%N) / 1000 )); }
docked() { wc -l <"$work/docked"; }

# measure <command…>: prints "<ms to the icon's dock request> <rss kB after 2 s idle>"
measure() {
    local before; before=$(docked)
    local start; start=$(now_us)
    "$@" >/dev/null 2>&1 &
    local pid=$!
    if ! within 20000 sh -c "[ \$(wc -l <'$work/docked') -gt $before ]"; then
        kill "$pid" 2>/dev/null || true
        echo "no tray icon within 20 s: $*" >&2
        return 1
    fi
    local ready_at; ready_at=$(tail -1 "$work/docked")
    sleep 2
    local rss; rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "$(( (ready_at - start) / 1000 )) $rss"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

for i in $(seq "$runs"); do
    runtime="$work/runtime-$i"; mkdir -m 700 "$runtime"
    XDG_RUNTIME_DIR="$runtime" measure "$q" >>"$work/quorvant.txt"
    measure "$work/peer" >>"$work/peer.txt"
done
q_ms=$(cut -d' ' -f1 "$work/quorvant.txt" | median)
q_kb=$(cut -d' ' -f2 "$work/quorvant.txt" | median)
p_ms=$(cut -d' ' -f1 "$work/peer.txt" | median)
p_kb=$(cut -d' ' -f2 "$work/peer.txt" | median)
[ "$runs" -gt 1 ] && echo "(medians of $runs runs)"
printf '%-28s start %6s ms   idle RSS %6s MB\n' "bare Qt Widgets + tray" "$p_ms" "$(mb "$p_kb")"
start_goal=$(awk -v m="$p_ms" 'BEGIN {printf "%d", m * 1.5}')
rss_goal=$(awk -v k="$p_kb" 'BEGIN {printf "%d", k * 1.5}')
printf '%-28s start %6s ms   goal <= 1.5x bare: %6s ms  %s\n' "quorvant (tray program)" \
    "$q_ms" "$start_goal" "$(goal "$q_ms" "$start_goal")"
printf '%-28s idle RSS %6s MB  goal <= 1.5x bare: %6s MB  %s\n' "" "$(mb "$q_kb")" \
    "$(mb "$rss_goal")" "$(goal "$q_kb" "$rss_goal")"

# ---- After use, on the same X server with a window manager.
start_wm
(
    runtime="$work/runtime-after"; mkdir -m 700 "$runtime"
    export XDG_RUNTIME_DIR=$runtime
    start_program_idle
    launch_rss=$(rss)
    tour_palette_toolbox
    sleep 2
    after_rss=$(rss)

    # Every window of the program's, each opened and closed again.
    editor_documents
    for tool in json hash regex qr imgresize imgcompress pdfmerge video; do
        timeout 20 "$q" --tool "$tool"; sleep 1.5
    done
    close_all
    for window in "--pdfedit $work/notes.pdf" "--annotate $work/shot.png" --recorder --scan \
        --calendar --shelf --automation --clipboard --permissions; do
        # shellcheck disable=SC2086
        timeout 20 "$q" $window; sleep 2.5; close_all
    done
    sleep 2
    every_rss=$(rss)
    printf '%-28s idle RSS %6s MB  after launch\n' "quorvant (tray program)" "$(mb "$launch_rss")"
    printf '%-28s idle RSS %6s MB  after the tour, palette and toolbox  goal <= 60 MB   %s\n' "" \
        "$(mb "$after_rss")" "$(goal "$after_rss" $((60 * 1024)))"
    printf '%-28s idle RSS %6s MB  after every window                  goal <= 120 MB  %s\n' "" \
        "$(mb "$every_rss")" "$(goal "$every_rss" $((120 * 1024)))"
    kill "$pid"; wait "$pid" 2>/dev/null || true
)
