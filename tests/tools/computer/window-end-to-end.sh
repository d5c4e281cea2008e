#!/usr/bin/env bash
# The window tool on an X server of its own with a window manager: "left" halves the active
# window, "next" on a single display keeps it in place, "max" fills the display, and the same run
# without X11 says it needs it. Two monitors: window-two-monitors.sh.
# Usage: window-end-to-end.sh <quorvant binary>
set -euo pipefail
bin=$1
. "$(dirname "$0")/../../xsession.sh"
. "$(dirname "$0")/logo-window.sh"
need Xvfb openbox xdotool xlogo xprop xwininfo

out=$(env -u DISPLAY "$bin" run window.left 2>&1) && { echo "FAIL: ran without X11" >&2; exit 1; }
[ "$out" = "Moving windows needs an X11 session." ] || { echo "FAIL: without X11: $out" >&2; exit 1; }

start_session 1440x900

start_wm
open_logo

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
