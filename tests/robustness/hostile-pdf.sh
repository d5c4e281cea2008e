#!/bin/bash
# Tiny PDFs that ask for enormous work: a picture declaring ten billion pixels, drawing
# instructions that inflate to hundreds of megabytes (drawn, stamped or laid out), and a page of
# slow drawing. Each run ends
# promptly with one sentence (or an output), and a stop signal during the drawing ends the run
# at once. The time limits are generous: they only tell a prompt end from minutes of work.
# Usage: hostile-pdf.sh QUORVANT
. "$(dirname "$0")/../scratch-home.sh"
# What is judged here is how a hostile file is refused, not leaks, which the unit and walk suites
# look for; LeakSanitizer's own tracer can crash at exit ("Tracer caught signal 11", a fault of the
# sanitizer runtime), so leak checking is off for these runs, as in full-disk-pdf.sh.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

python3 - <<'PY'
import zlib
import rawpdf
def pdf(path, content, resources=b"", extra=()):
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << "
            + resources + b" >> >>", content] + list(extra)
    rawpdf.write(path, objs)
def stream(entries, data):
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
# A grey picture declaring 100000 x 100000 samples, with a hundred kilobytes of them.
pdf("picture.pdf", stream(b"", b"q 612 0 0 792 0 0 cm /Im0 Do Q"), b"/XObject << /Im0 5 0 R >>",
    [stream(b"/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceGray "
            b"/BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(b"\0" * 100000))])
# 300 MB of blanks as drawing instructions, 300 KB packed.
z = zlib.compressobj(9)
blank = b" " * (1 << 20)
packed = b"".join(z.compress(blank) for _ in range(300)) + z.flush()
pdf("bomb.pdf", stream(b"/Filter /FlateDecode", packed))
# Two hundred thousand fills of the whole page: minutes of drawing in a few kilobytes.
pdf("slow.pdf", stream(b"/Filter /FlateDecode", zlib.compress(b"0.5 g 0 0 612 792 re f\n" * 200000)))
PY
[ -s slow.pdf ] || exit 1

failures=0
# A run that must end within 120 s with exit status 1 and one sentence holding `words`, leaving
# the output folder empty.
refused() {
    local words=$1
    shift
    rm -rf "$work/out"/* "$work/out"/.[!.]* 2>/dev/null
    timeout -s KILL 120 "$q" run "$@" -o "$work/out" >"$work/stdout" 2>"$work/stderr" </dev/null
    local status=$?
    local left
    left=$(find "$work/out" -mindepth 1 | wc -l)
    if [ $status -ne 1 ] || [ "$(wc -l <"$work/stderr")" -ne 1 ] ||
        ! grep -q "$words" "$work/stderr" || [ "$left" -ne 0 ]; then
        echo "FAIL $* (status $status, $left items left):"
        sed 's/^/    /' "$work/stderr" | head -5
        failures=$((failures + 1))
    else
        echo "ok   $*: $(cat "$work/stderr")"
    fi
}

refused "256 megapixels" pdf2img.png picture.pdf
refused "256 megapixels" pdf2img.jpg picture.pdf
refused "256 MB of drawing instructions" pdf2img.png bomb.pdf
# Placing pages on new ones unpacks their drawing instructions whole: far more than the file
# holds is refused before anything is unpacked into memory.
refused "decompression bomb" pdflayout.nup bomb.pdf
refused "decompression bomb" pdflayout.booklet bomb.pdf

# A mark added to a document's own pages leaves their drawing instructions packed as they came:
# the run ends promptly, in bounded memory, and the page's stream is carried over unread.
for mode in pdfstamp.watermark pdfstamp.numbers pdfsign.typed; do
    rm -rf "$work/out"/* "$work/out"/.[!.]* 2>/dev/null
    if out=$(timeout -s KILL 120 "$q" run "$mode" bomb.pdf -o "$work/out" 2>"$work/stderr" </dev/null) &&
        [ "$(qpdf --show-npages "$out" 2>/dev/null)" = 1 ]; then
        echo "ok   $mode bomb.pdf: marked without unpacking the page"
    else
        echo "FAIL $mode bomb.pdf:"
        sed 's/^/    /' "$work/stderr" | head -5
        failures=$((failures + 1))
    fi
done

# A stop signal while the slow page is being drawn: the run ends within seconds with 128 + 15
# and leaves nothing behind.
rm -rf "$work/out"/* "$work/out"/.[!.]* 2>/dev/null
"$q" run pdf2img.png slow.pdf -o "$work/out" >/dev/null 2>"$work/stderr" </dev/null &
pid=$!
for _ in $(seq 600); do
    [ -n "$(find "$work/out" -mindepth 1 -name '.quorvant-*' -print -quit)" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
done
sleep 1
kill -TERM $pid 2>/dev/null
status=
for _ in $(seq 100); do
    if ! kill -0 $pid 2>/dev/null; then
        wait $pid
        status=$?
        break
    fi
    sleep 0.1
done
if [ -z "$status" ]; then
    kill -KILL $pid 2>/dev/null
    wait $pid 2>/dev/null
    echo "FAIL pdf2img.png slow.pdf still drawing ten seconds after SIGTERM"
    failures=$((failures + 1))
elif [ "$status" -ne 143 ] || [ -n "$(find "$work/out" -mindepth 1 -print -quit)" ]; then
    echo "FAIL pdf2img.png slow.pdf stopped with status $status, leaving:"
    find "$work/out" -mindepth 1 | sed 's/^/    /' | head -5
    failures=$((failures + 1))
else
    echo "ok   pdf2img.png slow.pdf stopped by SIGTERM"
fi

[ $failures -eq 0 ]
