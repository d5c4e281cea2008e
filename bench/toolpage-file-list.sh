#!/usr/bin/env bash
# A thousand files dropped on a file tool's page and its list scrolled through: the longest
# GUI-thread stretch (goal: every one at most 16 ms), next to a bare QListWidget with the same
# files (the peer), offscreen.
# Usage: bench/toolpage-file-list.sh [build folder] [files]   (default: build/release, 1000)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
files=${2:-1000}
ninja -C "$build" quorvant_filelist_bench >/dev/null
LC_ALL=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=offscreen "$build/bin/quorvant_filelist_bench" "$files"
