#!/usr/bin/env bash
# The built desktop program on an X server of its own with the shelf-shake module on. A stand-in
# program owns the drag selection while xdotool holds the left button and moves left and right:
# four turns within 0.6 s open the shelf beside the pointer; three turns, slow moves, a drag of
# text and a second shake in the same drag do not; after closing it, the next drag opens it again.
# Usage: shelf-end-to-end.sh <quorvant binary> <drag owner binary> <screens folder>
set -euo pipefail
bin=$1
owner=$2
screens=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$screens"
. "$here/../../xsession.sh"
need Xvfb openbox xdotool xwd xprop python3
start_session 1280x800

shelf_window() { xdotool search --onlyvisible --name '^Shelf$' 2>/dev/null | head -1; }
shown() { [ -n "$(shelf_window)" ]; }
hidden() { ! shown; }

start_wm
mkfifo "$work/owner.in"
"$owner" <"$work/owner.in" >"$work/owner.out" &
track $!
exec 4>"$work/owner.in"
# A new drag: the stand-in takes the selection again, offering files or text.
drag() {
    local before
    before=$(grep -c owned "$work/owner.out" || true)
    echo "$1" >&4
    owned_more() { [ "$(grep -c owned "$work/owner.out" || true)" -gt "$before" ]; }
    within 3000 owned_more || fail "the stand-in did not take the drag selection"
}
# Holds the button at (400, 400), moves by $2 px to and fro $1 times, $3 s apart, and lets go.
shake() {
    local turns=$1 step=$2 pause=$3 x=400 args=(mousemove 400 400 sleep 0.1 mousedown 1)
    for ((i = 0; i < turns; i++)); do
        if ((i % 2 == 0)); then x=$((400 + step)); else x=400; fi
        args+=(sleep "$pause" mousemove "$x" 400)
    done
    args+=(sleep 0.3)
    xdotool "${args[@]}"
    xdotool mouseup 1
    sleep 0.8  # the turns grow old
}

start_program "$bin" '"module.shelfShake": true'
close_shelf() {
    read -r px py < <(xdotool getwindowgeometry "$(shelf_window)" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
    xdotool mousemove --sync $((px + 220 - 20)) $((py + 20)) click 1
    within 3000 hidden || fail "the close button did not hide the shelf"
}

# Four turns within 0.6 s open it beside the pointer. The program listens once it has started,
# so the first drags are tried until it does.
until=$(($(now) + 60000))
while :; do
    drag files
    shake 4 40 0.05
    within 1000 shown && break
    [ "$(now)" -lt $until ] || fail "four turns within 0.6 s did not open the shelf"
done
read -r px py < <(xdotool getwindowgeometry "$(shelf_window)" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
# The pointer let go at x = 400: the shelf stands 24 px to its right.
[ "$px" -ge 420 ] && [ "$px" -le 428 ] || fail "the shelf is at x $px, not beside the pointer"
xwd -silent -id "$(shelf_window)" >"$work/shelf-e2e-open.xwd"
echo "four turns: shelf open at $px,$py"

# Closed with its button; the same drag shaken again leaves it closed.
close_shelf
shake 4 40 0.05
shown && fail "a second shake in the same drag opened the shelf"
echo "same drag: no shelf"

drag text
shake 6 40 0.05
shown && fail "a drag of text opened the shelf"
echo "text drag: no shelf"

drag files
shake 3 40 0.05
shown && fail "three turns opened the shelf"
echo "three turns: no shelf"

drag files
shake 12 5 0.03
shown && fail "slow moves opened the shelf"
echo "slow moves: no shelf"

# As a new user would: the next drag of files, shaken, opens it again.
drag files
shake 4 40 0.05
within 3000 shown || fail "the next drag did not open the shelf again"
echo "next drag: shelf open"
echo quit >&4

for dump in "$work"/*.xwd; do
    python3 "$here/../xwd-to-png.py" "$screens/$(basename "$dump" .xwd).png" <"$dump"
done
echo PASS
