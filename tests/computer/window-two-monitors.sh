#!/usr/bin/env bash
# The window tool across two monitors side by side (Xorg's dummy driver, 1280 × 800 each): halves
# go to the monitor that holds the window, and "next" moves it to the other monitor at the same
# place relative to the monitor, and back.
# Usage: window-two-monitors.sh <quorvant binary>
set -euo pipefail
bin=$1
. "$(dirname "$0")/../xsession.sh"
need openbox xdotool xlogo xprop xwininfo

start_session dual
[ "$(xrandr --listmonitors | head -1)" = "Monitors: 2" ] || { echo "FAIL: not two monitors" >&2; exit 1; }
start_wm
xlogo -geometry 300x200+100+100 >/dev/null 2>&1 &
track $!
logo=$(find_window --class xlogo)
hex=$(printf '0x%x' "$logo")
for _ in $(seq 200); do
    xprop -root _NET_ACTIVE_WINDOW | grep -q "$hex" && break
    xdotool windowactivate "$logo" >/dev/null 2>&1 || true
    sleep 0.05
done

# The outer frame (decorations included) of the logo window: x y width height.
frame() {
    local ext l r t b info x y w h
    ext=$(xprop -id "$logo" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r l r t b <<<"${ext:-0 0 0 0}"
    info=$(xwininfo -id "$logo")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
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
step() {
    local out
    out=$("$bin" run "window.$1")
    [ "$out" = "Done." ] || { echo "FAIL: $1 answered $out" >&2; exit 1; }
    expect "$2" "$3"
}

step left "0 0 640 800" "left half of the first monitor"
step next "1280 0 640 800" "next: the second monitor"
step right "1920 0 640 800" "right half of the second monitor"
step next "640 0 640 800" "next: back on the first, same place"
step max "0 0 1280 800" "maximize on the first"
echo ok
