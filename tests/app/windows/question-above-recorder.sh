#!/usr/bin/env bash
# The built desktop program on an X server of its own with a window manager: with the recorder open
# (a window kept above others), a PDF editor with a box drawn on its page is closed, and its
# question "Save changes to a copy?" comes above the recorder, where the person sees it. A screen of
# the question goes to the folder given second.
# Usage: question-above-recorder.sh <quorvant binary> <screens folder>
set -euo pipefail
bin=$1
screens=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$screens"
. "$here/../../xsession.sh"
need Xvfb openbox xdotool xprop xwd xwininfo wmctrl python3
start_session 1280x800
start_wm
python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
import rawpdf
text = b"BT /F1 24 Tf 72 700 Td (A letter to be edited) Tj ET"
rawpdf.write(sys.argv[2], [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
    b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream",
])' "$here/../.." "$work/letter.pdf"

start_program "$bin"
within 60000 test -S "$XDG_RUNTIME_DIR/quorvant/app.socket" || fail "the program did not start"
"$bin" --recorder >/dev/null 2>&1
recorder=$(find_window --name '^Recorder$') || fail "the recorder did not open"
"$bin" --pdfedit "$work/letter.pdf" >/dev/null 2>&1
editor=$(find_window --name '^letter\.pdf') || fail "the PDF editor did not open"
pid=$(xprop -id "$editor" _NET_WM_PID | awk '{print $NF}')

# A box drawn on the page, as a person draws one: the rectangle tool, then a drag, high on the
# page, above the recorder, which shows in the middle of the screen.
xdotool windowactivate --sync "$editor" 2>/dev/null || xdotool windowfocus --sync "$editor"
eval "$(xdotool getwindowgeometry --shell "$editor")"
changed() { xdotool getwindowname "$editor" | grep -q '\*'; }
for _ in 1 2 3; do
    xdotool key --window "$editor" r
    xdotool mousemove --sync $((X + 300)) $((Y + 225)) mousedown 1
    xdotool mousemove --sync $((X + 400)) $((Y + 240))
    xdotool mousemove --sync $((X + 500)) $((Y + 255)) mouseup 1
    within 3000 changed && break
done
changed || fail "the box did not mark the editor changed"
# The recorder is still above every other window.
xdotool windowactivate "$recorder" 2>/dev/null || true

# Closed as the window manager's close button closes it: the question shows.
wmctrl -i -c "$editor"
question_window() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        [ "$((id))" != "$((editor))" ] && { echo "$id"; return 0; }
    done
    return 1
}
within 20000 question_window >/dev/null || fail "no question showed"
question=$(question_window)
# Time for it to be drawn.
sleep 2

# Bottom to top, as the window manager stacks them.
position() {
    local n=0 id
    for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d ','); do
        n=$((n + 1))
        [ "$((id))" = "$1" ] && { echo "$n"; return 0; }
    done
}
# The question dumped on its own too and laid over the screen where it shows: a root dump leaves a
# window of another depth undefined.
xwd -silent -root >"$work/screen.xwd"
xwd -silent -id "$question" >"$work/question.xwd"
eval "$(xwininfo -id "$question" | awk '/Absolute upper-left X/ {print "qx=" $NF} /Absolute upper-left Y/ {print "qy=" $NF}')"
python3 "$here/../xwd-to-png.py" "$screens/question-above-recorder.png" \
    "$work/question.xwd" "$qx" "$qy" <"$work/screen.xwd"
at_question=$(position "$((question))")
at_recorder=$(position "$((recorder))")
[ -n "$at_question" ] && [ -n "$at_recorder" ] || fail "the window manager doesn't list both windows"
[ "$at_question" -gt "$at_recorder" ] ||
    fail "the question ($at_question) is under the recorder ($at_recorder)"
echo PASS
