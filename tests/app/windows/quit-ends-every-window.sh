#!/usr/bin/env bash
# The built desktop program on an X server of its own, with a window manager and a tray: however
# it ends, every window process ends with it but one still asking about unsaved work, which ends
# once the question is answered. With the calendar, the recorder and a PDF editor holding a box
# drawn on its page open, and the calendar's process stopped (SIGSTOP), Quit from the tray, and
# Quit again while the first waits on the calendar: the program ends at once, the calendar and the
# recorder end too, and the PDF editor asks "Save changes to a copy?" until Discard lets it go.
# Then the program again with the calendar (stopped) and the recorder, ended by two stop signals a
# second apart: both end with it. A screen of the question over its editor, both titled with what
# they are, goes to the folder given second.
# Usage: quit-ends-every-window.sh <quorvant binary> <screens folder>
set -euo pipefail
bin=$1
screens=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$screens"
. "$here/../../xsession.sh"
need Xvfb openbox xdotool xprop xwd xwininfo python3
start_session 1280x800
start_wm
start_tray
letter_pdf "$work/letter.pdf"

# A failure leaves no window process behind, stopped or not.
windows=()
eval "$(declare -f fail | sed '1s/fail/shared_fail/')"
fail() {
    local p
    for p in "${windows[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    shared_fail "$@"
}
# The process that shows the window named NAME.
pid_of() { xprop -id "$(find_window --name "$1")" _NET_WM_PID | awk '{print $NF}'; }
gone() {
    local p
    for p in "$@"; do running "$p" && return 1; done
    return 0
}
# The names of those of PID NAME … still running.
left() {
    while [ $# -gt 0 ]; do
        running "$1" && printf '%s ' "$2"
        shift 2
    done
}
# The tray's icon sits at the panel's top left: a click shows the menu under it, whose last row is
# "Quit Quorvant".
menu_shown() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        xwininfo -id "$id" | awk '/Height:/ {exit !($NF > 100)}' && return 0
    done
    return 1
}
quit_from_tray() {
    xdotool mousemove 14 14 click 1
    within 10000 menu_shown || fail "the tray's menu did not show"
    xdotool key Up Return
}
# Started afresh: ready once its tray icon has docked (a line each in the tray's list).
icons() { if [ -f "$work/tray-docked" ]; then wc -l <"$work/tray-docked"; else echo 0; fi; }
start_and_wait() {
    local before
    before=$(icons)
    start_program "$bin"
    more_icons() { [ "$(icons)" -gt "$before" ]; }
    within 60000 more_icons || fail "the program's tray icon did not show"
}

start_and_wait
"$bin" --calendar --recorder
"$bin" --pdfedit "$work/letter.pdf"
calendar=$(pid_of '^Calendar and world clock$') || fail "the calendar did not open"
recorder=$(pid_of '^Recorder$') || fail "the recorder did not open"
editor=$(find_window --name '^letter\.pdf — PDF editor$') || fail "the PDF editor did not open"
editor_pid=$(xprop -id "$editor" _NET_WM_PID | awk '{print $NF}')
windows+=("$calendar" "$recorder" "$editor_pid")

# A box drawn on the page, as a person draws one: the rectangle tool, then a drag.
xdotool windowactivate --sync "$editor" 2>/dev/null || xdotool windowfocus --sync "$editor"
eval "$(xdotool getwindowgeometry --shell "$editor")"
changed() { xdotool getwindowname "$editor" | grep -q '^letter\.pdf\* — PDF editor$'; }
for _ in 1 2 3; do
    xdotool key --window "$editor" r
    xdotool mousemove --sync $((X + 300)) $((Y + 225)) mousedown 1
    xdotool mousemove --sync $((X + 400)) $((Y + 240))
    xdotool mousemove --sync $((X + 500)) $((Y + 255)) mouseup 1
    within 3000 changed && break
done
changed || fail "the box did not mark the editor changed"

kill -STOP "$calendar"
quit_from_tray
sleep 0.5
quit_from_tray
within 15000 gone "$app" || fail "the second Quit did not end the program"
within 30000 gone "$calendar" "$recorder" ||
    fail "left running after the program: $(left "$calendar" calendar "$recorder" recorder)"
question() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$editor_pid" 2>/dev/null); do
        [ "$((id))" != "$((editor))" ] && { echo "$id"; return 0; }
    done
    return 1
}
within 20000 question >/dev/null || fail "the PDF editor did not ask about its unsaved changes"
asked=$(question)
[ "$(xdotool getwindowname "$asked")" = "letter.pdf — PDF editor" ] ||
    fail "the question is titled \"$(xdotool getwindowname "$asked")\""
# Time for it to be drawn, then the screen with the question laid over it where it shows: a root
# dump leaves a window of another depth undefined.
sleep 1
xwd -silent -root >"$work/screen.xwd"
xwd -silent -id "$asked" >"$work/question.xwd"
eval "$(xwininfo -id "$asked" | awk '/Absolute upper-left X/ {print "qx=" $NF} /Absolute upper-left Y/ {print "qy=" $NF}')"
python3 "$here/../xwd-to-png.py" "$screens/quit-question-titles.png" "$work/question.xwd" \
    "$qx" "$qy" <"$work/screen.xwd"
sleep 1
running "$editor_pid" || fail "the PDF editor ended without an answer"
# Discard, the button after the default "Save as…".
xdotool windowactivate --sync "$asked" 2>/dev/null || xdotool windowfocus --sync "$asked"
xdotool key Tab space
within 30000 gone "$editor_pid" || fail "the PDF editor ran on once its question was answered"
echo "a second Quit ends every window, the one asking once it has its answer"

# Two stop signals a second apart, while the calendar's process is stopped.
start_and_wait
"$bin" --calendar --recorder
calendar=$(pid_of '^Calendar and world clock$') || fail "the calendar did not open"
recorder=$(pid_of '^Recorder$') || fail "the recorder did not open"
windows+=("$calendar" "$recorder")
kill -STOP "$calendar"
kill -TERM "$app"
sleep 1
kill -TERM "$app" 2>/dev/null || true
within 15000 gone "$app" || fail "two stop signals did not end the program"
within 30000 gone "$calendar" "$recorder" ||
    fail "left running after the program: $(left "$calendar" calendar "$recorder" recorder)"
echo "two stop signals end every window"
echo PASS
