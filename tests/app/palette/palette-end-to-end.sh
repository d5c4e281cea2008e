#!/usr/bin/env bash
# The built desktop program on an X server of its own with a window manager: Ctrl+Shift+Space
# opens the palette over another application, typing "upper" and Return turns the clipboard's
# "hello" into "HELLO", and the panel goes away 0.8 s later; Escape, a click into another window
# and the hot key again each close it. Screens of the panel go to the folder given second.
# Usage: palette-end-to-end.sh <quorvant binary> <screens folder>
set -euo pipefail
bin=$1
screens=$2
mkdir -p "$screens"
. "$(dirname "$0")/../../xsession.sh"
need Xvfb openbox xdotool xclip xlogo xwd python3
start_session 1440x900
start_wm
# Another application that has the keyboard before the palette opens.
xlogo -geometry 300x200+20+20 >/dev/null 2>&1 &
pids+=($!)
logo=$(find_window --class xlogo)

start_program "$bin"

visible() { xdotool search --onlyvisible --name '^Search tools$' >/dev/null 2>&1; }
wait_visible() {
    local until=$(($(now) + ${1:-5000}))
    while ! visible; do [ "$(now)" -lt $until ] || return 1; sleep 0.01; done
}
wait_hidden() {
    local until=$(($(now) + ${1:-5000}))
    while visible; do [ "$(now)" -lt $until ] || return 1; sleep 0.01; done
}
# Clicks into the other application. xdotool's synced move waits 15 s when the pointer is already
# there, so it moves only when it must.
click_logo() {
    if xdotool getmouselocation | grep -q '^x:120 y:100 '; then
        xdotool click 1
    else
        xdotool mousemove --sync 120 100 click 1
    fi
}
# Where the keyboard is, for a failure's message.
whereabouts() {
    echo "keyboard on $(xdotool getwindowfocus 2>/dev/null), active $(xdotool getactivewindow 2>/dev/null)," \
        "panel $(xdotool search --name '^Search tools$' 2>/dev/null | tr '\n' ' ')other $logo"
}
focus_logo() {
    # The window manager may still be starting on a busy machine: click again until it hands
    # the keyboard over.
    local until=$(($(now) + 15000)) next=0
    while [ "$(xdotool getactivewindow 2>/dev/null)" != "$logo" ]; do
        [ "$(now)" -lt $until ] || fail "the other application did not take the keyboard"
        if [ "$(now)" -ge $next ]; then
            click_logo
            next=$(($(now) + 500))
        fi
        sleep 0.02
    done
}
open_palette() {
    # The program grabs its key once it has started; until then the press goes elsewhere.
    local until=$(($(now) + 20000))
    xdotool key ctrl+shift+space
    while ! wait_visible 500; do
        [ "$(now)" -lt $until ] || fail "the hot key did not open the palette"
        xdotool key ctrl+shift+space
    done
    # Typing, and a click elsewhere that closes the panel when it loses the keyboard, need the
    # keyboard first: the window manager names the panel itself as the active window (between two
    # windows it may briefly name none, which is not the panel either).
    local panel
    panel=$(find_window --name '^Search tools$')
    within 5000 sh -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $panel ]" ||
        fail "the palette did not take the keyboard"
}
shot() {
    local id
    id=$(xdotool search --onlyvisible --name '^Search tools$' | head -1)
    # Dumped now, turned into PNG at the end, so the timing checks stay honest.
    xwd -silent -id "$id" >"$work/$1.xwd"
}
save_shots() {
    for dump in "$work"/*.xwd; do
        python3 "$(dirname "$0")/../xwd-to-png.py" "$screens/$(basename "$dump" .xwd).png" <"$dump"
    done
}

# Return runs on the clipboard.
printf hello | xclip -selection clipboard
focus_logo
open_palette
xdotool type --delay 20 upper
# The panel filters as the letters arrive; the picture waits a moment for the last repaint.
sleep 0.3
shot e2e-typed
pressed=$(now)
xdotool key Return
until=$(($(now) + 10000))
while [ "$(xclip -selection clipboard -o 2>/dev/null)" != HELLO ]; do
    [ "$(now)" -lt $until ] || fail "the clipboard never held HELLO"
    sleep 0.01
done
copied=$(now)
# On a busy machine the clipboard may be seen late, so the confirmation is caught only while the
# panel is still up; the offscreen tests check the footer itself.
if visible; then shot e2e-copied; fi
wait_hidden 5000 || fail "the panel did not close after the copy"
closed=$(now)
elapsed=$((closed - copied))
# The close waits 0.8 s after the copy, and the copy comes after the key press.
[ $((closed - pressed)) -ge 700 ] || fail "the panel closed $((closed - pressed)) ms after Return, before the 0.8 s"
[ $elapsed -le 4000 ] || fail "the panel closed only after $elapsed ms"
echo "copied, closed $elapsed ms later"

# Each way a new user would close it. Each opens the panel again right after the last close, as a
# quick user does: that is when a click elsewhere once left the panel open.
for way in escape click hotkey; do
    focus_logo
    open_palette
    case $way in
        escape) xdotool key Escape ;;
        click) click_logo ;;
        hotkey) xdotool key ctrl+shift+space ;;
    esac
    wait_hidden 3000 || fail "$way did not close the palette ($(whereabouts))"
    echo "$way closes it"
done
save_shots
echo PASS
