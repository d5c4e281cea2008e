#!/bin/sh
# A real run merging two PDFs: it maps the module over qpdf, never the PDF family's module,
# poppler, cairo or libvips, and writes a sound two-page file.
# Usage: merge-run-modules.sh <quorvant program> <scratch folder>
set -eu
bin=$1
d=$2/merge-run
rm -rf "$d"
mkdir -p "$d/out"
cat >"$d/raw.pdf" <<'PDF'
%PDF-1.4
1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj
2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj
3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 200 100]>> endobj
trailer <</Root 1 0 R>>
%%EOF
PDF
# qpdf mends the missing cross-reference table (exit status 3: warnings only).
qpdf "$d/raw.pdf" "$d/a.pdf" 2>/dev/null || [ $? -eq 3 ]
cp "$d/a.pdf" "$d/b.pdf"
LD_DEBUG=files "$bin" run pdfmerge "$d/a.pdf" "$d/b.pdf" -o "$d/out" >"$d/run.log" 2>&1
grep -q 'libquorvant-pdfpages[.]so' "$d/run.log" || { echo "the module over qpdf did not load" >&2; exit 1; }
if grep -Ei 'libquorvant-pdf[.]so|poppler|cairo|vips' "$d/run.log" | head -5 | grep .; then
    echo "merging PDFs loaded more than qpdf" >&2
    exit 1
fi
qpdf --check "$d/out/a-merged.pdf" >/dev/null
[ "$(qpdf --show-npages "$d/out/a-merged.pdf")" = 2 ]
