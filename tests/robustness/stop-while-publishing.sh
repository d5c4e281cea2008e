#!/bin/bash
# A stop that comes while outputs are being published, on a disk whose flushes are slow (a network
# or USB disk, played by slow-sync.c in front of the C library's fsync: a second each, and a
# numbered mark as each begins): the run ends within moments of SIGTERM with
# 143, says "Cancelled." and nothing else, and leaves its output folder as it was before it
# started, outputs it had already named included.
# Usage: stop-while-publishing.sh QUORVANT
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scratch-home.sh"

cc -shared -fPIC -o slow.so "$here/slow-sync.c" || exit 1
preload="$work/slow.so"
# A sanitizer build wants its runtime first among the libraries.
asan=$(ldd "$q" | awk '/libasan/ {print $3}')
[ -n "$asan" ] && preload="$asan:$preload"

# Inputs: 11 MB to split into 11 parts, two pictures, a PDF of three pages.
head -c $((11 << 20)) /dev/urandom >big.bin
vips gaussnoise a.png 400 300 && vips gaussnoise b.png 400 300 || exit 1
"$q" run img2pdf.fit a.png -o "$work" >/dev/null || exit 1
qpdf --empty --pages a-images.pdf 1,1,1 -- three.pdf || exit 1

failures=0
# stopped WHAT MARK COMMAND…: runs the command into a fresh folder holding one file already, sends
# SIGTERM as flush number MARK begins, and judges how the run ended.
stopped() {
    local what=$1 mark=$2
    shift 2
    local out="$work/out" marks="$work/marks"
    rm -rf "$out" "$marks"
    mkdir -p "$out" "$marks"
    echo kept >"$out/already here.txt"
    local before
    before=$(cd "$out" && find . -printf '%p %s\n' | sort)
    env LD_PRELOAD="$preload" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0" \
        SLOW_SYNC_MARKS="$marks" "$q" run "$@" -o "$out" >/dev/null 2>"$work/stderr" </dev/null &
    local pid=$! waited=0
    while [ ! -e "$marks/$mark" ] && kill -0 $pid 2>/dev/null && [ $waited -lt 3000 ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    local reached=no
    [ -e "$marks/$mark" ] && reached=yes
    local start end status
    start=$(date +%s%N)
    kill -TERM $pid 2>/dev/null
    wait $pid
    status=$?
    end=$(date +%s%N)
    local seconds=$(((end - start) / 1000000000))
    local after
    after=$(cd "$out" && find . -printf '%p %s\n' | sort)
    # A generous bound: the flush under way ends within a second, the rest within moments (the
    # benchmark bench/stop-latency.sh gives the figures).
    if [ $reached != yes ] || [ $status -ne 143 ] || [ "$(cat "$work/stderr")" != "Cancelled." ] ||
        [ "$before" != "$after" ] || [ $seconds -ge 10 ]; then
        echo "FAIL $what (flush $mark reached: $reached, status $status, ${seconds} s):"
        sed 's/^/    /' "$work/stderr" | head -5
        diff <(echo "$before") <(echo "$after") | sed 's/^/    /' | head -10
        failures=$((failures + 1))
    else
        echo "ok   $what: ended ${seconds} s after the signal"
    fi
}

# The parts are flushed one by one before any takes its name: stopped at the third.
stopped "split, while its parts are flushed" 3 split.split -p mb=1 big.bin
# The archive's one flush.
stopped "zip, while it is flushed" 1 archive.zip a.png b.png
# The first picture's copy is flushed (1) and named, its folder flushed (2); stopped as the
# second's is flushed, the first is taken back.
stopped "image conversion, one copy already named" 3 imgconvert.jpg a.png b.png
# A folder of pages: each page flushed, then the folder.
stopped "PDF pages split, while the folder is flushed" 2 pdfpages.split -p n=1 three.pdf

[ $failures -eq 0 ]
