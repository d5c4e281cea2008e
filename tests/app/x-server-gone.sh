#!/usr/bin/env bash
# The built desktop program with every module that listens to the X server on a connection of its
# own (the text expander, the shelf's drag watch, the scroll reverser, clipboard history), then its
# X server goes, as when a session ends: the program ends by itself, promptly, with no sanitizer
# report (two threads ending the process at once freed the same things twice, or hung for good).
# A few rounds, since which thread notices first varies.
# Usage: x-server-gone.sh <quorvant binary>
set -euo pipefail
bin=$1
. "$(dirname "$0")/../xsession.sh"
need Xvfb openbox xdotool xprop xclock

for round in 1 2 3; do
    start_session 1280x800
    start_wm
    start_program "$bin" '"module.expander": true, "module.shelfShake": true,
        "module.reverseScroll": true, "module.clipboard": true'
    # Said once the modules have started (openbox shows no tray icons).
    started() { grep -q "shows no tray icons" "$work/out.log"; }
    within 60000 started || fail "the program did not start"
    kill "${pids[0]}"  # the X server
    gone() { ! running "$app"; }
    if ! within 30000 gone; then
        kill -9 "$app"
        fail "the program was still running 30 s after its X server went"
    fi
    if grep -q "Sanitizer\|runtime error" "$work/out.log"; then
        fail "the program's end was unsound"
    fi
    echo "round $round: ended by itself"
    # The round's session ends here; the next one starts afresh.
    (cleanup) || exit 1
    pids=()
done
echo PASS
