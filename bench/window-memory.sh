#!/usr/bin/env bash
# What the desktop program gives back once its heavier windows close, in one run on an X server of
# its own (Xvfb) with openbox: the idle RSS once the welcome tour, the palette and the toolbox were
# each opened and closed; with every heavy window open at once (annotation editor on a picture, PDF
# editor on a small PDF, calendar, recorder, scanner); and once they were all closed again. Then
# which of poppler, qpdf, FFmpeg (libav*), SANE, OpenCV and tesseract are still mapped into it.
# The peer is the program itself before the heavy windows opened. Goal: after closing them, within
# 15 MB of the figure after the tour, palette and toolbox, with none of those libraries mapped.
# Every wait has a limit. SANE reads a configuration of its own without backends, so the scanner
# window finds nothing (and takes no time looking).
# Usage: bench/window-memory.sh [build folder]   (default: build/release)
#        WINDOWS="annotate pdfedit" bench/window-memory.sh   (only those of the heavy windows)
# Needs Xvfb, openbox, xdotool, xprop, qpdf and vips.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_release
need Xvfb openbox xdotool xprop qpdf vips
. "$top/tests/xsession.sh"
trap cleanup EXIT

start_xvfb 1440x900
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
export QUORVANT_MODULE_PATH=$build/lib/quorvant SANE_CONFIG_DIR=$work/sane
unset WAYLAND_DISPLAY XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quorvant" "$XDG_RUNTIME_DIR" "$SANE_CONFIG_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
: >"$SANE_CONFIG_DIR/dll.conf"
printf '{"onboarded": true}\n' >"$XDG_CONFIG_HOME/Quorvant/defaults.json"
start_wm

# The documents the editors open: one page of text, and a picture.
printf '%%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>> endobj\n4 0 obj <</Length 36>> stream\nBT /F1 24 Tf 72 700 Td (Hello) Tj ET\nendstream endobj\n5 0 obj <</Type/Font/Subtype/Type1/BaseFont/Helvetica>> endobj\ntrailer <</Root 1 0 R>>\n%%%%EOF\n' >"$work/raw.pdf"
qpdf "$work/raw.pdf" "$work/notes.pdf" 2>/dev/null || true
[ -s "$work/notes.pdf" ] || { echo "qpdf didn't write the PDF" >&2; exit 1; }
vips black "$work/shot.png" 1200 800 --bands 3

mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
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
# close <window name>: the window manager's own close (Alt+F4), as a person would.
close() {
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "no window \"$1\"" >&2; return 1; }
    timeout 5 xdotool windowactivate --sync "$id" key alt+F4 || true
    sleep 0.5
}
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
# shown <count>: waits up to 30 s until the program shows at least that many windows.
shown() {
    within 30000 sh -c "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -ge $1 ]"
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
# The program's window modules that are loaded, by name.
window_modules() {
    local names
    names=$(grep -o 'libquorvant-app-[a-z]*\.so' "/proc/$pid/maps" | sed 's/libquorvant-app-//; s/\.so//' |
        sort -u | tr '\n' ' ')
    echo "${names:-none}"
}

"$q" >"$work/out.log" 2>&1 &
pid=$!
track $pid
within 30000 test -S "$XDG_RUNTIME_DIR/quorvant/app.socket" ||
    { echo "the program didn't start within 30 s" >&2; exit 1; }
sleep 2

# The tour, the palette and the toolbox, each opened and closed.
timeout 20 "$q" --onboarding welcome; sleep 1; close "Welcome to Quorvant"
# Closing the tour opens the toolbox.
close Quorvant
timeout 20 "$q" --palette; sleep 1; xdotool key Escape; sleep 0.5
timeout 20 "$q" --toolbox; sleep 1; close Quorvant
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

close_all
sleep 2
closed=$(settled_rss)
closed_libs=$(heavy_mapped)
closed_modules=$(window_modules)

printf '%-52s %7s MB\n' "idle RSS after the tour, palette and toolbox" "$(mb "$after_tour")"
printf '%-52s %7s MB   mapped: %s\n' "with every heavy window open" "$(mb "$all_open")" "$open_libs"
printf '%-52s %7s MB   mapped: %s\n' "after closing them all" "$(mb "$closed")" "$closed_libs"
printf '%-52s %s\n' "window modules still loaded" "$closed_modules"
awk -v c="$closed" -v a="$after_tour" -v libs="$closed_libs" 'BEGIN {
    d = (c - a) / 1024
    printf "after closing - after the tour: %+.1f MB  goal <= 15 MB  %s\n", d, (d <= 15) ? "met" : "missed"
    printf "heavy libraries left mapped: %s  goal: none  %s\n", libs, (libs == "none") ? "met" : "missed"
}'
kill "$pid"; wait "$pid" 2>/dev/null || true
