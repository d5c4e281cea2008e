#!/usr/bin/env bash
# The built desktop program on an X server of its own, reached the way a browser or a file
# manager reaches it: a later start from another folder hands a link over and exits; the link's
# result lands on the clipboard with a toast; "--tool … --input …" and an open link show a tool
# in the toolbox with their text; "--drop" shows the tools that take the files; a link that names
# a file and an output folder writes nothing. Screens of the toast, the tool pages and the drop
# suggestions go to the folder given second.
# Usage: links-end-to-end.sh <quorvant binary> <screens folder>
set -euo pipefail
bin=$1
screens=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$screens"
. "$here/../../xsession.sh"
need Xvfb xclip xdotool xwd xwininfo python3
start_session 1280x800
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$work/elsewhere" "$work/out"
# A program that has been set up before: the welcome tour stays closed. The modes the user chose
# last are not the tools' first ones, so a mode a link names but must not apply would show.
mkdir -p "$XDG_CONFIG_HOME/Quorvant"
defaults=$XDG_CONFIG_HOME/Quorvant/defaults.json
printf '{"onboarded": true, "toolbox.modes": {"case": "upper", "clean": "sort"}}\n' >"$defaults"
export QT_QPA_PLATFORM=xcb

"$bin" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 600); do [ -S "$XDG_RUNTIME_DIR/quorvant/app.socket" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/quorvant/app.socket" ] || fail "the program did not start"

clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }
wait_clipboard() {
    for _ in $(seq 200); do [ "$(clipboard)" = "$1" ] && return 0; sleep 0.05; done
    return 1
}
# The toolbox window: the program's visible window taller than a toast.
toolbox_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Quorvant$' 2>/dev/null); do
        xwininfo -id "$id" | awk '/Height:/ {exit !($NF > 100)}' && { echo "$id"; return 0; }
    done
    return 1
}
wait_toolbox() {
    for _ in $(seq 200); do toolbox_window >/dev/null && return 0; sleep 0.05; done
    return 1
}
# The tool the toolbox shows, as kept in the user's settings.
saved_tool() {
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1])).get("toolbox.tool", ""))' \
        "$defaults" 2>/dev/null || true
}
wait_saved_tool() {
    for _ in $(seq 200); do [ "$(saved_tool)" = "$1" ] && return 0; sleep 0.05; done
    return 1
}
# What the open tool makes of its input, read the way a user would: Ctrl+Shift+C copies the
# output once the keyboard is in the tool page, which a Tab or two from the window reaches.
copy_output() {
    local win=$1 expected=$2
    printf kept | xclip -selection clipboard
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    for _ in $(seq 30); do
        xdotool key ctrl+shift+c
        wait_briefly "$expected" && return 0
        xdotool key Tab
    done
    return 1
}
wait_briefly() {
    for _ in $(seq 10); do [ "$(clipboard)" = "$1" ] && return 0; sleep 0.05; done
    return 1
}
# A dump of the toolbox window (the pointer is kept off it, so no hover shows).
shot_toolbox() {
    xwd -silent -id "$(toolbox_window)" >"$work/$1.xwd"
}

xdotool mousemove 0 0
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

# --tool and --input from another folder: Case with "hi", in the mode chosen last.
[ -z "$(toolbox_window)" ] || fail "the toolbox shows before anything asked for it"
"$bin" --tool case --input hi || fail "the arguments were not handed over"
wait_toolbox || fail "--tool did not show the toolbox"
wait_saved_tool case || fail "--tool case shows \"$(saved_tool)\""
copy_output "$(toolbox_window)" HI || fail "Case does not hold \"hi\": its output is \"$(clipboard)\""
shot_toolbox links-tool-case
echo "--tool shows Case with hi"

# An open link selects its tool with its text; the mode it names is not applied.
"$bin" 'quorvant://open?tool=clean.reverse&text=b%0Ac%0Aa' || fail "the link was not handed over"
wait_saved_tool clean || fail "the open link shows \"$(saved_tool)\", not the text cleaner"
copy_output "$(toolbox_window)" $'a\nb\nc' ||
    fail "the text cleaner's output is \"$(clipboard)\", not the link's lines sorted"
shot_toolbox links-open-clean
echo "the open link shows the text cleaner with its text"

# --drop with a file of this folder: the toolbox suggests the tools that take it.
python3 - <<'PNG'
import struct, zlib
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
rows = b"".join(b"\0" + bytes((200, 60, 40)) * 16 for _ in range(16))
with open("picture.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PNG
"$bin" --drop picture.png || fail "the drop was not handed over"
wait_toolbox || fail "--drop did not show the toolbox"
# The suggestions replace the tool page; their file rows are described off the GUI thread, so
# the picture waits for the window to stop changing.
previous=
for _ in $(seq 100); do
    sleep 0.1
    shot_toolbox links-drop
    current=$(md5sum <"$work/links-drop.xwd")
    [ "$current" = "$previous" ] && break
    previous=$current
done
echo "--drop shows the suggestions"

echo hi >"$work/elsewhere/notes.txt"
printf kept | xclip -selection clipboard
"$bin" "quorvant://run?tool=case.upper&file=$work/elsewhere/notes.txt&out=$work/out" ||
    fail "the link was not handed over"
# What a run would have done has had its time.
sleep 2
[ -z "$(ls -A "$work/out")" ] || fail "a link wrote into its output folder"
[ "$(clipboard)" = kept ] || fail "a link that names files ran"
echo "not run"

python3 "$here/../xwd-to-png.py" "$screens/links-toast.png" "$work/toast.xwd" "$tx" "$ty" \
    <"$work/links-toast.xwd"
for name in links-tool-case links-open-clean links-drop; do
    python3 "$here/../xwd-to-png.py" "$screens/$name.png" <"$work/$name.xwd"
done
echo PASS
