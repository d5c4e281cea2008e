#!/usr/bin/env bash
# The built desktop program at login: a session bus daemon of its own with no settings portal yet,
# the program started on it with the toolbox open, and only then the portal (a program of its own
# that answers "prefer dark"). Its value is read, and every switch after that, to light and back
# to dark, turns the toolbox with it, without the portal ever restarting. Then the program again,
# with a portal there from the start that takes 3 s to answer, as a busy one at login: its late
# answer is taken, and every switch after it followed. Screens of the toolbox after each switch go
# to the folder given second.
# Usage: late-portal-end-to-end.sh <quorvant binary> <screens folder>
set -euo pipefail
bin=$1
screens=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$screens"
. "$here/../../xsession.sh"
need Xvfb dbus-daemon gdbus xdotool xwd xwininfo identify /usr/bin/python3
/usr/bin/python3 -c 'import dbusmock' 2>/dev/null || { echo "missing python3-dbusmock" >&2; exit 1; }
start_session 1280x800

# The session's bus where a login puts it, on a daemon of its own.
dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --nofork >/dev/null 2>&1 &
track $!
within 10000 test -S "$XDG_RUNTIME_DIR/bus" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"

# The toolbox: the program's visible window taller than a toast.
toolbox_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Quorvant$' 2>/dev/null); do
        xwininfo -id "$id" | awk '/Height:/ {exit !($NF > 100)}' && { echo "$id"; return 0; }
    done
    return 1
}
# The program started with its toolbox open.
start_with_toolbox() {
    start_program "$bin"
    within 60000 test -S "$XDG_RUNTIME_DIR/quorvant/app.socket" || fail "the program did not start"
    "$bin" --toolbox >/dev/null 2>&1
    within 30000 toolbox_window >/dev/null || fail "the toolbox did not open"
    toolbox=$(toolbox_window)
}
portal_up() {
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.NameHasOwner org.freedesktop.portal.Desktop 2>/dev/null |
        grep -q true
}
# The portal, with the mock's parameters given.
start_portal() {
    /usr/bin/python3 -m dbusmock --template "$here/settings_portal.py" -p "$1" \
        >"$work/portal.log" 2>&1 &
    portal=$!
    track $portal
    within 20000 portal_up || fail "the portal did not start"
}

start_with_toolbox
# The portal starts after the program, as the desktop's often does at login.
start_portal '{"color-scheme": 1}'

# The mean lightness of the toolbox, 0 to 100, its screen kept as NAME.png.
lightness() {
    xwd -silent -id "$toolbox" >"$work/$1.xwd"
    /usr/bin/python3 "$here/../xwd-to-png.py" "$screens/$1.png" <"$work/$1.xwd"
    identify -format '%[fx:int(100*mean)]' "$screens/$1.png"
}
# Switches the portal's colour scheme (1 dark, 2 light), as the desktop's settings do.
switch_to() {
    gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
        -m org.freedesktop.DBus.Mock.Switch "$1" >/dev/null
}
shots=late-portal
is_dark() { [ "$(lightness $shots-dark)" -lt 40 ]; }
is_light() { [ "$(lightness $shots-light)" -gt 60 ]; }
follows_every_switch() {
    switch_to 2
    within 10000 is_light || fail "the switch to light was not followed ($(lightness $shots-light))"
    switch_to 1
    within 10000 is_dark || fail "the switch back to dark was not followed ($(lightness $shots-dark))"
}

within 10000 is_dark || fail "the portal's first answer was not read ($(lightness $shots-dark))"
follows_every_switch
echo "a portal that starts late is followed"

# Both go; the portal comes back before the program, slow to answer.
kill "$app" "$portal"
gone() { ! running "$app" && ! running "$portal"; }
within 30000 gone || fail "the program or the portal did not end"
rm -f "$XDG_RUNTIME_DIR/quorvant/app.socket"
start_portal '{"color-scheme": 1, "delay": 3}'
start_with_toolbox
shots=slow-portal
within 15000 is_dark || fail "the slow portal's answer was not taken ($(lightness $shots-dark))"
follows_every_switch
echo "a portal slow to answer is followed"
echo PASS
