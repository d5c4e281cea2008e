#!/usr/bin/env bash
# A keystroke in the toolbox's search field, GUI-thread time up to the laid-out and painted
# results page (goal: at most 16 ms), next to a bare QLineEdit (the peer), offscreen.
# Usage: bench/toolbox-search.sh [build folder] [rounds]   (default: build/release, 10)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${2:-10}
ninja -C "$build" quorvant_toolbox_bench >/dev/null
LC_ALL=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=offscreen "$build/bin/quorvant_toolbox_bench" "$runs"
