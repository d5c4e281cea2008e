#!/usr/bin/env bash
# A keystroke in a live tool's 1 MB input, GUI-thread time up to the next paint (goal: at most
# 16 ms), on the tool page and in a bare QPlainTextEdit with the same text (the peer), offscreen.
# Usage: bench/toolpage-keystroke.sh [build folder] [keystrokes]   (default: build/release, 30)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${2:-30}
ninja -C "$build" quorvant_toolpage_bench >/dev/null
LC_ALL=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=offscreen "$build/bin/quorvant_toolpage_bench" "$runs"
