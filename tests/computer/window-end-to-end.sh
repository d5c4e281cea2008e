#!/usr/bin/env bash
# The window tool on an X server of its own with a window manager: "left" halves the active
# window, "next" on a single display keeps it in place, "max" fills the display, and the same run
# without X11 says it needs it. (This Xvfb keeps no monitors set with xrandr --setmonitor, so the
# move between displays is covered by the layout tests.)
# Usage: window-end-to-end.sh <quorvant binary>
set -euo pipefail
bin=$1
for tool in Xvfb openbox xdotool xlogo xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

out=$(env -u DISPLAY "$bin" run window.left 2>&1) && { echo "FAIL: ran without X11" >&2; exit 1; }
[ "$out" = "Moving windows needs an X11 session." ] || { echo "FAIL: without X11: $out" >&2; exit 1; }

exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1440x900x24 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display")
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
xlogo -geometry 300x200+100+100 >/dev/null 2>&1 &
pids+=($!)
logo=$(xdotool search --sync --onlyvisible --class xlogo | head -1)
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
