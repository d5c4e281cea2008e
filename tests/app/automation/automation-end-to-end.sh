#!/usr/bin/env bash
# The built desktop program on an X server of its own with a window manager and the clipboard
# history, text expander and folder actions on: copies made with xclip are listed by Ctrl+Alt+V
# and pasted back into a text field; a password manager's copy is never listed; ";shrug" typed in
# the field turns into the shrug and the clipboard holds its old text again 0.4 s later; three
# images dropped into a watched folder, one written over 3 s, come out as three complete PNGs.
# Usage: automation-end-to-end.sh <quorvant binary> <screens folder>
set -euo pipefail
bin=$1
screens=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$screens"
. "$here/../../xsession.sh"
need Xvfb openbox xdotool xclip xwd python3 convert identify
start_session 1440x900
mkdir -p "$XDG_CONFIG_HOME/Quorvant" "$HOME/.local/share/Quorvant" "$work/drop" "$work/src"
cat >"$HOME/.local/share/Quorvant/folder-actions.json" <<JSON
[{"command": "imgconvert.png", "enabled": true, "folder": "$work/drop",
  "id": "0C4E6F0A-8B1D-4F59-9A53-2B7C1E4D5F60", "params": {}}]
JSON

field() { cat "$work/field.txt" 2>/dev/null; }
field_is() { [ "$(field)" = "$1" ]; }
board_is() { [ "$(board)" = "$1" ]; }
not_shown() { ! panel_shown; }
active_is_not() { [ "$(xdotool getactivewindow 2>/dev/null)" != "$1" ]; }
board() { xclip -selection clipboard -o 2>/dev/null; }
panel_shown() { xdotool search --onlyvisible --name '^Clipboard history$' >/dev/null 2>&1; }
copy() { printf '%s' "$1" | xclip -selection clipboard; }

start_wm
export QT_QPA_PLATFORM=xcb
python3 "$here/text-field.py" "$work/field.txt" &
track $!
fieldwin=$(find_window --name '^Field$')
start_program "$bin" '"module.clipboard": true, "module.expander": true, "module.folderActions": true'

focus_field() {
    local until=$(($(now) + 15000)) next=0
    while [ "$(xdotool getactivewindow 2>/dev/null)" != "$fieldwin" ]; do
        [ "$(now)" -lt $until ] || fail "the text field did not take the keyboard"
        if [ "$(now)" -ge $next ]; then
            xdotool mousemove --sync 290 70 click 1
            next=$(($(now) + 500))
        fi
        sleep 0.02
    done
}
open_panel() {
    local until=$(($(now) + 20000))
    xdotool key ctrl+alt+v
    while ! within 500 panel_shown; do
        [ "$(now)" -lt $until ] || fail "Ctrl+Alt+V did not open the clipboard panel"
        xdotool key ctrl+alt+v
    done
    within 5000 active_is_not "$fieldwin" ||
        fail "the panel did not take the keyboard"
}

# The program polls twice a second: each copy is given time to be seen. The first copy is
# repeated until the program, started meanwhile, has its hot key (it then records too).
focus_field
open_panel
xdotool key Escape
within 3000 not_shown ||
    fail "Escape did not close the panel"
copy alpha
sleep 1.2
copy beta
sleep 1.2
python3 "$here/text-field.py" --secret hunter2 &
secret=$!
track $secret
within 5000 board_is hunter2 ||
    fail "the password manager's copy did not reach the clipboard"
sleep 1.2
kill $secret
copy "plain text"
sleep 1.2

# Ctrl+Alt+V lists what was copied: "alp" and Return pastes alpha into the field.
focus_field
open_panel
xdotool type --delay 30 alp
xwd -silent -id "$(xdotool search --onlyvisible --name '^Clipboard history$' | head -1)" \
    >"$work/clipboard-e2e-search.xwd"
xdotool key Return
within 5000 field_is alpha ||
    fail "Return did not paste alpha"
[ "$(board)" = alpha ] || fail "the picked text is not on the clipboard"
echo "alpha pasted"

# The second copy is listed too; the password manager's is not.
for query in beta hunter2; do
    focus_field
    open_panel
    xdotool type --delay 30 "$query"
    xdotool key Return
    sleep 1
    panel_shown && xdotool key Escape
done
case "$(field)" in
    *hunter2*) fail "the password manager's copy was recorded" ;;
    alphabeta) echo "beta pasted, the secret never listed" ;;
    *) fail "the field does not hold alphabeta" ;;
esac

# The expander: ";shrug" becomes the shrug, and the clipboard holds its text again after 0.4 s.
focus_field
copy "old text"
sleep 0.3
xdotool type --delay 40 ';shrug'
within 5000 field_is 'alphabeta¯\_(ツ)_/¯' ||
    fail "the shrug was not expanded"
sleep 0.6
[ "$(board)" = "old text" ] || fail "the clipboard does not hold its old text"
echo "shrug expanded, clipboard put back"

# Folder actions: two images dropped at once, one written over 3 s.
convert -size 320x240 xc:red "$work/src/red.jpg"
convert -size 320x240 xc:blue "$work/src/blue.jpg"
convert -size 320x240 xc:lime "$work/src/slow.jpg"
cp "$work/src/red.jpg" "$work/src/blue.jpg" "$work/drop/"
size=$(stat -c %s "$work/src/slow.jpg")
part=$(((size + 2) / 3))
# Quiet for longer than the 1.5 s settling time between the parts, as a slow copy can be.
{
    for i in 0 1 2; do
        dd if="$work/src/slow.jpg" bs="$part" skip=$i count=1 status=none
        if [ $i -lt 2 ]; then sleep 1.6; fi
    done
} >"$work/drop/slow.jpg"
pngs() { find "$work/drop/Quorvant" -name '*.png' 2>/dev/null | wc -l; }
three() { [ "$(pngs)" -ge 3 ]; }
within 30000 three ||
    fail "folder actions made $(pngs) PNGs, not 3"
sleep 2
[ "$(pngs)" -eq 3 ] || fail "folder actions made $(pngs) PNGs, not 3"
for png in "$work/drop/Quorvant"/*.png; do
    [ "$(identify -format '%m %wx%h' "$png")" = "PNG 320x240" ] || fail "$png is not a whole image"
done
slowpng=$(ls "$work/drop/Quorvant"/slow*.png | head -1)
# A half-written JPEG decodes grey at the bottom: the bottom strip must be the whole green.
[ "$(convert "$slowpng" -crop 320x20+0+220 +repage -format '%[fx:mean.g>0.8 && mean.r<0.2 ? 1 : 0]' info:)" = 1 ] ||
    fail "the slowly written image was converted half-written"
echo "three complete PNGs"

for dump in "$work"/*.xwd; do
    python3 "$here/../xwd-to-png.py" "$screens/$(basename "$dump" .xwd).png" <"$dump"
done
echo PASS
