#!/usr/bin/env bash
# The window tool on an X server of its own with a window manager: "left" halves the active
# window, "next" on a single display keeps it in place, "max" fills the display, and the same run
# without X11 says it needs it. Two monitors: window-two-monitors.sh.
# Usage: window-end-to-end.sh <quorvant binary>
set -euo pipefail
bin=$1
. "$(dirname "$0")/../xsession.sh"
need Xvfb openbox xdotool xlogo xprop xwininfo

out=$(env -u DISPLAY "$bin" run window.left 2>&1) && { echo "FAIL: ran without X11" >&2; exit 1; }
[ "$out" = "Moving windows needs an X11 session." ] || { echo "FAIL: without X11: $out" >&2; exit 1; }

start_session 1440x900

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
xlogo -geometry 300x200+100+100 >/dev/null 2>&1 &
pids+=($!)
logo=$(find_window --class xlogo)
# The window manager makes it the active window in its own time: wait for that.
hex=$(printf '0x%x' "$logo")
for _ in $(seq 200); do
    xprop -root _NET_ACTIVE_WINDOW | grep -q "$hex" && break
    xdotool windowactivate "$logo" >/dev/null 2>&1 || true
    sleep 0.05
done

# The outer frame (decorations included) of the logo window: x y width height.
frame() {
    local ext l r t b x y w h
    ext=$(xprop -id "$logo" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r l r t b <<<"${ext:-0 0 0 0}"
    local info
    info=$(xwininfo -id "$logo")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# Waits up to 5 s for the frame to become the one expected.
expect() {
    local want=$1 what=$2 got
    for _ in $(seq 100); do
        got=$(frame)
        [ "$got" = "$want" ] && return 0
        sleep 0.05
    done
    echo "FAIL: $what: frame $got, expected $want" >&2
    exit 1
}

out=$("$bin" run window.left)
[ "$out" = "Done." ] || { echo "FAIL: left answered $out" >&2; exit 1; }
expect "0 0 720 900" "left half"
"$bin" run window.next >/dev/null
sleep 0.3
expect "0 0 720 900" "next with one display"
"$bin" run window.br >/dev/null
expect "720 450 720 450" "bottom right quarter"
"$bin" run window.max >/dev/null
expect "0 0 1440 900" "maximize"
echo ok
