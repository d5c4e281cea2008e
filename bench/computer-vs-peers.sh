#!/usr/bin/env bash
# The computer tools against the programs people use for the same: `quorvant run sysinfo.network`
# against `ip -brief address` (goal: at most 1.5 times as long), and `quorvant run window.left`
# against `wmctrl` moving the active window (goal: at most 1.5 times), on an X server of its own
# with openbox. Then one tray meter reading (goal: 100 µs or less) from the benchmark binary.
# Usage: bench/computer-vs-peers.sh [build folder] [runs]   (default: build/release, 30)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build/release}
runs=${2:-30}
q="$build/bin/quorvant"
for tool in hyperfine ip wmctrl Xvfb openbox xlogo xdotool; do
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

echo "== network addresses"
hyperfine --warmup 3 --runs "$runs" -N "$q run sysinfo.network" "ip -brief address"

exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1440x900x24 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display")
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
xlogo -geometry 300x200+100+100 >/dev/null 2>&1 &
pids+=($!)
xdotool search --sync --onlyvisible --class xlogo >/dev/null
echo "== left half of the active window"
hyperfine --warmup 3 --runs "$runs" -N "$q run window.left" \
    "wmctrl -r :ACTIVE: -e 0,0,0,720,900"

echo "== one tray meter reading"
"$build/bin/quorvant_bench" --benchmark_filter=BM_MeterSample
