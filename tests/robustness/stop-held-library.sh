#!/bin/bash
# A stop that comes while the work is held inside a library call, where no code of the program's
# own looks at a stop request (hold-library.c in front of zlib's deflate: the call never returns):
# the run still ends within moments of SIGTERM with 143, says "Cancelled." and nothing else, and
# leaves its output folder as it was before it started, outputs it had already named included.
# Usage: stop-held-library.sh QUORVANT
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scratch-home.sh"

cc -shared -fPIC -o hold.so "$here/hold-library.c" -ldl || exit 1
preload="$work/hold.so"
# A sanitizer build wants its runtime first among the libraries.
asan=$(ldd "$q" | awk '/libasan/ {print $3}')
[ -n "$asan" ] && preload="$asan:$preload"

vips gaussnoise a.png 300 200 && vips gaussnoise b.png 300 200 || exit 1
printf 'Some text to pack.\n' >notes.txt

failures=0
# held WHAT WHEN COMMAND…: runs the command into a fresh folder holding one file already; its first
# deflate call once the file WHEN (in that folder; "-" for at once) exists never returns. SIGTERM
# goes as the call is held, and the run is judged.
held() {
    local what=$1 when=$2
    shift 2
    local out="$work/out" mark="$work/held"
    rm -rf "$out" "$mark"
    mkdir -p "$out"
    echo kept >"$out/already here.txt"
    local before
    before=$(cd "$out" && find . -printf '%p %s\n' | sort)
    local -a hold=(HOLD_LIBRARY_MARK="$mark")
    [ "$when" != - ] && hold+=(HOLD_LIBRARY_WHEN="$out/$when")
    env LD_PRELOAD="$preload" "${hold[@]}" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0" \
        "$q" run "$@" -o "$out" >/dev/null 2>"$work/stderr" </dev/null &
    local pid=$! waited=0
    while [ ! -e "$mark" ] && kill -0 $pid 2>/dev/null && [ $waited -lt 1200 ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    local reached=no
    [ -e "$mark" ] && reached=yes
    local start
    start=$(date +%s%N)
    kill -TERM $pid 2>/dev/null
    # A generous bound: the work has a second to come back, the rest takes moments.
    waited=0
    while kill -0 $pid 2>/dev/null && [ $waited -lt 200 ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    local ms=$((($(date +%s%N) - start) / 1000000)) status
    if kill -0 $pid 2>/dev/null; then
        kill -KILL $pid
        wait $pid 2>/dev/null
        status=hung
    else
        wait $pid
        status=$?
    fi
    local after
    after=$(cd "$out" && find . -printf '%p %s\n' | sort)
    if [ $reached != yes ] || [ "$status" != 143 ] || [ "$(cat "$work/stderr")" != "Cancelled." ] ||
        [ "$before" != "$after" ]; then
        echo "FAIL $what (held: $reached, status $status, $ms ms after the signal):"
        sed 's/^/    /' "$work/stderr" | head -5
        diff <(echo "$before") <(echo "$after") | sed 's/^/    /' | head -10
        failures=$((failures + 1))
    else
        echo "ok   $what: ended $ms ms after the signal"
    fi
}

# The first copy is named, then the second is held while libvips writes it.
held "image conversion, one copy already named" a-converted.png imgconvert.png a.png b.png
# An archive held while its first entry is packed.
held "zip, held as it packs" - archive.zip notes.txt a.png

[ $failures -eq 0 ]
