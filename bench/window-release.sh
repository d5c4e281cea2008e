#!/usr/bin/env bash
# What the calendar and the recorder give back once closed: the tray program's idle memory (RSS)
# before any of them opened and after each was opened and closed again (twice, so that a second
# round shows nothing piling up), and which of their libraries are still mapped then. The peer is
# the program itself before the first window. It runs on an X server of its own with a window
# manager, a session bus of its own (Evolution Data Server starts on it for the calendar) and a
# sound server of its own (a sine wave as the microphone). The recorder records a voice memo and a
# dictation for two seconds each (its mode buttons clicked, then its Record key, Ctrl+Return), and
# is closed while it records; its webcam mode sets up Qt Multimedia, which has no camera here. Every wait has a limit.
# Figures (release build, Xvfb, Mesa's software OpenGL): 32.3 MB before any window; calendar
# +18.5 MB, the Evolution Data Server libraries it keeps mapped and the ICU data the time zones
# read; recorder +1.9 MB; a voice memo +6 MB (PulseAudio's client and the libraries that can't be
# unloaded: OpenSSL, x265, libopenmpt, libgme); dictation +0.5 MB; the webcam mode +83 MB, of which
# 64 MB are the OpenGL driver (LLVM, swrast) that the video preview loads and Qt keeps, the rest
# Qt Multimedia and GStreamer; the second round adds 1 MB over all five. With the modules kept
# loaded as before, the same run ended at +141 MB: the voice memo left +37 MB (FFmpeg), the
# dictation +42 MB (pocketsphinx and its model).
# Usage: bench/window-release.sh [build folder]   (default: build/release)
# Needs Xvfb, openbox, xdotool, xprop, xclock, dbus-daemon, pulseaudio and pactl.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_release
need Xvfb openbox xdotool xprop xclock dbus-daemon pulseaudio pactl
. "$top/tests/xsession.sh"
trap cleanup EXIT
start_xvfb 1280x800
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quorvant" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '{"onboarded": true}\n' >"$XDG_CONFIG_HOME/Quorvant/defaults.json"
start_wm
start_pulse
dbus-daemon --session --address="unix:path=$work/bus" --nofork >/dev/null 2>&1 &
track $!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
within 10000 test -S "$work/bus" || { echo "the session bus didn't start" >&2; exit 1; }

"$q" >"$work/out.log" 2>&1 &
pid=$!
track $pid
within 30000 test -S "$XDG_RUNTIME_DIR/quorvant/app.socket" ||
    { echo "the program didn't start within 30 s" >&2; exit 1; }
sleep 2

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
# held <pattern>: the file names of the mapped libraries that match.
held() {
    grep -oE '/[^ ]+\.so[.0-9]*$' "/proc/$pid/maps" | sort -u | grep -E "$1" |
        xargs -r -n1 basename | tr '\n' ' ' || true
}
# close_all: the window manager's close for every window of the program that shows, as a person
# would (Alt+F4).
close_all() {
    local id
    for _ in 1 2; do
        for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            timeout 5 xdotool windowactivate --sync "$id" key alt+F4 2>/dev/null || true
            sleep 0.3
        done
        sleep 0.5
    done
}
# pick <x>: opens the recorder and clicks the mode button at x (its row is at y 38).
pick() {
    timeout 20 "$q" --recorder >/dev/null 2>&1 || true
    sleep 2.5
    recorder=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1) || true
    [ -n "$recorder" ] || return 0
    timeout 5 xdotool windowactivate --sync "$recorder" 2>/dev/null || true
    xdotool mousemove --window "$recorder" "$1" 38 click 1 2>/dev/null || true
    sleep 1
}
# record <x>: the mode at x, recorded for two seconds, the window closed while it records.
record() {
    pick "$1"
    [ -n "$recorder" ] && timeout 5 xdotool key --window "$recorder" ctrl+Return 2>/dev/null || true
    sleep 2
    close_all
}
window() { timeout 20 "$q" "$1" >/dev/null 2>&1 || true; sleep 3; close_all; }

before=$(rss)
printf '%-44s idle RSS %6s MB\n' "before any window" "$(mb "$before")"
report() {
    sleep 4
    local now; now=$(rss)
    printf '%-44s idle RSS %6s MB  (%+.1f MB)\n' "$1" "$(mb "$now")" \
        "$(awk -v a="$now" -v b="$before" 'BEGIN {print (a - b) / 1024}')"
}
for round in 1 2; do
    window --calendar
    report "calendar opened and closed ($round)"
    window --recorder
    report "recorder opened and closed ($round)"
    record 212
    report "voice memo recorded, closed ($round)"
    record 289
    report "dictation recorded, closed ($round)"
    pick 137
    sleep 2
    close_all
    report "webcam mode opened, closed ($round)"
done
echo "still mapped, the windows' modules and what they loaded:"
echo "  window modules:   $(held 'libquorvant-app-(calendar|recorder)')"
echo "  layer modules:    $(held 'libquorvant-(recording|speech)')"
echo "  FFmpeg:           $(held 'lib(av|sw)[a-z]*\.so')"
echo "  pocketsphinx:     $(held 'lib(pocket|sphinx)')"
echo "  Evolution:        $(held 'lib(ecal|edataserver|ical)')"
echo "  Qt Multimedia:    $(held 'libQt6Multimedia|mediaplugin')"
echo "  GStreamer:        $(held 'libgst[a-z]*-1\.0')"
echo "memos written: $(find "$HOME" -name '*.m4a' | wc -l)"
