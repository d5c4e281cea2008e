#!/bin/bash
# Failing runs of the real program say one sentence of ours on standard error and nothing else:
# no library's warnings, criticals or connection notes. Usage: quiet-failures.sh QUORVANT
. "$(dirname "$0")/../scratch-home.sh"

python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + bytes((x * 7 + y * 3) % 256 for x in range(600 * 3)) for y in range(400))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 600, 400, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
open("good.png", "wb").write(png)
# Cut inside the header chunk: nothing of the picture can be read.
open("truncated.png", "wb").write(png[:20])
open("empty.png", "wb").write(b"")
open("broken.pdf", "wb").write(b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog")
PY

failures=0
# The run must fail and leave exactly one line, none of it a library's.
one_line() {
    local what=$1
    shift
    "$@" >"$work/stdout" 2>"$work/stderr" </dev/null
    local status=$?
    local lines
    lines=$(wc -l <"$work/stderr")
    if [ $status -eq 0 ] || [ "$lines" -ne 1 ] ||
        grep -Eq 'WARNING|CRITICAL|Connection (Error|Null)|\(process:|GLib|GModule|VIPS' "$work/stderr"; then
        echo "FAIL $what (status $status, $lines lines on standard error):"
        sed 's/^/    /' "$work/stderr" | head -20
        failures=$((failures + 1))
    else
        echo "ok   $what: $(cat "$work/stderr")"
    fi
}

one_line "a truncated PNG resized" "$q" run imgresize truncated.png -o out
one_line "an empty PNG converted" "$q" run imgconvert empty.png -o out
one_line "a missing picture resized" "$q" run imgresize missing.png -o out
one_line "a truncated PNG read for text" "$q" run ocr truncated.png
one_line "a broken PDF rendered" "$q" run pdf2img.png broken.pdf -o out
one_line "broken XML formatted" sh -c 'printf "<a><b></a>" | "$0" run xml' "$q"

# Under a tight address-space limit libvips and GLib fail to start their threads and modules.
# Only a build without the sanitizers can run so: their shadow memory alone is larger.
if ldd "$q" | grep -q libasan; then
    echo "skip the memory-limited runs: the sanitizers reserve more than the limit"
else
    for limit in 60000 150000 400000 1500000; do
        one_line "a truncated PNG resized within ${limit} KiB" \
            sh -c 'ulimit -v "$1" && exec "$0" run imgresize truncated.png -o out' "$q" "$limit"
        # A good picture: done silently, or refused in one line when the memory runs out.
        rm -rf "$work/out"/*
        if (ulimit -v "$limit" && exec "$q" run imgresize good.png -o out) >/dev/null \
            2>"$work/stderr"; then
            if [ -s "$work/stderr" ]; then
                echo "FAIL a picture resized within ${limit} KiB wrote to standard error:"
                sed 's/^/    /' "$work/stderr" | head -20
                failures=$((failures + 1))
            fi
        else
            one_line "a picture resized within ${limit} KiB" \
                sh -c 'ulimit -v "$1" && exec "$0" run imgresize good.png -o out' "$q" "$limit"
        fi
    done
fi

# A first run of an image tool, with nothing cached yet, writes nothing to standard error and
# maps no library that reaches for the system bus on its own (libzbar writes its connection
# failure there).
rm -rf "$work/out"/* "$XDG_CACHE_HOME"
LD_DEBUG=files "$q" run imgresize good.png -o out >"$work/stdout" 2>"$work/loaded"
if grep -Eq 'libzbar|libdbus' "$work/loaded"; then
    echo "FAIL a first image run maps $(grep -Eo 'libzbar[^ ]*|libdbus[^ ]*' "$work/loaded" | sort -u | tr '\n' ' ')"
    failures=$((failures + 1))
fi
rm -rf "$work/out"/* "$XDG_CACHE_HOME"
if ! "$q" run imgresize good.png -o out >"$work/stdout" 2>"$work/stderr" || [ -s "$work/stderr" ]; then
    echo "FAIL a first image run:"
    sed 's/^/    /' "$work/stderr" | head -20
    failures=$((failures + 1))
else
    echo "ok   a first image run is silent"
fi

[ $failures -eq 0 ]
