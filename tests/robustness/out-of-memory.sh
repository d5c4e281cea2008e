#!/bin/bash
# Runs that run out of memory, in the program's own code or inside a library, end within moments
# with exit status 1 and one sentence, and a stop still ends them; and a file whose bytes are no
# format the image tools read is never handed to ImageMagick, which serves only BMP and ICO here
# and whose own fatal path, out of memory, never returns.
# Usage: out-of-memory.sh QUORVANT
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scratch-home.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

printf 'not an image' >bad.png
printf '<svg xmlns="http://www.w3.org/2000/svg"><text>not either</text></svg>' >bad.jpg
vips gaussnoise good.png 300 200 && vips copy good.png good.bmp || exit 1
"$q" run img2pdf.fit good.png -o "$work" >/dev/null || exit 1
yes 'The quick brown fox jumps over the lazy dog.' | head -c 50000000 >long.txt

failures=0
fail() {
    echo "FAIL $1"
    sed 's/^/    /' "$work/stderr" | head -5
    failures=$((failures + 1))
}

# Which files ImageMagick is asked about (magick-asked.c in front of it): a BMP, whose first bytes
# say so, and nothing else, whatever its name says.
cc -shared -fPIC -o asked.so "$here/magick-asked.c" -ldl || exit 1
preload="$work/asked.so"
asan=$(ldd "$q" | awk '/libasan/ {print $3}')
[ -n "$asan" ] && preload="$asan:$preload"
asked() {
    local what=$1 expect=$2
    shift 2
    rm -f "$work/asked"
    env LD_PRELOAD="$preload" MAGICK_ASKED_MARK="$work/asked" \
        ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" \
        "$q" run "$@" -o out >/dev/null 2>"$work/stderr" </dev/null
    local got=no
    [ -e "$work/asked" ] && got=yes
    if [ $got != "$expect" ]; then
        fail "$what: ImageMagick asked: $got"
    else
        echo "ok   $what: ImageMagick asked: $got"
    fi
}
asked "a text file named .png" no imgresize bad.png
asked "an SVG named .jpg" no imgconvert.png bad.jpg
asked "a BMP" yes imgconvert.png good.bmp

# within LIMIT COMMAND…: starts the command within LIMIT KiB of address space, as `pid`, its
# standard input the file `input` names (nothing when it is empty).
input=
within() {
    local limit=$1
    shift
    rm -rf out && mkdir out
    (ulimit -v "$limit" && exec "$q" run "$@" -o out) >/dev/null 2>"$work/stderr" \
        <"${input:-/dev/null}" &
    pid=$!
}

# ends_within TENTHS: waits that many tenths of a second for `pid` to end, its exit status then
# in `status`; false, with the process killed, if it is still running.
ends_within() {
    local waited=0
    while kill -0 $pid 2>/dev/null && [ $waited -lt "$1" ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 $pid 2>/dev/null; then
        kill -KILL $pid
        wait $pid 2>/dev/null
        return 1
    fi
    wait $pid
    status=$?
}

# judge WHAT LIMIT SENTENCE COMMAND…: runs the command within LIMIT KiB of address space; it must
# end by itself, with 1 and one line on standard error (SENTENCE, when it isn't empty), or succeed
# silently.
judge() {
    local what=$1 limit=$2 sentence=$3 lines
    shift 3
    within "$limit" "$@"
    if ! ends_within 600; then
        fail "$what within $limit KiB: still running a minute later"
        return
    fi
    lines=$(wc -l <"$work/stderr")
    if [ $status -eq 0 ] && [ "$lines" -eq 0 ]; then
        echo "ok   $what within $limit KiB: done"
    elif [ $status -ne 1 ] || [ "$lines" -ne 1 ] ||
        { [ -n "$sentence" ] && [ "$(cat "$work/stderr")" != "$sentence" ]; }; then
        fail "$what within $limit KiB (status $status, $lines lines on standard error):"
    else
        echo "ok   $what within $limit KiB: $(cat "$work/stderr")"
    fi
}

# A stop while a run is short of memory still ends it, in moments.
stopped() {
    local what=$1 limit=$2
    shift 2
    within "$limit" "$@"
    sleep 0.3
    kill -TERM $pid 2>/dev/null
    if ! ends_within 100; then
        fail "$what within $limit KiB: still running ten seconds after SIGTERM"
        return
    fi
    echo "ok   $what within $limit KiB: ended with $status after SIGTERM"
}

# The sanitizers' shadow memory alone is larger than any of these limits: only a build without
# them runs so.
if [ -n "$asan" ]; then
    echo "skip the memory-limited runs: the sanitizers reserve more than the limits"
else
    for limit in 150000 200000 400000; do
        # A sound file fails only for want of memory, and says so.
        starved="Not enough memory for this input."
        judge "a text file resized" $limit "" imgresize bad.png
        judge "a picture resized" $limit "$starved" imgresize good.png
        judge "a PDF drawn as pictures" $limit "$starved" pdf2img.png good-images.pdf
        input=long.txt judge "a long text upper-cased" $limit "$starved" case.upper
    done
    stopped "a text file resized" 150000 imgresize bad.png
fi

[ $failures -eq 0 ]
