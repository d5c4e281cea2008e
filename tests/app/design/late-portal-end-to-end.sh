#!/usr/bin/env bash
# The built desktop program at login: a session bus daemon of its own with no settings portal yet,
# the program started on it with the toolbox open, and only then the portal (a program of its own
# that answers "prefer dark"). Its value is read, and every switch after that, to light and back
# to dark, turns the toolbox with it, without the portal ever restarting. Screens of the toolbox
# after each switch go to the folder given second.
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

start_program "$bin"
within 60000 test -S "$XDG_RUNTIME_DIR/quorvant/app.socket" || fail "the program did not start"
"$bin" --toolbox >/dev/null 2>&1
# The toolbox: the program's visible window taller than a toast.
toolbox_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Quorvant$' 2>/dev/null); do
        xwininfo -id "$id" | awk '/Height:/ {exit !($NF > 100)}' && { echo "$id"; return 0; }
    done
    return 1
}
within 30000 toolbox_window >/dev/null || fail "the toolbox did not open"
toolbox=$(toolbox_window)

# The portal starts after the program, as the desktop's often does at login.
/usr/bin/python3 -m dbusmock --template "$here/settings_portal.py" -p '{"color-scheme": 1}' \
    >"$work/portal.log" 2>&1 &
track $!
portal_up() {
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.NameHasOwner org.freedesktop.portal.Desktop 2>/dev/null |
        grep -q true
}
within 20000 portal_up || fail "the portal did not start"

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
is_dark() { [ "$(lightness late-portal-dark)" -lt 40 ]; }
is_light() { [ "$(lightness late-portal-light)" -gt 60 ]; }

within 10000 is_dark || fail "the portal's first answer was not read ($(lightness late-portal-dark))"
switch_to 2
within 10000 is_light || fail "the switch to light was not followed ($(lightness late-portal-light))"
switch_to 1
within 10000 is_dark || fail "the switch back to dark was not followed ($(lightness late-portal-dark))"
echo PASS
