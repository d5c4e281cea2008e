#!/usr/bin/env bash
# Documents to PDF against LibreOffice: a twenty-page Word document (made here with pandoc) turned
# into a PDF by quorvant (doc2pdf: pandoc, then the document layer) and by
# soffice --headless --convert-to pdf. Reports the medians and their ratio (quorvant ÷ soffice).
# Goal: ≤ 0.5 × soffice's time.
# Usage: bench/pdf-ocr-vs-peers.sh [build folder]   (default: build/release)
# PDF_OCR_BENCH_RUNS sets the timed runs (default 5).
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${PDF_OCR_BENCH_RUNS:-5}
need hyperfine pandoc soffice pdfinfo python3
need_release
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$work/home"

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
