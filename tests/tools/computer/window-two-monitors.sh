#!/usr/bin/env bash
# The window tool across two monitors side by side (Xorg's dummy driver, 1280 × 800 each): halves
# go to the monitor that holds the window, and "next" moves it to the other monitor at the same
# place relative to the monitor, and back.
# Usage: window-two-monitors.sh <quorvant binary>
set -euo pipefail
bin=$1
. "$(dirname "$0")/../../xsession.sh"
. "$(dirname "$0")/logo-window.sh"
need openbox xdotool xlogo xprop xwininfo

start_session dual
[ "$(xrandr --listmonitors | head -1)" = "Monitors: 2" ] || { echo "FAIL: not two monitors" >&2; exit 1; }
start_wm
open_logo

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
