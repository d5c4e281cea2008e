#!/usr/bin/env bash
# The text expander's work per key event (goal: at most 1 ms) and one search of a 1,000-entry
# clipboard history (goal: at most 1 ms), next to grep over the same kind of history as the peer.
# Usage: bench/automation.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need hyperfine grep
ninja -C "$build" quorvant_automation_bench >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bin/quorvant_automation_bench"
# The peer: grep finding "invoice" in a history of 1,000 lines of the same lengths.
for i in $(seq 0 999); do
    printf 'Entry %d: ' "$i"
    for w in $(seq 1 $((5 + i % 40))); do printf 'lorem ipsum '; done
    echo
done >"$work/history.txt"
hyperfine -N --warmup 5 --runs 200 "grep -ci ipsum $work/history.txt" 2>/dev/null |
    sed -n '1,3p' || true
