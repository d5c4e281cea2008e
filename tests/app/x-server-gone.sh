#!/usr/bin/env bash
# The built desktop program with every module that listens to the X server on a connection of its
# own (the text expander, the shelf's drag watch, the scroll reverser, clipboard history), then its
# X server goes, as when a session ends: the program ends by itself, promptly, with no sanitizer
# report (two threads ending the process at once freed the same things twice, or hung for good).
# A few rounds, since which thread notices first varies. Then once more with a tray on the screen
# and every window open, each in its window process: the PDF editor, the annotation editor, the
# calendar, the recorder and the scanner, whose backend's thread is at work meanwhile (SANE's
# genesys backend, whose statics an exit would free under it). Every process ends, soundly.
# Usage: x-server-gone.sh <quorvant binary>
set -euo pipefail
bin=$1
. "$(dirname "$0")/../xsession.sh"
need Xvfb openbox xdotool xprop xclock python3

for round in 1 2 3; do
    start_session 1280x800
    start_wm
    start_program "$bin" '"module.expander": true, "module.shelfShake": true,
        "module.reverseScroll": true, "module.clipboard": true'
    # Said once the modules have started (openbox shows no tray icons).
    started() { grep -q "shows no tray icons" "$work/out.log"; }
    within 60000 started || fail "the program did not start"
    kill "${pids[0]}"  # the X server
    gone() { ! running "$app"; }
    if ! within 30000 gone; then
        kill -9 "$app"
        fail "the program was still running 30 s after its X server went"
    fi
    if grep -q "Sanitizer\|runtime error" "$work/out.log"; then
        fail "the program's end was unsound"
    fi
    echo "round $round: ended by itself"
    # The round's session ends here; the next one starts afresh.
    (cleanup) || exit 1
    pids=()
done

start_session 1280x800
start_wm
start_tray
# SANE's genesys backend, with the system's configuration for it: it lists devices on the
# scanner's thread, and an exit would run its statics' destructors under that thread.
mkdir -p "$work/sane"
echo genesys >"$work/sane/dll.conf"
export SANE_CONFIG_DIR="$work/sane:"
letter_pdf "$work/letter.pdf"
python3 - "$work/pic.png" <<'PNG'
import struct, sys, zlib
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
rows = b"".join(b"\0" + bytes((0, 128, 128)) * 32 for _ in range(24))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 24, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PNG
start_program "$bin"
within 60000 test -S "$XDG_RUNTIME_DIR/quorvant/app.socket" || fail "the program did not start"
"$bin" --scan --calendar --recorder
"$bin" --pdfedit "$work/letter.pdf"
"$bin" --annotate "$work/pic.png"
for name in '^Scanner$' '^Calendar and world clock$' '^Recorder$' '^letter\.pdf — PDF editor$' \
    '^pic\.png — annotation editor$'; do
    find_window --name "$name" >/dev/null || fail "no window $name"
done
windows=$(pgrep -P "$app" | tr '\n' ' ')
[ "$(echo $windows | wc -w)" -eq 5 ] || fail "not five window processes: $windows"
kill "${pids[0]}"  # the X server
all_gone() {
    local p
    for p in "$app" $windows; do running "$p" && return 1; done
    return 0
}
if ! within 30000 all_gone; then
    ps -o pid,stat,args -p "$app,${windows// /,}" >&2 || true
    fail "a process was still running 30 s after its X server went"
fi
if grep -q "Sanitizer\|runtime error\|free()\|corrupted" "$work/out.log"; then
    fail "a process's end was unsound"
fi
echo "every window's process ended by itself"
echo PASS
