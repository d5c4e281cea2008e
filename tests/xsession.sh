# Shared by the scripts that run the built program on an X server of their own (sourced, not run):
#   need TOOL…           stops with "missing TOOL" when one isn't installed
#   start_session WxH    a fresh work folder ($work) removed on exit, Xvfb at that size, and a
#                        private home, configuration and runtime folder, with LC_ALL and TZ pinned
#   start_xvfb WxH       only the X server, for a script that has its own $work and calls
#                        `cleanup` on exit
#   start_session dual   the same session on Xorg's dummy driver with two 1280 × 800 monitors side
#                        by side (Xvfb has one); exits 77 (skipped) where Xorg can't start
#   track PID            a process to stop on exit
#   start_program BIN [JSON-PAIRS]
#                        the desktop program on the X server (output in $work/out.log), set up
#                        before (the welcome tour stays closed), with the settings' extra pairs,
#                        e.g. '"module.clipboard": true'
#   start_wm             openbox as the window manager, waiting until it shows windows
#   start_tray           the project's own tray manager (bench/tray-host.c, built here into $work):
#                        a panel at the top left of the screen that takes in every tray icon
#   letter_pdf FILE      a one-page PDF with a line of text, for the PDF editor
#   find_window ARGS…    the first visible window `xdotool search --onlyvisible ARGS…` finds,
#                        waiting up to 20 s for it (stops with a message instead of waiting forever)
#   now                  milliseconds since the epoch
#   within MS COMMAND…   waits up to MS milliseconds for the command to succeed
#   fail MESSAGE         stops with the message and the program's output
# The scripts keep `set -euo pipefail` themselves.

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
    done
}

pids=()
track() { pids+=("$1"); }

# Whether a process of ours still runs (one that ended but is not yet waited for does not).
running() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# The last started ends first, so the program goes before the X server it draws on. A process
# still running 30 s after it was asked to end has hung: it is killed and the script fails, naming
# it, instead of waiting for good.
cleanup() {
    local status=$? i p until
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        kill "$p" 2>/dev/null || continue
        until=$(($(now) + 30000))
        while running "$p" && [ "$(now)" -lt $until ]; do sleep 0.05; done
        if running "$p"; then
            echo "FAIL: $(cat "/proc/$p/comm" 2>/dev/null) (pid $p) was still running 30 s after it was asked to end" >&2
            kill -9 "$p" 2>/dev/null || true
            status=1
        fi
    done
    wait 2>/dev/null || true
    rm -rf "$work"
    exit "$status"
}

# Without resets when the last client goes: a reset drops a connection made meanwhile.
start_xvfb() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$1x24" >/dev/null 2>&1 &
    track $!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    export DISPLAY=:$(head -1 "$work/display")
}

# Two monitors, DUMMY0 at 0,0 and DUMMY1 at 1280,0, each 1280 × 800, as the display's RandR
# monitors. The dummy driver needs Xorg itself, which runs only where it may take a virtual console.
start_dual_display() {
    need Xorg xrandr
    mkdir -p "$work/xorg.d"
    cat >"$work/xorg.conf" <<'CONF'
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 64000
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 2560 800
    EndSubSection
EndSection
CONF
    exec 3>"$work/display"
    Xorg -displayfd 3 -noreset -nolisten tcp -novtswitch -config "$work/xorg.conf" \
        -configdir "$work/xorg.d" -logfile "$work/xorg.log" >/dev/null 2>&1 &
    track $!
    for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
    if [ ! -s "$work/display" ]; then
        echo "SKIP: Xorg with the dummy driver didn't start here" >&2
        exit 77
    fi
    export DISPLAY=:$(head -1 "$work/display")
    xrandr --newmode 1280x800 83.50 1280 1352 1480 1680 800 803 809 831 -hsync +vsync
    xrandr --addmode DUMMY0 1280x800
    xrandr --addmode DUMMY1 1280x800
    xrandr --output DUMMY0 --mode 1280x800 --pos 0x0 --primary \
        --output DUMMY1 --mode 1280x800 --pos 1280x0
}

start_session() {
    work=$(mktemp -d)
    trap cleanup EXIT
    if [ "$1" = dual ]; then start_dual_display; else start_xvfb "$1"; fi
    export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export LC_ALL=C.UTF-8 TZ=UTC
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS
}

start_wm() {
    need openbox xprop xclock xdotool
    openbox --sm-disable >/dev/null 2>&1 &
    track $!
    # It names itself on the root window early in its start, while a window that asks to be shown
    # in the next moments can still go unanswered and stay hidden for good. Ready once it has
    # shown a probe window; a probe left hidden is closed and another one tried.
    local until=$(($(now) + 20000)) probe
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        [ "$(now)" -lt $until ] || { echo "the window manager did not start" >&2; exit 1; }
        sleep 0.05
    done
    while :; do
        xclock -geometry 40x40+0+0 >/dev/null 2>&1 &
        probe=$!
        if within 1000 sh -c 'xdotool search --onlyvisible --class xclock >/dev/null 2>&1'; then
            kill $probe
            wait $probe 2>/dev/null || true
            within 5000 sh -c '! xdotool search --class xclock >/dev/null 2>&1' || true
            return 0
        fi
        kill $probe
        wait $probe 2>/dev/null || true
        [ "$(now)" -lt $until ] || { echo "the window manager shows no windows" >&2; exit 1; }
    done
}

start_program() {
    mkdir -p "$XDG_CONFIG_HOME/Quorvant"
    printf '{"onboarded": true%s}\n' "${2:+, $2}" >"$XDG_CONFIG_HOME/Quorvant/defaults.json"
    export QT_QPA_PLATFORM=xcb
    "$1" >"$work/out.log" 2>&1 &
    app=$!
    track $app
}

start_tray() {
    need cc pkg-config
    local top
    top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    # shellcheck disable=SC2046
    cc -O1 "$top/bench/tray-host.c" -o "$work/tray-host" $(pkg-config --cflags --libs xcb)
    "$work/tray-host" "$work/tray-docked" >"$work/tray.log" 2>&1 &
    track $!
    within 10000 grep -q ready "$work/tray.log" || { echo "the tray did not start" >&2; exit 1; }
}

letter_pdf() {
    python3 - "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)" "$1" <<'PDF'
import sys
sys.path.insert(0, sys.argv[1])
import rawpdf
text = b"BT /F1 24 Tf 72 700 Td (A letter to be edited) Tj ET"
rawpdf.write(sys.argv[2], [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
    b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream",
])
PDF
}

now() { date +%s%3N; }

find_window() {
    local until=$(($(now) + 20000)) id
    while :; do
        id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        [ "$(now)" -lt $until ] || { echo "no window for: $*" >&2; return 1; }
        sleep 0.05
    done
}

within() {
    local until=$(($(now) + $1))
    shift
    until "$@"; do
        [ "$(now)" -lt $until ] || return 1
        sleep 0.02
    done
}

fail() {
    echo "FAIL: $*" >&2
    cat "$work/out.log" >&2 || true
    exit 1
}

# A sound server of the session's own (sourced scripts; needs $work): PulseAudio with a silent
# output ("quorvant_null", the default sink, whose monitor is the computer's sound) and a 440 Hz sine
# wave as the default microphone ("quorvant_sine"). Exports PULSE_SERVER.
start_pulse() {
    need pulseaudio pactl
    mkdir -p "$work/pulse"
    HOME="$work/pulse" XDG_RUNTIME_DIR="$work/pulse" pulseaudio --daemonize=no -n --exit-idle-time=-1 \
        --disable-shm=yes --log-target=stderr \
        -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
        -L "module-null-sink sink_name=quorvant_null" \
        -L "module-sine-source source_name=quorvant_sine frequency=440" \
        >"$work/pulse/log" 2>&1 &
    track $!
    export PULSE_SERVER="unix:$work/pulse/native"
    for _ in $(seq 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
    pactl set-default-sink quorvant_null && pactl set-default-source quorvant_sine ||
        { cat "$work/pulse/log" >&2; echo "the sound server didn't start" >&2; exit 1; }
}
