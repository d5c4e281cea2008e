#!/usr/bin/env bash
# Searchable scans against OCRmyPDF: twenty scanned pages (typed pages rasterised at 200 dpi,
# made here) made searchable by quorvant (pdfocr) and by ocrmypdf --force-ocr -j 1, both on one
# core (OMP_THREAD_LIMIT=1) with tesseract underneath. Goal: ≤ 1.0 × ocrmypdf's time. Skipped with a message when
# ocrmypdf is not installed.
# Documents to PDF against LibreOffice: a twenty-page Word document (made here with pandoc) turned
# into a PDF by quorvant (doc2pdf: pandoc, then the document layer) and by
# soffice --headless --convert-to pdf. Goal: ≤ 0.5 × soffice's time.
# Each half reports the medians and their ratio (quorvant ÷ peer).
# Usage: bench/pdf-ocr-vs-peers.sh [build folder]   (default: build/release)
# PDF_OCR_BENCH_RUNS sets the timed runs (default 5).
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${PDF_OCR_BENCH_RUNS:-5}
need hyperfine pandoc soffice pdfinfo pdftotext python3
need_release
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$work/home"

if command -v ocrmypdf >/dev/null; then
    # The first twenty pages of a typed report: laid out by doc2pdf, rasterised at 200 dpi in grey and
    # bound back into a PDF of pictures alone (img2pdf comes with ocrmypdf).
    python3 - "$work/typed.md" <<'PY'
import sys
words = "the quarterly report shows steady growth in every region we serve".split()
out = []
for p in range(24):
    out.append("# Part %d\n" % (p + 1))
    for k in range(12):
        out.append(" ".join(words[(p + k + i) % len(words)] for i in range(40)) + "\n")
open(sys.argv[1], "w").write("\n".join(out))
PY
    "$q" run doc2pdf "$work/typed.md" -o "$work/typed" >/dev/null
    qpdf "$work/typed/typed-pdf.pdf" --pages . 1-20 -- "$work/typed20.pdf"
    mkdir -p "$work/pages"
    pdftoppm -r 200 -gray -png "$work/typed20.pdf" "$work/pages/p"
    # Debian's own interpreter, which has ocrmypdf's img2pdf.
    /usr/bin/python3 - "$work/scan.pdf" "$work"/pages/p-*.png <<'PY'
import sys
import img2pdf
open(sys.argv[1], "wb").write(img2pdf.convert(sorted(sys.argv[2:])))
PY
    export OMP_THREAD_LIMIT=1
    ocr_q="$q run pdfocr $work/scan.pdf -o $work/oq >/dev/null"
    ocr_p="ocrmypdf --force-ocr -j 1 -q $work/scan.pdf $work/op/scan.pdf"
    ocr_prepare="rm -rf $work/oq $work/op && mkdir -p $work/oq $work/op"
    # Both find the words before anything is timed.
    bash -c "$ocr_prepare && $ocr_q && $ocr_p"
    for f in "$work/oq/scan-searchable.pdf" "$work/op/scan.pdf"; do
        [ "$(pdfinfo "$f" | awk '/^Pages:/{print $2}')" = 20 ] || { echo "$f: not 20 pages" >&2; exit 1; }
        pdftotext "$f" - | tr -s " \n" "  " | grep -q "quarterly report" || { echo "$f: words not found" >&2; exit 1; }
    done
    hyperfine -N --style basic --runs "$runs" --export-json "$work/ocr.json" \
        --prepare "bash -c '$ocr_prepare'" -n quorvant "bash -c '$ocr_q'" -n ocrmypdf "bash -c '$ocr_p'"
    python3 - "$work/ocr.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
print("searchable scan: quorvant %.3f s, ocrmypdf %.3f s, ratio %.2f (goal <= 1.0)"
      % (r["quorvant"], r["ocrmypdf"], r["quorvant"] / r["ocrmypdf"]))
PY
else
    echo "ocrmypdf is not installed: the searchable-scan half is skipped (see scripts/packages.txt)."
fi

# Headings, paragraphs, lists and a table per section, like a report.
python3 - "$work/report.md" <<'PY'
import sys
words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split()
out = []
for s in range(40):
    out.append("# Section %d\n" % (s + 1))
    for p in range(3):
        out.append(" ".join(words[(s + p + k) % len(words)] for k in range(90)) + "\n")
    out.append("".join("- item %d of section %d\n" % (i + 1, s + 1) for i in range(5)))
    out.append("| a | b | c |\n|---|---|---|\n" + "".join("| %d | %d | %d |\n" % (i, i * 2, i * 3) for i in range(4)))
open(sys.argv[1], "w").write("\n".join(out))
PY
pandoc -o "$work/report.docx" "$work/report.md"

doc_q="$q run doc2pdf $work/report.docx -o $work/q >/dev/null"
doc_p="soffice --headless --norestore --convert-to pdf --outdir $work/p $work/report.docx >/dev/null 2>&1"
prepare="rm -rf $work/q $work/p && mkdir -p $work/q $work/p"

# Both outputs exist and have pages before anything is timed (the first soffice run also makes its
# profile, so the timed runs see a warm one, as a user's would).
bash -c "$prepare && $doc_q && $doc_p"
qp=$(pdfinfo "$work/q/report-pdf.pdf" | awk '/^Pages:/{print $2}')
pp=$(pdfinfo "$work/p/report.pdf" | awk '/^Pages:/{print $2}')
echo "pages: quorvant $qp, soffice $pp"

hyperfine -N --style basic --runs "$runs" --export-json "$work/docx.json" \
    --prepare "bash -c '$prepare'" -n quorvant "bash -c '$doc_q'" -n soffice "bash -c '$doc_p'"
python3 - "$work/docx.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
print("docx to pdf: quorvant %.3f s, soffice %.3f s, ratio %.2f (goal <= 0.5)"
      % (r["quorvant"], r["soffice"], r["quorvant"] / r["soffice"]))
PY
