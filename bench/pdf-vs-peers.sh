#!/usr/bin/env bash
# The PDF tools against the programs people use for the same work, on PDFs made here: merging 50
# twenty-page PDFs (qpdf --empty --pages … --) and rendering 100 pages to PNG at 150 dpi
# (pdftoppm -r 150 -png). Reports the medians, their ratios (quorvant ÷ peer) and the peak memory
# of one run of each. Goals: both ≤ 1.2 × the peer's time, rendering memory ≤ 1.2 × pdftoppm's.
# Usage: bench/pdf-vs-peers.sh [build folder]   (default: build/release)
# PDF_BENCH_RUNS sets the timed runs (default 5).
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${PDF_BENCH_RUNS:-5}
need hyperfine /usr/bin/time qpdf pdftoppm python3
need_release
export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
mkdir -p "$work/home" "$work/in"

# Twenty pages of text and line art each, like a report; qpdf writes the cross-reference table.
python3 "$top/bench/report-pdf.py" "$work/raw.pdf" 20
qpdf "$work/raw.pdf" "$work/twenty.pdf" 2>/dev/null || [ $? -eq 3 ]
for i in $(seq -w 1 50); do cp "$work/twenty.pdf" "$work/in/doc-$i.pdf"; done
qpdf --empty --pages "$work"/in/doc-0[1-5].pdf -- "$work/hundred.pdf"

merge_q="$q run pdfmerge $work/in/*.pdf -o $work/q >/dev/null"
merge_p="qpdf --empty --pages $work/in/*.pdf -- $work/p/merged.pdf"
render_q="$q run pdf2img.png $work/hundred.pdf -o $work/q >/dev/null"
render_p="pdftoppm -r 150 -png $work/hundred.pdf $work/p/page"
prepare="rm -rf $work/q $work/p && mkdir -p $work/q $work/p"

# The outputs agree before anything is timed.
bash -c "$prepare && $merge_q && $merge_p && $render_q && $render_p"
[ "$(qpdf --show-npages "$work/q/doc-01-merged.pdf")" = 1000 ] || { echo "merge: wrong page count" >&2; exit 1; }
[ "$(ls "$work/q/hundred-pages" | wc -l)" = 100 ] && [ "$(ls "$work/p" | grep -c png)" = 100 ] ||
    { echo "render: wrong image count" >&2; exit 1; }

hyperfine --style basic --export-json "$work/merge.json" --runs "$runs" --prepare "$prepare" \
    -n quorvant "$merge_q" -n qpdf "$merge_p"
hyperfine --style basic --export-json "$work/render.json" --runs "$runs" --prepare "$prepare" \
    -n quorvant "$render_q" -n pdftoppm "$render_p"

peak() {
    bash -c "$prepare"
    /usr/bin/time -f %M -o "$work/mem" bash -c "$1" >/dev/null
    cat "$work/mem"
}
mmq=$(peak "$merge_q")
mmp=$(peak "$merge_p")
mrq=$(peak "$render_q")
mrp=$(peak "$render_p")

python3 - "$work/merge.json" "$work/render.json" "$mmq" "$mmp" "$mrq" "$mrp" <<'PY'
import json, sys
merge = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
render = {r["command"]: r["median"] for r in json.load(open(sys.argv[2]))["results"]}
mmq, mmp, mrq, mrp = (int(x) for x in sys.argv[3:7])
print(f"merge 50 x 20 pages, median seconds: quorvant {merge['quorvant']:.3f}, qpdf {merge['qpdf']:.3f}; "
      f"ratio {merge['quorvant'] / merge['qpdf']:.2f} (goal <= 1.2)")
print(f"render 100 pages to PNG at 150 dpi, median seconds: quorvant {render['quorvant']:.2f}, "
      f"pdftoppm {render['pdftoppm']:.2f}; ratio {render['quorvant'] / render['pdftoppm']:.2f} (goal <= 1.2)")
print(f"peak memory KiB: merge quorvant {mmq}, qpdf {mmp}; render quorvant {mrq}, pdftoppm {mrp}; "
      f"render ratio {mrq / mrp:.2f} (goal <= 1.2)")
PY
