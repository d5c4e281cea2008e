#!/usr/bin/env bash
# The built desktop program on an X server of its own, reached the way a browser or a file
# manager reaches it: a later start from another folder hands a link over and exits; the link's
# result lands on the clipboard with a toast; a link that names a file and an output folder
# writes nothing. A screen of the toast goes to the folder given second.
# Usage: links-end-to-end.sh <quorvant binary> <screens folder>
set -euo pipefail
bin=$1
screens=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$screens"
for tool in Xvfb xclip xwd xwininfo python3; do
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
fail() { echo "FAIL: $*" >&2; exit 1; }

exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display")
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$work/elsewhere" "$work/out"
# A program that has been set up before: the welcome tour stays closed.
mkdir -p "$XDG_CONFIG_HOME/Quorvant"
printf '{"onboarded": true}\n' >"$XDG_CONFIG_HOME/Quorvant/defaults.json"
chmod 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS

"$bin" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 600); do [ -S "$XDG_RUNTIME_DIR/quorvant/app.socket" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/quorvant/app.socket" ] || fail "the program did not start"

clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }
wait_clipboard() {
    for _ in $(seq 200); do [ "$(clipboard)" = "$1" ] && return 0; sleep 0.05; done
    return 1
}

cd "$work/elsewhere"
printf kept | xclip -selection clipboard
"$bin" 'quorvant://run?tool=case.upper&text=hello' || fail "the link was not handed over"
wait_clipboard HELLO || fail "the clipboard holds \"$(clipboard)\", not HELLO"
# The toast shows for 1.6 s at the top centre: its own window, dumped apart because a root dump
# leaves a window of another depth (the translucent toast) undefined, and laid over the screen.
toast=$(xwininfo -root -tree | awk '/"Quorvant"/ && / [0-9]+x36\+/ {print $1; exit}')
[ -n "$toast" ] || fail "no toast shows"
read -r tx ty tw < <(xwininfo -id "$toast" |
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF}
         END {print x, y, w}')
centre=$((tx + tw / 2))
[ "$centre" -ge 639 ] && [ "$centre" -le 641 ] || fail "the toast is centred at $centre, not 640"
[ "$ty" -eq 24 ] || fail "the toast is $ty from the top, not 24"
xwd -silent -id "$toast" >"$work/toast.xwd"
# The screen around it once it has gone, for the picture.
for _ in $(seq 100); do xwininfo -id "$toast" | grep -q IsUnMapped && break; sleep 0.05; done
xwd -silent -root >"$work/links-toast.xwd"
echo "copied"

echo hi >"$work/elsewhere/notes.txt"
printf kept | xclip -selection clipboard
"$bin" "quorvant://run?tool=case.upper&file=$work/elsewhere/notes.txt&out=$work/out" ||
    fail "the link was not handed over"
# What a run would have done has had its time.
sleep 2
[ -z "$(ls -A "$work/out")" ] || fail "a link wrote into its output folder"
[ "$(clipboard)" = kept ] || fail "a link that names files ran"
echo "not run"

python3 "$here/xwd-to-png.py" "$screens/links-toast.png" "$work/toast.xwd" "$tx" "$ty" \
    <"$work/links-toast.xwd"
echo PASS
