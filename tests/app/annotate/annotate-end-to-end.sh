#!/usr/bin/env bash
# The built desktop program on an X server of its own with a window manager: a capture asked for
# through the window bridge (a link handed over by a later start, as the catalogue's annotate tool
# in its capture mode asks) shows the overlay; a drag across it opens an editor titled
# "Screenshot — annotation editor"; Escape on the overlay opens nothing and leaves no file;
# "--annotate FILE" given twice opens two windows on one file, each titled with the file and
# "annotation editor". Pictures of the capture and of the screen with both windows go to the
# screens folder.
# Usage: annotate-end-to-end.sh <quorvant binary> <screens folder>
set -euo pipefail
bin=$1
screens=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$screens"
. "$here/../../xsession.sh"
need Xvfb openbox xdotool xwd xprop python3 convert
start_session 1280x800

fail() {
    echo "FAIL: $*" >&2
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        echo "$id $(xdotool getwindowname "$id" 2>/dev/null) $(xdotool getwindowgeometry "$id" 2>/dev/null | tr '\n' ' ')" >&2
    done
    cat "$work/out.log" >&2 || true
    exit 1
}
count_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
has_named() { [ "$(count_named "$1")" -eq "$2" ]; }
# The overlay: a visible window of the program, or of the window process it runs the annotation
# editor in, covering the whole screen.
overlay() {
    local id p
    for p in "$app" $(pgrep -P "$app" 2>/dev/null); do
        for id in $(xdotool search --onlyvisible --pid "$p" 2>/dev/null); do
            xdotool getwindowgeometry "$id" 2>/dev/null | grep -q 'Geometry: 1280x800' && return 0
        done
    done
    return 1
}
no_overlay() { ! overlay; }
leftovers() { find "$XDG_RUNTIME_DIR" -name 'quorvant-*.png' 2>/dev/null | wc -l; }
ask_capture() { "$bin" "quorvant://run/annotate.capture" >/dev/null 2>&1 || true; }

start_wm
convert -size 1280x800 gradient:navy-orange "$work/desk.png"
convert -size 300x200 xc:teal "$work/pic.png"
# Something to capture: a gradient on the desktop.
display -window root "$work/desk.png" >/dev/null 2>&1 || true
start_program "$bin"
within 30000 test -S "$XDG_RUNTIME_DIR/quorvant/app.socket" || fail "the program did not start"

no_overlay || fail "a full-screen window of the program before any capture"

# A drag across the overlay opens the selected area titled "Screenshot — annotation editor".
ask_capture
within 20000 overlay || fail "the capture showed no overlay"
xdotool mousemove --sync 200 150 mousedown 1
xdotool mousemove --sync 400 300
xdotool mousemove --sync 700 520 mouseup 1
within 20000 has_named '^Screenshot — annotation editor$' 1 || fail "no window titled Screenshot — annotation editor"
within 5000 no_overlay || fail "the overlay stayed"
[ "$(leftovers)" -eq 0 ] || fail "the captured file stayed behind"
echo "captured area opened"
sleep 0.5
xwd -silent -id "$(xdotool search --onlyvisible --name '^Screenshot — annotation editor$' | head -1)" \
    >"$work/annotate-capture.xwd"
python3 "$here/../xwd-to-png.py" "$screens/annotate-capture.png" <"$work/annotate-capture.xwd"

# Escape on the overlay: nothing opens, nothing is left.
ask_capture
within 20000 overlay || fail "the second capture showed no overlay"
xdotool key Escape
within 5000 no_overlay || fail "Escape did not close the overlay"
sleep 1.5
has_named '^Screenshot — annotation editor$' 1 || fail "Escape opened a window"
[ "$(leftovers)" -eq 0 ] || fail "a cancelled capture left a file"
echo "Escape opened nothing"

# The same file twice: two windows.
"$bin" --annotate "$work/pic.png" >/dev/null 2>&1 || true
within 20000 has_named '^pic\.png — annotation editor$' 1 || fail "--annotate did not open the file"
"$bin" --annotate "$work/pic.png" >/dev/null 2>&1 || true
within 20000 has_named '^pic\.png — annotation editor$' 2 || fail "a second --annotate did not open a second window"
echo "two windows on one file"
# The screen with the editors' title bars, which say what each window is.
sleep 0.5
xwd -silent -root >"$work/annotate-titles.xwd"
python3 "$here/../xwd-to-png.py" "$screens/annotate-titles.png" <"$work/annotate-titles.xwd"
