#!/usr/bin/env bash
# The built desktop program as the desktop's web browser, on an X server of its own with a
# window manager and a desktop of the test's own (three stand-in browsers whose program writes
# each link it gets into a file): a later start with a link hands it over; a rule for example.org
# sends docs.example.org straight to its browser; without a rule the picker at the pointer
# offers the three, "4" does nothing, "2" opens the second, Escape drops the link, and a pick with
# "Always open … here" on leaves one rule for the host, first, so the next link skips the
# question. Two links at once: one question, one link opened. A screen of the picker goes to the
# folder given second.
# Usage: browser-end-to-end.sh <quorvant binary> <screens folder>
set -euo pipefail
bin=$1
screens=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$screens"
. "$here/../../xsession.sh"
need Xvfb openbox xdotool xwd python3 update-desktop-database gio
start_session 1280x800
start_wm

# The desktop: only the test's programs, the real user's default browser untouched.
export XDG_DATA_HOME=$work/data XDG_DATA_DIRS=$work/system
export PATH="$(cd "$(dirname "$bin")" && pwd):$PATH"
apps=$XDG_DATA_HOME/applications
mkdir -p "$apps" "$XDG_DATA_DIRS" "$XDG_DATA_HOME/Quorvant" "$work/logs"
for key in alpha beta gamma; do
    printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$work/logs/$key.log" >"$work/logs/$key.sh"
    chmod +x "$work/logs/$key.sh"
    printf '[Desktop Entry]\nType=Application\nName=%s Browser\nExec=%s %%u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n' \
        "${key^}" "$work/logs/$key.sh" >"$apps/$key.desktop"
done
cp "$here/../../../data/quorvant.desktop" "$apps/"
update-desktop-database "$apps"
cat >"$XDG_DATA_HOME/Quorvant/browser-rules.json" <<JSON
[{"bundleID": "beta.desktop", "host": "example.org", "id": "2E0B8C1D-5A3F-4E6B-9C7D-1F2A3B4C5D6E"}]
JSON
# The order the picker lists them in: the desktop's, without the program itself.
mapfile -t order < <(gio mime x-scheme-handler/https |
    awk '/^Registered applications:/ {on = 1; next} /^[^\t]/ {on = 0} on {sub(/^\t/, ""); print}' |
    grep -v '^quorvant.desktop$')
[ "${#order[@]}" -eq 3 ] || { echo "FAIL: the desktop lists ${#order[@]} browsers" >&2; exit 1; }

xdotool mousemove 640 400
start_program "$bin" '"module.browserRouter": true'
socket=$XDG_RUNTIME_DIR/quorvant/app.socket
has_socket() { [ -S "$socket" ]; }
within 30000 has_socket || fail "the program did not start"

got() { grep -qxF "$2" "$work/logs/${1%.desktop}.log" 2>/dev/null; }
nobody_got() { ! cat "$work"/logs/*.log 2>/dev/null | grep -qxF "$1"; }
picker() { xdotool search --onlyvisible --name '^Open link with$' 2>/dev/null | head -1; }
picker_shown() { [ -n "$(picker)" ]; }
picker_gone() { ! picker_shown; }
# A later start hands the link over and exits.
hand() { "$bin" "$1" >/dev/null 2>&1; }
ask() {
    hand "$1"
    within 10000 picker_shown || fail "no question for $1"
    local win
    win=$(picker)
    within 5000 active_is "$win" || fail "the question did not take the keyboard"
}
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# A rule covers the host's subdomains: straight to its browser, no question.
hand https://docs.example.org/a
within 10000 got beta https://docs.example.org/a || fail "the rule did not send the link to Beta"
sleep 0.5
picker_gone || fail "a ruled link asked anyway"
echo "ruled link opened in Beta"

# No rule: the question, at the pointer.
ask https://news.test/one
xwd -silent -id "$(picker)" >"$work/browser-picker-e2e.xwd"
eval "$(xdotool getwindowgeometry --shell "$(picker)")"
[ "$X" -le 640 ] && [ $((X + WIDTH)) -ge 640 ] && [ "$Y" -le 400 ] ||
    fail "the question is not at the pointer ($X,$Y ${WIDTH}x$HEIGHT)"
xdotool key 4
sleep 0.5
picker_shown || fail "4 closed the question"
nobody_got https://news.test/one || fail "4 opened the link"
xdotool key 2
within 10000 got "${order[1]}" https://news.test/one || fail "2 did not open the second browser"
within 5000 picker_gone || fail "the question stayed after the pick"
echo "2 opened the link in ${order[1]}"

ask https://news.test/dropped
xdotool key Escape
within 5000 picker_gone || fail "Escape did not close the question"
sleep 0.5
nobody_got https://news.test/dropped || fail "Escape opened the link"
echo "Escape dropped the link"

# "Always open news.test here": the switch at the bottom left, then 3.
ask https://news.test/kept
eval "$(xdotool getwindowgeometry --shell "$(picker)")"
xdotool mousemove $((X + 31)) $((Y + HEIGHT - 30)) click 1
sleep 0.3
xdotool key 3
within 10000 got "${order[2]}" https://news.test/kept || fail "3 did not open the third browser"
rules=$XDG_DATA_HOME/Quorvant/browser-rules.json
first_rule() {
    python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); print(len(r), r[0]["host"], r[0]["bundleID"])' "$rules"
}
[ "$(first_rule)" = "2 news.test ${order[2]}" ] || fail "the rules are $(cat "$rules")"
hand https://news.test/again
within 10000 got "${order[2]}" https://news.test/again || fail "the remembered host asked again"
sleep 0.5
picker_gone || fail "the remembered host asked again"
echo "the remembered host opens in ${order[2]}"

# Two links at once, as a new user clicking twice: one question, which opens one of them.
hand https://twice.test/a &
one=$!
hand https://twice.test/b &
two=$!
wait $one $two || true
within 10000 picker_shown || fail "no question for two links"
sleep 0.5
[ "$(xdotool search --onlyvisible --name '^Open link with$' | wc -l)" -eq 1 ] ||
    fail "two questions are shown"
xdotool windowactivate --sync "$(picker)" 2>/dev/null || true
xdotool key 1
within 5000 picker_gone || fail "1 did not close the question"
opened_twice() {
    [ "$(cat "$work"/logs/*.log | grep -c '^https://twice.test/')" -ge 1 ]
}
within 10000 opened_twice || fail "neither link opened"
sleep 0.5
[ "$(cat "$work"/logs/*.log | grep -c '^https://twice.test/')" -eq 1 ] || fail "both links opened"
echo "two links: one question, one link opened"

python3 "$here/../xwd-to-png.py" "$screens/browser-picker-e2e.png" <"$work/browser-picker-e2e.xwd"
echo PASS
