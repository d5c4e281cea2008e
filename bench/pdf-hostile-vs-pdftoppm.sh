#!/usr/bin/env bash
# PDF to PNG at 150 dpi on tiny hostile PDFs beside pdftoppm -r 150 -png: a picture declaring
# 100000 × 100000 samples, drawing instructions inflating to 2 GB of blanks, and an ordinary
# twelve-page document for comparison. Reports each program's time, exit status and peak memory,
# and how long quorvant takes to end after SIGTERM on a page of slow drawing. Goals: a hostile
# file ends (refused or drawn) no slower than pdftoppm takes; ordinary pages ≤ 1.2 × its time;
# a stop within 2 s. Each run is cut off after BENCH_LIMIT seconds (default 900).
# Usage: bench/pdf-hostile-vs-pdftoppm.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
limit=${BENCH_LIMIT:-900}
need pdftoppm python3 /usr/bin/time timeout qpdf
need_release
q=$(realpath "$q")
export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
mkdir -p "$work/home"
cd "$work"

python3 - <<'PY'
import random, zlib
import rawpdf
def pdf(path, contents, extra=()):
    # contents: a list of (content stream, resources) per page
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for content, resources in contents:
        objs.append(content)
        c = len(objs)
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                    b"/Resources << " % c + resources + b" >> >>")
        kids.append(len(objs))
    objs[1] = b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % len(kids)
    objs += list(extra)
    rawpdf.write(path, objs)
def stream(entries, data):
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
# The picture is object 5: catalog, pages, content, page, then it.
pdf("picture.pdf", [(stream(b"", b"q 612 0 0 792 0 0 cm /Im0 Do Q"), b"/XObject << /Im0 5 0 R >>")],
    [stream(b"/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceGray "
            b"/BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(b"\0" * 100000))])
z = zlib.compressobj(9)
blank = b" " * (1 << 20)
packed = b"".join(z.compress(blank) for _ in range(2048)) + z.flush()
pdf("blank2g.pdf", [(stream(b"/Filter /FlateDecode", packed), b"")])
pdf("slow.pdf", [(stream(b"/Filter /FlateDecode", zlib.compress(b"0.5 g 0 0 612 792 re f\n" * 200000)), b"")])
text = b"BT /F1 11 Tf 72 720 Td 14 TL " + b" ".join(b"(Line %d of an ordinary page of text) '" % i for i in range(45)) + b" ET"
page = (stream(b"", text), b"/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>")
pdf("ordinary.pdf", [page] * 12)
PY

measure() {
    local name=$1
    shift
    rm -rf "$work/out" && mkdir -p "$work/out"
    local start end status
    start=$(date +%s.%N)
    /usr/bin/time -f %M -o "$work/mem" timeout "$limit" "$@" >/dev/null 2>"$work/err" && status=0 || status=$?
    end=$(date +%s.%N)
    printf '%-10s %-9s %8.2f s  exit %3s  peak %8s KiB  %s\n' "$name" "$(basename "$1")" \
        "$(echo "$end - $start" | bc)" "$status" "$(tail -1 "$work/mem")" "$(head -c 100 "$work/err" | tr '\n' ' ')"
}

for f in ordinary picture blank2g; do
    measure "$f" "$q" run pdf2img.png "$f.pdf" -o "$work/out"
    measure "$f" pdftoppm -r 150 -png "$f.pdf" "$work/out/page"
done

rm -rf "$work/out" && mkdir -p "$work/out"
"$q" run pdf2img.png slow.pdf -o "$work/out" >/dev/null 2>&1 &
pid=$!
sleep 3
start=$(date +%s.%N)
kill -TERM $pid
wait $pid || true
echo "stop after SIGTERM during drawing: $(echo "$(date +%s.%N) - $start" | bc) s"
