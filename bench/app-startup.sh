#!/usr/bin/env bash
# Start-up of the desktop program to an idle event loop, and its idle memory (RSS), against a
# bare Qt Widgets program that shows a tray icon. Both are timed from spawn to the moment their
# event loop is about to run (quorvant: its single-instance socket appears; the peer: it writes
# a marker file at the same point), then left idle for two seconds before RSS is read.
# Then, on an X server of its own (Xvfb with openbox), the idle RSS of the tray program once the
# welcome tour, the palette and the toolbox were each opened and closed, and again once every
# window (eight tool pages, both editors, recorder, scanner, calendar, shelf, automation,
# clipboard, permissions) was opened and closed. Each number is printed beside its goal: start
# within 2x and idle memory within 1.5x the bare program, 60 MB after the tour, palette and
# toolbox, 120 MB after every window.
# Usage: bench/app-startup.sh [build folder] [runs]   (default: build/release, 1)
# Without DISPLAY or WAYLAND_DISPLAY both run on Qt's offscreen platform. The program runs over
# settings of its own in which the welcome tour was done.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${2:-1}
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

mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
# goal <value> <limit>: "met" or "missed".
goal() { awk -v v="$1" -v g="$2" 'BEGIN {print (v <= g) ? "met" : "missed"}'; }

for i in $(seq "$runs"); do
    runtime="$work/runtime-$i"; mkdir -m 700 "$runtime"
    XDG_RUNTIME_DIR="$runtime" measure "$runtime/quorvant/app.socket" "$q" >>"$work/quorvant.txt"
    measure "$work/peer-ready" "$work/peer" "$work/peer-ready" >>"$work/peer.txt"
done
q_ms=$(cut -d' ' -f1 "$work/quorvant.txt" | median)
q_kb=$(cut -d' ' -f2 "$work/quorvant.txt" | median)
p_ms=$(cut -d' ' -f1 "$work/peer.txt" | median)
p_kb=$(cut -d' ' -f2 "$work/peer.txt" | median)
[ "$runs" -gt 1 ] && echo "(medians of $runs runs)"
printf '%-28s start %6s ms   idle RSS %6s MB\n' "bare Qt Widgets + tray" "$p_ms" "$(mb "$p_kb")"
start_goal=$((p_ms * 2))
rss_goal=$(awk -v k="$p_kb" 'BEGIN {printf "%d", k * 1.5}')
printf '%-28s start %6s ms   goal <= 2x bare:   %6s ms  %s\n' "quorvant (tray program)" \
    "$q_ms" "$start_goal" "$(goal "$q_ms" "$start_goal")"
printf '%-28s idle RSS %6s MB  goal <= 1.5x bare: %6s MB  %s\n' "" "$(mb "$q_kb")" \
    "$(mb "$rss_goal")" "$(goal "$q_kb" "$rss_goal")"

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

    # Every window of the program's, each opened and closed again.
    # close_all: the window manager's close for every window of the program that shows.
    close_all() {
        local id
        for _ in 1 2 3; do
            for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
                timeout 5 xdotool windowactivate --sync "$id" key alt+F4 2>/dev/null || true
                sleep 0.3
            done
            xdotool key Escape 2>/dev/null || true
            sleep 0.5
        done
    }
    printf '%%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>> endobj\n4 0 obj <</Length 36>> stream\nBT /F1 24 Tf 72 700 Td (Hello) Tj ET\nendstream endobj\n5 0 obj <</Type/Font/Subtype/Type1/BaseFont/Helvetica>> endobj\ntrailer <</Root 1 0 R>>\n%%%%EOF\n' >"$work/raw.pdf"
    qpdf "$work/raw.pdf" "$work/notes.pdf" 2>/dev/null || true
    vips black "$work/shot.png" 1200 800 --bands 3 2>/dev/null || true
    for tool in json hash regex qr imgresize imgcompress pdfmerge video; do
        "$q" --tool "$tool"; sleep 1.5
    done
    close_all
    for window in "--pdfedit $work/notes.pdf" "--annotate $work/shot.png" --recorder --scan \
        --calendar --shelf --automation --clipboard --permissions; do
        # shellcheck disable=SC2086
        "$q" $window; sleep 2.5; close_all
    done
    sleep 2
    every_rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    printf '%-28s idle RSS %6s MB  after launch\n' "quorvant (tray program)" "$(mb "$launch_rss")"
    printf '%-28s idle RSS %6s MB  after the tour, palette and toolbox  goal <= 60 MB   %s\n' "" \
        "$(mb "$after_rss")" "$(goal "$after_rss" $((60 * 1024)))"
    printf '%-28s idle RSS %6s MB  after every window                  goal <= 120 MB  %s\n' "" \
        "$(mb "$every_rss")" "$(goal "$every_rss" $((120 * 1024)))"
    kill "$pid" "$wm"; wait 2>/dev/null || true
)
kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
