#!/usr/bin/env bash
# The computer tools against the programs people use for the same: `quorvant run sysinfo.network`
# against `ip -brief address` (goal: at most 1.5 times as long), and `quorvant run window.left`
# against `wmctrl` moving the active window (goal: at most 1.5 times), on an X server of its own
# with openbox. Then one tray meter reading (goal: 100 µs or less) from the benchmark binary.
# Usage: bench/computer-vs-peers.sh [build folder] [runs]   (default: build/release, 30)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
. "$top/tests/xsession.sh"
runs=${2:-30}
need hyperfine ip wmctrl Xvfb openbox xlogo xdotool xprop
need_release
trap cleanup EXIT

echo "== network addresses"
hyperfine --warmup 3 --runs "$runs" -N "$q run sysinfo.network" "ip -brief address"

start_xvfb 1440x900
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
xlogo -geometry 300x200+100+100 >/dev/null 2>&1 &
pids+=($!)
logo=$(xdotool search --sync --onlyvisible --class xlogo | head -1)
# The window manager makes it the active window in its own time: wait for that.
for _ in $(seq 200); do
    xprop -root _NET_ACTIVE_WINDOW | grep -q "$(printf '0x%x' "$logo")" && break
    xdotool windowactivate "$logo" >/dev/null 2>&1 || true
    sleep 0.05
done
"$q" run window.left || { echo "window.left failed on this X server" >&2; exit 1; }
echo "== left half of the active window"
hyperfine --warmup 3 --runs "$runs" -N "$q run window.left" \
    "wmctrl -r :ACTIVE: -e 0,0,0,720,900"

echo "== one tray meter reading"
"$build/bin/quorvant_bench" --benchmark_filter=BM_MeterSample
