#!/usr/bin/env bash
# PDF text and balanced compression against the programs people use for the same work, on PDFs
# made here: the text of a 500-page report (pdftotext) and the compression of ten scanned pages
# (Ghostscript's pdfwrite with the /ebook settings; a peer run as a program, never linked).
# Reports the medians, their ratios (quorvant ÷ peer) and the output sizes side by side.
# Goals: text ≤ 1.2 × pdftotext's time; balanced compression ≤ 0.5 × Ghostscript's time.
# Usage: bench/pdf-edit-vs-peers.sh [build folder]   (default: build/release)
# PDF_BENCH_RUNS sets the timed runs (default 5).
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${PDF_BENCH_RUNS:-5}
need hyperfine qpdf pdftotext gs python3
need_release
export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
mkdir -p "$work/home"

# 500 pages of text and line art, like a long report; qpdf writes the cross-reference table.
python3 "$top/bench/report-pdf.py" "$work/raw.pdf" 500
qpdf "$work/raw.pdf" "$work/report.pdf" 2>/dev/null || [ $? -eq 3 ]

# Ten scanned letter pages: a 200 dpi RGB picture of paper grain and grey bands each, stored
# losslessly (Flate), with one line of text over it.
python3 - "$work/raw-scans.pdf" <<'PY'
import os, sys, zlib
pages, w, h = 10, 1700, 2200
grain = bytes(0xd8 + (b & 0x0f) for b in range(256))
objs = ["<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (4 + 3 * i) for i in range(pages)), pages),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
streams = {}
for p in range(pages):
    rows = []
    for y in range(h):
        row = bytearray(os.urandom(w * 3).translate(grain))
        if (y // 40) % 5 == 0:
            row[300 * 3:1400 * 3] = bytes([0x60]) * (1100 * 3)
        rows.append(bytes(row))
    data = zlib.compress(b"".join(rows), 6)
    content = "q 612 0 0 792 0 0 cm /Im1 Do Q BT /F1 18 Tf 56 740 Td (Scanned page %d) Tj ET" % (p + 1)
    objs.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> /XObject << /Im1 %d 0 R >> >> /Contents %d 0 R >>" % (6 + 3 * p, 5 + 3 * p))
    objs.append(("<< /Length %d >>" % len(content), content.encode()))
    objs.append(("<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length %d >>" % (w, h, len(data)), data))
out = bytearray(b"%PDF-1.4\n")
for i, o in enumerate(objs):
    out += b"%d 0 obj\n" % (i + 1)
    if isinstance(o, tuple):
        out += o[0].encode() + b"\nstream\n" + o[1] + b"\nendstream\nendobj\n"
    else:
        out += o.encode() + b"\nendobj\n"
out += b"trailer\n<< /Root 1 0 R /Size %d >>\n%%%%EOF\n" % (len(objs) + 1)
open(sys.argv[1], "wb").write(out)
PY
qpdf "$work/raw-scans.pdf" "$work/scans.pdf" 2>/dev/null || [ $? -eq 3 ]

text_q="$q run pdfinfo.text $work/report.pdf > $work/q.txt"
text_p="pdftotext $work/report.pdf $work/p.txt"
compress_q="$q run pdfcompress.balanced $work/scans.pdf -o $work/q >/dev/null"
compress_p="gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook -o $work/p/scans.pdf $work/scans.pdf"
prepare="rm -rf $work/q $work/p && mkdir -p $work/q $work/p"

# The outputs agree before anything is timed: the same words, and compressed files that keep
# every page and its text.
bash -c "$prepare && $text_q && $text_p && $compress_q && $compress_p"
[ "$(wc -w < "$work/q.txt")" = "$(wc -w < "$work/p.txt")" ] || { echo "text: word counts differ" >&2; exit 1; }
[ "$(qpdf --show-npages "$work/q/scans-compressed.pdf")" = 10 ] || { echo "compress: wrong page count" >&2; exit 1; }
pdftotext "$work/q/scans-compressed.pdf" - | grep -q "Scanned page 10" || { echo "compress: text lost" >&2; exit 1; }

hyperfine --style basic --export-json "$work/text.json" --runs "$runs" --prepare "$prepare" \
    -n quorvant "$text_q" -n pdftotext "$text_p"
hyperfine --style basic --export-json "$work/compress.json" --runs "$runs" --prepare "$prepare" \
    -n quorvant "$compress_q" -n gs "$compress_p"
bash -c "$prepare && $compress_q && $compress_p"

python3 - "$work/text.json" "$work/compress.json" "$(stat -c %s "$work/scans.pdf")" \
    "$(stat -c %s "$work/q/scans-compressed.pdf")" "$(stat -c %s "$work/p/scans.pdf")" <<'PY'
import json, sys
text = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
comp = {r["command"]: r["median"] for r in json.load(open(sys.argv[2]))["results"]}
source, ours, theirs = (int(x) for x in sys.argv[3:6])
print(f"text of 500 pages, median seconds: quorvant {text['quorvant']:.3f}, pdftotext {text['pdftotext']:.3f}; "
      f"ratio {text['quorvant'] / text['pdftotext']:.2f} (goal <= 1.2)")
print(f"balanced compression of 10 scanned pages, median seconds: quorvant {comp['quorvant']:.2f}, "
      f"gs /ebook {comp['gs']:.2f}; ratio {comp['quorvant'] / comp['gs']:.2f} (goal <= 0.5)")
print(f"sizes in bytes: source {source}, quorvant {ours}, gs /ebook {theirs}")
PY
