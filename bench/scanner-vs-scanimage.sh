#!/usr/bin/env bash
# One 300 dpi colour page from SANE's "test" backend (its whole 200 mm square) written as PNG by
# the scanner window's path, next to scanimage --format=png doing the same.
# Usage: bench/scanner-vs-scanimage.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need hyperfine scanimage
ninja -C "$build" quorvant_scan_bench >/dev/null
mkdir -p "$work/sane" "$work/ours"
echo test >"$work/sane/dll.conf"
export SANE_CONFIG_DIR="$work/sane" QT_QPA_PLATFORM=offscreen
bench="$build/bin/quorvant_scan_bench"
hyperfine -N --warmup 2 --runs 10 \
    --prepare "rm -f $work/ours/page.png $work/peer.png" \
    "$bench test:0 $work/ours 300 color" \
    "scanimage -d test:0 --mode Color --resolution 300 -l 0 -t 0 -x 200 -y 200 --format=png -o $work/peer.png"
"$bench" test:0 "$work/ours" 300 color
ls -l "$work/ours/page.png" "$work/peer.png" | awk '{print $5, $9}'
