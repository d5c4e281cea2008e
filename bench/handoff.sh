#!/usr/bin/env bash
# A later start against the running desktop program: "quorvant --toolbox" hands its arguments
# over and exits before any of Qt loads; it should take no more than twice what the command
# line's "quorvant list" takes.
# Usage: bench/handoff.sh [build folder] [runs]   (default: build/release, 30)
# Without DISPLAY or WAYLAND_DISPLAY the program runs on Qt's offscreen platform.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${2:-30}
bin=$build/bin/quorvant
command -v hyperfine >/dev/null || { echo "missing hyperfine" >&2; exit 1; }
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work XDG_RUNTIME_DIR=$work/run LC_ALL=C.UTF-8
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
"$bin" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 600); do [ -S "$XDG_RUNTIME_DIR/quorvant/app.socket" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/quorvant/app.socket" ] || { echo "the program did not start" >&2; exit 1; }
hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/times.json" \
    "$bin list" "$bin --toolbox"
python3 - "$work/times.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
list_, handoff = r[0]["mean"], r[1]["mean"]
print(f"hand-off {handoff * 1000:.1f} ms, list {list_ * 1000:.1f} ms, ratio {handoff / list_:.2f} (goal ≤ 2)")
sys.exit(0 if handoff <= 2 * list_ else 1)
PY
