#!/usr/bin/env bash
# The built program on an X server of its own with a window manager, its own toolbox holding the
# keyboard: Ctrl+Shift+Space opens the palette at every one of 30 presses, the palette takes the
# keyboard each time (what is typed lands in its search field, not in the toolbox), and Escape
# gives the keyboard back to the toolbox. A picture of the palette with the typed letters goes
# to the folder given second.
# Usage: hotkey-own-window-end-to-end.sh <quorvant binary> <screens folder>
set -euo pipefail
bin=$1
screens=$2
mkdir -p "$screens"
. "$(dirname "$0")/../xsession.sh"
need Xvfb openbox xdotool xwd python3
start_session 1440x900
start_wm
start_program "$bin"
within 90000 test -S "$XDG_RUNTIME_DIR/quorvant/app.socket" || fail "the program did not start"
"$bin" --toolbox
toolbox=$(find_window --name '^Quorvant$')
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
within 10000 sh -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $toolbox ]" ||
    fail "the toolbox did not take the keyboard"

# The program grabs its key once it has started: the first opening may take a few presses.
until=$(($(now) + 20000))
until xdotool search --onlyvisible --name '^Search tools$' >/dev/null 2>&1; do
    [ "$(now)" -lt $until ] || fail "the hot key never opened the palette"
    xdotool key ctrl+shift+space
    sleep 0.5
done
panel=$(find_window --name '^Search tools$')
xdotool key Escape
within 5000 sh -c "! xdotool search --onlyvisible --name '^Search tools\$' >/dev/null 2>&1" ||
    fail "Escape did not close the palette"

missed=0
for i in $(seq 30); do
    within 5000 sh -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $toolbox ]" ||
        fail "press $i: the toolbox did not have the keyboard back"
    xdotool key ctrl+shift+space
    # One press each time: a press that opens nothing, or a palette without the keyboard, is a miss
    # (the bound only allows for a busy machine: a missed press never catches up).
    if within 10000 sh -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $panel ]"; then
        xdotool type --delay 10 zq
        if [ "$i" = 1 ]; then
            sleep 1.5  # the panel filters and repaints as the letters arrive
            python3 "$(dirname "$0")/xwd-to-png.py" "$screens/e2e-palette-over-toolbox.png" \
                < <(xwd -silent -id "$panel")
        fi
        xdotool key Escape
        within 5000 sh -c "! xdotool search --onlyvisible --name '^Search tools\$' >/dev/null 2>&1" ||
            fail "press $i: Escape did not close the palette"
    else
        missed=$((missed + 1))
        echo "press $i missed" >&2
        # Put things back for the next press.
        if xdotool search --onlyvisible --name '^Search tools$' >/dev/null 2>&1; then
            xdotool key ctrl+shift+space
            sleep 0.5
        fi
        xdotool windowactivate "$toolbox" 2>/dev/null || true
    fi
done
[ $missed -eq 0 ] || fail "the hot key missed $missed of 30 presses with the toolbox focused"
echo PASS
