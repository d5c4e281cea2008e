#!/bin/bash
# PDF and page-image writers on a disk that fills up part-way: each run exits 1 with one sentence
# naming its output, and leaves nothing in the output folder, no cut file and no hidden
# temporary. The folder is a small tmpfs when this process may mount one, else the file-size
# limit (SIGXFSZ ignored, so a write past it fails with EFBIG).
# Usage: full-disk-pdf.sh QUORVANT
set -u
# The tests' Python helpers (rawpdf), left uncompiled in the tree.
export PYTHONPATH="$(cd "$(dirname "$0")/.." && pwd)${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
q=$1
source "$(dirname "$0")/small-disk.sh"
cd "$work" || exit 1

# Room for 32 KiB, every output below being several times that; else files of at most 8 KiB,
# less than one page split off.
small_disk 32

# Twelve pages, each with a picture of random samples (nothing to compress) and a line of text;
# the same locked; a noisy picture.
python3 - <<'PY'
import random
import rawpdf
random.seed(7)
objs = [None, None]
kids = []
def add(b):
    objs.append(b)
    return len(objs)
for i in range(12):
    side = 64
    data = bytes(random.getrandbits(8) for _ in range(side * side * 3))
    img = add(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
              b"/BitsPerComponent 8 /Length %d >>\nstream\n" % (side, side, len(data)) + data + b"\nendstream")
    text = b"q 400 0 0 400 100 200 cm /Im0 Do Q BT /F1 24 Tf 72 720 Td (Page %d secret) Tj ET" % (i + 1)
    c = add(b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream")
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    kids.append(add(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                    b"/Resources << /XObject << /Im0 %d 0 R >> /Font << /F1 %d 0 R >> >> >>"
                    % (c, img, font)))
objs[0] = b"<< /Type /Catalog /Pages 2 0 R >>"
objs[1] = (b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids)
           + b"] /Count %d >>" % len(kids))
rawpdf.write("pages.pdf", objs, version=b"1.4")
PY
qpdf --encrypt abc abc 256 -- pages.pdf locked.pdf || exit 1
vips gaussnoise noise.png 300 300 || exit 1

failures=0
# A run that runs out of room: exit status 1, one line on standard error naming `name` and
# saying the system's reason, and an output folder with nothing in it (or, should anything be
# there, only whole PDFs).
full() {
    local name=$1
    shift
    run_small "$@"
    local status=$?
    local left cut=0 f
    left=$(find "$small" -mindepth 1 | wc -l)
    while IFS= read -r -d '' f; do
        qpdf --check "$f" >/dev/null 2>&1 || cut=$((cut + 1))
    done < <(find "$small" -type f -name '*.pdf' -print0)
    if [ $status -ne 1 ] || [ "$(wc -l <"$work/stderr")" -ne 1 ] ||
        ! grep -q "Couldn’t write.*$name.*: $reason\.\$" "$work/stderr" || [ "$left" -ne 0 ] ||
        [ $cut -ne 0 ]; then
        echo "FAIL $1 (status $status, $left items left, $cut cut PDFs):"
        sed 's/^/    /' "$work/stderr" | head -5
        find "$small" -mindepth 1 | sed 's/^/    left: /' | head -5
        failures=$((failures + 1))
    else
        echo "ok   $1: $(cat "$work/stderr")"
    fi
}

# Documents written by qpdf.
full pages-merged.pdf pdfmerge.merge pages.pdf pages.pdf
full pages-extracted.pdf pdfpages.extract -p pages=1-12 pages.pdf
full 'page-[0-9]*.pdf' pdfpages.split pages.pdf
full pages-watermarked.pdf pdfstamp.watermark pages.pdf
full pages-nup.pdf pdflayout.nup pages.pdf
full pages-edited.pdf pdfmeta.edit -p title=Report pages.pdf
full pages-signed.pdf pdfsign.typed pages.pdf
full pages-protected.pdf pdfsecure.protect -p user=abc pages.pdf
full locked-unlocked.pdf pdfsecure.unlock -p current=abc locked.pdf
full pages-redacted.pdf pdfredact.terms -p terms=secret -p dpi=100 pages.pdf
full pages-compressed.pdf pdfcompress.balanced pages.pdf
# Documents drawn by cairo.
full noise-images.pdf img2pdf.fit noise.png
full pages-compressed.pdf pdfcompress.strong -p dpi=50 pages.pdf
# Pages drawn to picture files: libpng's writer, then the image layer's.
full 'page-[0-9]*.png' pdf2img.png pages.pdf
full 'page-[0-9]*.tiff' pdf2img.tiff pages.pdf

[ $failures -eq 0 ]
