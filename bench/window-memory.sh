#!/usr/bin/env bash
# What the desktop program gives back once its heavier windows close, in one run on an X server of
# its own (Xvfb) with openbox, a session bus of its own (Evolution Data Server starts on it for the
# calendar) and a sound server of its own (a sine wave as the microphone). The peer is the program
# itself before the heavy windows opened. Its idle memory (RSS):
# - before any window, and once the welcome tour, the palette and the toolbox were each opened and
#   closed;
# - with every heavy window open at once (annotation editor on a picture, PDF editor on a small
#   PDF, calendar, recorder, scanner), and once they were all closed again, with which of poppler,
#   qpdf, FFmpeg (libav*), SANE, OpenCV and tesseract are still mapped. Goal: after closing them,
#   within 15 MB of the figure after the tour, palette and toolbox, with none of those mapped;
# - then window by window, twice (a second round shows nothing piling up): the calendar and the
#   recorder opened and closed, a voice memo and a dictation recorded for two seconds each (the
#   recorder's mode buttons clicked, then its Record key, Ctrl+Return) and the window closed while
#   it records, and the recorder's webcam mode, which sets up Qt Multimedia (no camera here). Each
#   against the figure after the tour, palette and toolbox; last, which libraries of theirs stay.
# Every wait has a limit. SANE reads a configuration of its own without backends, so the scanner
# window finds nothing (and takes no time looking).
# The PDF editor, the annotation editor, the calendar and the recorder run in window processes of
# their own, which end when their windows close; their memory is shown apart while they are open.
# Figures (release build, Xvfb, Mesa's software OpenGL): 31.8 MB before any window, 54.4 MB after
# the tour, palette and toolbox, 56.1 MB with every heavy window open (and 202.6 MB in the four
# window processes), 54.8 MB once they closed (+0.4 MB, the goal met), none of the heavy libraries
# mapped, no window process left. Window by window after that, twice: +0.3 MB after each, memos
# written. Before the window processes (every module in the program, unloaded once idle): 86.5 MB
# once they closed (+32.0 MB), poppler and qpdf still mapped, and +19 MB after the recorder's
# voice memo and webcam mode (GStreamer, Qt Multimedia, the sound server's client).
# Usage: bench/window-memory.sh [build folder]   (default: build/release)
#        WINDOWS="annotate pdfedit" bench/window-memory.sh   (only those of the heavy windows)
#        ROUNDS=0 bench/window-memory.sh   (no window-by-window part; 2 by default)
# Needs Xvfb, openbox, xdotool, xprop, xclock, qpdf, vips, dbus-daemon, pulseaudio and pactl.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_release
need Xvfb openbox xdotool xprop xclock qpdf vips dbus-daemon pulseaudio pactl
. "$top/tests/xsession.sh"
trap cleanup EXIT

start_xvfb 1440x900
desktop_home
export QUORVANT_MODULE_PATH=$build/lib/quorvant SANE_CONFIG_DIR=$work/sane
mkdir -p "$SANE_CONFIG_DIR"
: >"$SANE_CONFIG_DIR/dll.conf"
start_wm
start_pulse
dbus-daemon --session --address="unix:path=$work/bus" --nofork >/dev/null 2>&1 &
track $!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
within 10000 test -S "$work/bus" || { echo "the session bus didn't start" >&2; exit 1; }
editor_documents

# settled_rss: the RSS once it changed by less than 256 kB over a second (at most 15 s).
settled_rss() {
    local last now
    last=$(rss)
    for _ in $(seq 15); do
        sleep 1
        now=$(rss)
        [ $(( now > last ? now - last : last - now )) -lt 256 ] && break
        last=$now
    done
    rss
}
# shown <count>: waits up to 30 s until the program shows at least that many windows.
shown() {
    local until=$(($(now) + 30000))
    until [ "$(program_windows | wc -l)" -ge "$1" ]; do
        [ "$(now)" -lt $until ] || return 1
        sleep 0.1
    done
}
# apart_rss: the RSS of the window processes the program started, together (kB).
apart_rss() {
    local total=0 p
    for p in $(window_processes); do
        total=$((total + $(awk '/^VmRSS:/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)))
    done
    echo "$total"
}
# The libraries of the heavy windows that are mapped into the program, by name.
heavy_mapped() {
    local name pattern found=()
    for pair in poppler:libpoppler qpdf:libqpdf FFmpeg:'libav(codec|format|util|filter|device)' \
        SANE:libsane OpenCV:libopencv tesseract:libtesseract; do
        name=${pair%%:*} pattern=${pair#*:}
        grep -Eq "/$pattern[^/]*\$" "/proc/$pid/maps" && found+=("$name")
    done
    echo "${found[*]:-none}"
}
# held <pattern>: the file names of the mapped libraries that match.
held() {
    grep -oE '/[^ ]+\.so[.0-9]*$' "/proc/$pid/maps" | sort -u | grep -E "$1" |
        xargs -r -n1 basename | tr '\n' ' ' || true
}
# row <label> <kB> [after]: a figure, with "mapped: …" after it when given.
row() { printf '%-52s %7s MB%s\n' "$1" "$(mb "$2")" "${3:+   mapped: $3}"; }
# step <label>: the settled figure after a window-by-window step, against the one after the tour.
step() {
    local now; now=$(settled_rss)
    printf '%-52s %7s MB  (%+.1f MB)\n' "$1" "$(mb "$now")" \
        "$(awk -v a="$now" -v b="$after_tour" 'BEGIN {print (a - b) / 1024}')"
}
# pick <x>: opens the recorder and clicks the mode button at x (its row is at y 38).
pick() {
    timeout 20 "$q" --recorder >/dev/null 2>&1 || true
    sleep 2.5
    recorder=$(program_windows | head -1) || true
    [ -n "$recorder" ] || return 0
    timeout 5 xdotool windowactivate --sync "$recorder" 2>/dev/null || true
    xdotool mousemove --window "$recorder" "$1" 38 click 1 2>/dev/null || true
    sleep 1
}
# record <x>: the mode at x, recorded for two seconds, the window closed while it records.
record() {
    pick "$1"
    [ -n "$recorder" ] && timeout 5 xdotool key --window "$recorder" ctrl+Return 2>/dev/null || true
    sleep 2
    close_all
}
# opened_closed <option>: a window opened, left a moment, and closed.
opened_closed() { timeout 20 "$q" "$1" >/dev/null 2>&1 || true; sleep 3; close_all; }

start_program_idle
before=$(settled_rss)
tour_palette_toolbox
after_tour=$(settled_rss)

# Every heavy window open at once.
count=0
for name in ${WINDOWS:-annotate pdfedit calendar recorder scan}; do
    case $name in
        annotate) window="--annotate $work/shot.png" ;;
        pdfedit) window="--pdfedit $work/notes.pdf" ;;
        calendar | recorder | scan) window="--$name" ;;
        *) echo "no heavy window \"$name\"" >&2; exit 2 ;;
    esac
    # shellcheck disable=SC2086
    timeout 20 "$q" $window
    count=$((count + 1))
    shown "$count" || echo "note: fewer windows than opened showed after $window" >&2
    sleep 1
done
sleep 2
all_open=$(settled_rss)
open_libs=$(heavy_mapped)
open_apart=$(apart_rss)
open_processes=$(window_processes | wc -l)

close_all
sleep 2
closed=$(settled_rss)
closed_processes=$(window_processes | wc -l)
closed_libs=$(heavy_mapped)
closed_modules=$(grep -o 'libquorvant-app-[a-z]*\.so' "/proc/$pid/maps" |
    sed 's/libquorvant-app-//; s/\.so//' | sort -u | tr '\n' ' ' || true)

row "idle RSS before any window" "$before"
row "idle RSS after the tour, palette and toolbox" "$after_tour"
row "with every heavy window open" "$all_open" "$open_libs"
row "  and in its $open_processes window processes" "$open_apart"
row "after closing them all" "$closed" "$closed_libs"
printf '%-52s %s\n' "window processes still running" "$closed_processes"
printf '%-52s %s\n' "window modules still loaded" "${closed_modules:-none}"
awk -v c="$closed" -v a="$after_tour" -v libs="$closed_libs" 'BEGIN {
    d = (c - a) / 1024
    printf "after closing - after the tour: %+.1f MB  goal <= 15 MB  %s\n", d, (d <= 15) ? "met" : "missed"
    printf "heavy libraries left mapped: %s  goal: none  %s\n", libs, (libs == "none") ? "met" : "missed"
}'

# Window by window.
rounds=${ROUNDS:-2}
for round in $(seq "$rounds"); do
    opened_closed --calendar
    step "calendar opened and closed ($round)"
    opened_closed --recorder
    step "recorder opened and closed ($round)"
    record 212
    step "voice memo recorded, closed ($round)"
    record 289
    step "dictation recorded, closed ($round)"
    pick 137
    sleep 2
    close_all
    step "webcam mode opened, closed ($round)"
done
if [ "$rounds" -gt 0 ]; then
    echo "still mapped, the windows' modules and what they loaded:"
    echo "  window modules:   $(held 'libquorvant-app-')"
    echo "  layer modules:    $(held 'libquorvant-(recording|speech)')"
    echo "  FFmpeg:           $(held 'lib(av|sw)[a-z]*\.so')"
    echo "  pocketsphinx:     $(held 'lib(pocket|sphinx)')"
    echo "  Evolution:        $(held 'lib(ecal|edataserver|ical)')"
    echo "  Qt Multimedia:    $(held 'libQt6Multimedia|mediaplugin')"
    echo "  GStreamer:        $(held 'libgst[a-z]*-1\.0')"
    echo "memos written: $(find "$HOME" -name '*.m4a' | wc -l)"
fi
kill "$pid"; wait "$pid" 2>/dev/null || true
