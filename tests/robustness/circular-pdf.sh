#!/bin/bash
# Small PDFs whose structures lead back to themselves: bookmarks whose /Next or /First returns to
# an item already met, a page tree, a name tree and a number tree whose /Kids hold an ancestor,
# a form field listed among its own children, and named destinations naming each other. Every
# PDF tool that reads such a structure ends promptly, with a result or one sentence, and never
# runs out of memory going round. A plain build runs under a memory limit; a sanitizer build
# (which needs a huge address space) under a resident-memory limit of its own runtime instead.
# Usage: circular-pdf.sh QUORVANT, or circular-pdf.sh --make FOLDER to only write the PDFs there.
set -u
# The tests' Python helpers (rawpdf), left uncompiled in the tree.
export PYTHONPATH="$(cd "$(dirname "$0")/.." && pwd)${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
q=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$q" = --make ]; then
    mkdir -p "$2" && cd "$2" || exit 1
else
    cd "$work" || exit 1
fi
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data" LC_ALL=C.UTF-8 TZ=UTC OMP_THREAD_LIMIT=1
mkdir -p "$HOME" "$work/out"

python3 - <<'PY'
import rawpdf
# A one-page document whose catalogue adds `catalog` and whose objects from 5 on make the loop.
def pdf(path, catalog=b"", extra=(), pages=b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", annots=b""):
    objs = [b"<< /Type /Catalog /Pages 2 0 R " + catalog + b" >>", pages,
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R " + annots
            + b" /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
            b"<< /Length 36 >>\nstream\nBT /F1 24 Tf 20 100 Td (Loops) Tj ET\nendstream"] + list(extra)
    rawpdf.write(path, objs)

root = b"<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>"
pdf("outline-next.pdf", b"/Outlines 5 0 R",
    [root, b"<< /Title (A) /Parent 5 0 R /Next 6 0 R /Dest [3 0 R /Fit] >>"])
pdf("outline-first.pdf", b"/Outlines 5 0 R",
    [root, b"<< /Title (A) /Parent 5 0 R /First 5 0 R /Last 5 0 R /Count 1 /Dest [3 0 R /Fit] >>"])
pdf("outline-kids.pdf", b"/Outlines 5 0 R",
    [root, b"<< /Title (A) /Parent 5 0 R /First 7 0 R /Last 8 0 R /Count 2 /Dest [3 0 R /Fit] >>",
     b"<< /Title (B) /Parent 6 0 R /Next 8 0 R /First 6 0 R /Dest [3 0 R /Fit] >>",
     b"<< /Title (C) /Parent 6 0 R /Next 7 0 R /Prev 7 0 R /Dest [3 0 R /Fit] >>"])
pdf("pages.pdf", pages=b"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
    extra=[b"<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"])
pdf("names.pdf", b"/Names << /Dests 5 0 R >>",
    [b"<< /Kids [6 0 R] >>", b"<< /Kids [5 0 R 7 0 R] /Limits [(a) (z)] >>",
     b"<< /Names [(a) [3 0 R /Fit]] /Limits [(a) (a)] >>",
     b"<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest (a) >>"], annots=b"/Annots [8 0 R]")
pdf("labels.pdf", b"/PageLabels 5 0 R", [b"<< /Kids [6 0 R] >>", b"<< /Kids [5 0 R] /Limits [0 9] >>"])
pdf("fields.pdf", b"/AcroForm << /Fields [5 0 R] >>",
    [b"<< /FT /Tx /T (a) /Kids [6 0 R] >>",
     b"<< /Parent 5 0 R /Kids [5 0 R] /Type /Annot /Subtype /Widget /Rect [10 10 90 30] /P 3 0 R /V (x) >>"],
    annots=b"/Annots [6 0 R]")
pdf("dests.pdf", b"/Dests << /a /b /b /a >> /Outlines 5 0 R",
    [b"<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>", b"<< /Title (A) /Parent 5 0 R /Dest /a >>",
     b"<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest /b >>"], annots=b"/Annots [7 0 R]")
PY
[ -s dests.pdf ] || exit 1
[ "$q" = --make ] && exit 0

# A gigabyte is far more than any of these runs needs, and far less than a loop takes. What is
# judged is the bound, not leaks, which the unit and walk suites look for; LeakSanitizer's own
# tracer can crash at exit ("Tracer caught signal 11", a fault of the sanitizer runtime), so leak
# checking is off here.
if ldd "$q" 2>/dev/null | grep -q libasan; then
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=1500:detect_leaks=0"
    limit=()
else
    limit=(prlimit --as=1500000000)
fi

failures=0
# A run that ends within 120 s, with a result (status 0) or one sentence that is not about memory
# (status 1).
bounded() {
    local pdf=$1
    shift
    rm -rf "$work/out"/* 2>/dev/null
    timeout -s KILL 120 "${limit[@]}" "$q" run "$@" -o "$work/out" "$pdf" "${extra[@]}" \
        >"$work/stdout" 2>"$work/stderr" </dev/null
    local status=$?
    if ! { [ $status -eq 0 ] || { [ $status -eq 1 ] && [ "$(wc -l <"$work/stderr")" -eq 1 ]; }; } ||
        grep -qi "memory" "$work/stderr"; then
        echo "FAIL $* $pdf (status $status):"
        sed 's/^/    /' "$work/stderr" | head -5
        failures=$((failures + 1))
    fi
}

for pdf in outline-next outline-first outline-kids pages names labels fields dests; do
    extra=()
    # One mode of each way through the code: the other modes of a tool read the file the same way.
    for run in pdfinfo.info pdfinfo.markdown pdf2img.png pdfcompress.balanced pdfpages.split \
        pdfstamp.numbers pdflayout.nup pdfsign.typed pdfmeta.strip pdfcompare.text \
        "pdfredact.terms -p terms=Loops" "pdfsecure.protect -p user=a -p owner=b"; do
        # shellcheck disable=SC2086
        bounded "$pdf.pdf" $run
    done
    # Merging carries bookmarks, destinations, labels and form fields from each file.
    extra=("$pdf.pdf")
    bounded "$pdf.pdf" pdfmerge
    echo "done $pdf.pdf"
done

# The count of bookmarks stops at the first one met again.
for pdf in outline-next outline-first outline-kids dests; do
    line=$(timeout -s KILL 120 "${limit[@]}" "$q" run pdfinfo.info "$pdf.pdf" </dev/null 2>&1 |
        grep '^Outline')
    case $line in
    "Outline"*" 1 top-level bookmarks") ;;
    *)
        echo "FAIL pdfinfo.info $pdf.pdf: “$line”, not one top-level bookmark"
        failures=$((failures + 1))
        ;;
    esac
done

[ $failures -eq 0 ]
