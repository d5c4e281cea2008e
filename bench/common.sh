# Sourced by every bench script, before anything else: strict mode, the C.UTF-8 locale and UTC
# (a script that needs another zone exports it afterwards), the repository's top folder, the build
# folder (the script's first argument, build/release by default) and its quorvant, and a scratch
# folder `work` removed on exit (a script with more to clean sets its own trap, removing it too).
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The tests' Python helpers (rawpdf) for the scripts' inline Python, left uncompiled in the tree.
export PYTHONPATH="$top/tests${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
build=${1:-$top/build/release}
q="$build/bin/quorvant"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Stops with a pointer to scripts/packages.txt when a peer program is not installed.
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "missing: $tool (see scripts/packages.txt)" >&2; exit 2; }
    done
}

# Stops when the build folder holds no quorvant.
need_release() {
    [ -x "$q" ] || { echo "no $q: build the release first" >&2; exit 2; }
}

# ---- The desktop program on an X server of the script's own (with tests/xsession.sh sourced).

# desktop_home: a private home, configuration and runtime folder under $work, for Qt on X11, with
# the welcome tour marked done.
desktop_home() {
    export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quorvant" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    printf '{"onboarded": true}\n' >"$XDG_CONFIG_HOME/Quorvant/defaults.json"
}

# start_program_idle: the tray program in the background ($pid), waiting until it answers on its
# socket, then two seconds more.
start_program_idle() {
    "$q" >"$work/out.log" 2>&1 &
    pid=$!
    track $pid
    within 30000 test -S "$XDG_RUNTIME_DIR/quorvant/app.socket" ||
        { echo "the program didn't start within 30 s" >&2; exit 1; }
    sleep 2
}

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
# goal <value> <limit>: "met" or "missed".
goal() { awk -v v="$1" -v g="$2" 'BEGIN {print (v <= g) ? "met" : "missed"}'; }

# close <window name>: the window manager's own close (Alt+F4), as a person would.
close() {
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "no window \"$1\"" >&2; return 1; }
    timeout 5 xdotool windowactivate --sync "$id" key alt+F4 || true
    sleep 0.5
}

# window_processes: the ids of the window processes the program ($pid) runs now.
window_processes() { pgrep -P "$pid" 2>/dev/null || true; }

# program_windows: every window that shows of the program ($pid) and of the window processes it
# started (the PDF editor, the annotation editor and the calendar run in those).
program_windows() {
    local p
    for p in "$pid" $(window_processes); do
        xdotool search --onlyvisible --pid "$p" 2>/dev/null || true
    done
}

# close_all: the window manager's close for every window of the program that shows.
close_all() {
    local id
    for _ in 1 2 3; do
        for id in $(program_windows); do
            timeout 5 xdotool windowactivate --sync "$id" key alt+F4 2>/dev/null || true
            sleep 0.3
        done
        xdotool key Escape 2>/dev/null || true
        sleep 0.5
    done
}

# tour_palette_toolbox: the welcome tour, the palette and the toolbox, each opened and closed.
tour_palette_toolbox() {
    timeout 20 "$q" --onboarding welcome; sleep 1; close "Welcome to Quorvant"
    # Closing the tour opens the toolbox.
    close Quorvant
    timeout 20 "$q" --palette; sleep 1; xdotool key Escape; sleep 0.5
    timeout 20 "$q" --toolbox; sleep 1; close Quorvant
}

# editor_documents: what the editors open, $work/notes.pdf (one page of text, through qpdf) and
# $work/shot.png.
editor_documents() {
    printf '%%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>> endobj\n4 0 obj <</Length 36>> stream\nBT /F1 24 Tf 72 700 Td (Hello) Tj ET\nendstream endobj\n5 0 obj <</Type/Font/Subtype/Type1/BaseFont/Helvetica>> endobj\ntrailer <</Root 1 0 R>>\n%%%%EOF\n' >"$work/raw.pdf"
    qpdf "$work/raw.pdf" "$work/notes.pdf" 2>/dev/null || true
    [ -s "$work/notes.pdf" ] || { echo "qpdf didn't write the PDF" >&2; exit 1; }
    vips black "$work/shot.png" 1200 800 --bands 3
}

# ---- Peak memory and stop latency of one run of a text or data tool.

# peak_kb INPUT COMMAND…: the peak resident size in kB of COMMAND reading INPUT on standard input,
# then a space and its exit status; a run still going after five minutes is stopped (status 124).
peak_kb() {
    local input=$1
    shift
    local status=0
    /usr/bin/time -f %M -o "$work/peak" timeout 300 "$@" <"$input" >/dev/null 2>"$work/peak-stderr" ||
        status=$?
    echo "$(tail -1 "$work/peak") $status"
}

# stop_seconds AFTER INPUT COMMAND…: seconds from a TERM sent AFTER seconds into the run of COMMAND
# to its exit, or "done" when it ended before.
stop_seconds() {
    local after=$1 input=$2
    shift 2
    # INT and TERM as usual: a script's background jobs would have INT ignored.
    env --default-signal=INT,TERM "$@" <"$input" >/dev/null 2>/dev/null &
    local pid=$! start end
    sleep "$after"
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" 2>/dev/null || true
        echo done
        return
    fi
    start=$(date +%s.%N)
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f s", b - a}'
}

# tool_row LABEL INPUT PROGRAM TOOL [ARGUMENTS…]: one line for `PROGRAM run TOOL`: the input's
# size, the peak memory and its multiple of the input (a run that failed or was stopped marked
# so), then the stop latency of a TERM sent STOP_AFTER (3 by default) seconds in.
tool_row() {
    local label=$1 input=$2 program=$3
    shift 3
    local bytes figures kb status stop note=""
    bytes=$(stat -c %s "$input")
    figures=$(peak_kb "$input" "$program" run "$@")
    kb=${figures% *}
    status=${figures#* }
    [ "$status" = 0 ] || note="  (exit $status: $(head -c 80 "$work/peak-stderr" | tr '\n' ' '))"
    stop=$(stop_seconds "${STOP_AFTER:-3}" "$input" "$program" run "$@")
    awk -v l="$label" -v kb="$kb" -v s="$bytes" -v stop="$stop" -v note="$note" 'BEGIN {
        printf "%-36s %6.0f MB %7.0f MB %5.1f×  stop %s%s\n", l, s / 1048576, kb / 1024,
            kb * 1024 / s, stop, note }'
}
