#!/bin/bash
# PDFs that can't be read as documents, given to every mode that reads a PDF:
#  - a PDF in which no page can be found (a page tree without pages): refused with "“name” has no
#    pages.", never an empty document, folder or text;
#  - a page tree nested deeper than can be read: refused as that, although its page is there;
#  - an input that can't be read at all (a file the user may not read, a FIFO): refused with the
#    system's reason, not as a damaged PDF.
# Each run exits 1 with that one sentence on standard error, the file named once, and writes
# nothing.
# Usage: pdf-inputs.sh QUORVANT
. "$(dirname "$0")/../scratch-home.sh"
mkdir -p "$work/in"
cd "$work/in" || exit 1

python3 - <<'PY' || exit 1
import rawpdf
catalog = b"<< /Type /Catalog /Pages 2 0 R >>"
# One page reading "Good", the other input of the modes that take two.
rawpdf.write("good.pdf", [
    catalog, b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
    b"<< /Length 35 >>\nstream\nBT /F1 24 Tf 20 100 Td (Good) Tj ET\nendstream",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R /Resources << /Font"
    b" << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>"])
# A page tree with no pages.
rawpdf.write("nopages.pdf", [catalog, b"<< /Type /Pages /Kids [] /Count 0 >>"])
# A page tree nested far deeper than any writer makes: each node holds the next, the last the page.
depth = 20000
objects = [catalog]
for i in range(depth):
    parent = b"" if i == 0 else b"/Parent %d 0 R " % (i + 1)
    objects.append(b"<< /Type /Pages " + parent + b"/Kids [%d 0 R] /Count 1 >>" % (i + 3))
objects.append(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 200 200] >>" % (depth + 1))
rawpdf.write("deep.pdf", objects)
PY
# A signature picture, for the mode that places one.
vips black sig.png 40 20 || exit 1

# Runs quorvant with the arguments and judges it: status 1, exactly `expected` on standard error
# (which names the file: the tools that work file by file put no second name before it) and nothing
# in its own output folder. A failure is told in a file of its own under $work/failed. Runs go
# four at a time.
run=0
judge() {
    local pdf=$1 expected=$2
    shift 2
    run=$((run + 1))
    local out="$work/out/$run" log="$work/log/$run"
    mkdir -p "$out" && chmod 777 "$out"
    (
        timeout -s KILL 120 "$@" -o "$out" >"$log.stdout" 2>"$log.stderr" </dev/null
        status=$?
        left=$(find "$out" -mindepth 1 | wc -l)
        said=$(cat "$log.stderr")
        if [ $status -ne 1 ] || [ "$said" != "$expected" ] || [ "$left" -ne 0 ]; then
            {
                echo "FAIL ${*:2} (status $status, $left written): expected “$expected”"
                sed 's/^/    /' "$log.stderr" | head -5
            } >"$work/failed/$run"
        fi
    ) &
    [ "$(jobs -rp | wc -l)" -lt 4 ] || wait -n
}
mkdir -p "$work/log" "$work/failed"
inputs=$(ls -A "$work/in" | sort)

# Every mode that reads a PDF, with what else it needs; "%" stands for the PDF under test.
modes=(
    "pdfinfo.info %" "pdfinfo.text %" "pdfinfo.markdown %"
    "pdf2img.png %" "pdf2img.jpg %" "pdf2img.heic %" "pdf2img.tiff %"
    "pdfcompress.balanced %" "pdfcompress.strong %"
    "pdfsecure.protect -p user=a -p owner=b %" "pdfsecure.unlock %" "pdfsecure.restrict -p owner=b %"
    "pdfstamp.watermark %" "pdfstamp.numbers %" "pdfstamp.headerfooter %" "pdfstamp.bates %"
    "pdfstamp.date %"
    "pdflayout.nup %" "pdflayout.booklet %" "pdflayout.resize %" "pdflayout.margins %"
    "pdflayout.autocrop %"
    "pdfsign.typed %" "pdfsign.image % sig.png"
    "pdfmeta.edit -p title=T %" "pdfmeta.strip %"
    "pdfpages.split %" "pdfpages.extract -p pages=1 %" "pdfpages.delete -p pages=1 %"
    "pdfpages.reorder -p order=1 %" "pdfpages.rotate %" "pdfpages.reverse %"
    "pdfpages.duplicate %" "pdfpages.interleave % good.pdf" "pdfpages.interleave good.pdf %"
    "pdfmerge good.pdf %" "pdfmerge % good.pdf"
    "pdfcompare.text good.pdf %" "pdfcompare.visual % good.pdf"
    "pdfredact.terms -p terms=Good %" "pdfredact.pii %"
    "pdfocr.fast %" "pdfocr.accurate %"
    "ocr.text %" "ocr.lines %" "ocr.table %"
)

# One mode of each tool and each way in (the first or the second of two files): the tools open
# every input through one place, which the modes above show for the documents themselves.
tools=(
    "pdfinfo.info %" "pdfinfo.text %" "pdf2img.png %" "pdfcompress.balanced %"
    "pdfsecure.protect -p user=a -p owner=b %" "pdfstamp.numbers %" "pdflayout.nup %"
    "pdfsign.typed %" "pdfmeta.strip %" "pdfpages.reverse %" "pdfpages.interleave good.pdf %"
    "pdfmerge good.pdf %" "pdfcompare.text good.pdf %" "pdfredact.pii %" "pdfocr.fast %" "ocr.text %"
)

# Runs each of `runs` (the name of one of the lists above) on `pdf`, expecting `expected`.
each() {
    local -n runs=$1
    local pdf=$2 expected=$3 line
    for line in "${runs[@]}"; do
        local args=()
        read -ra args <<<"${line//%/$pdf}"
        judge "$pdf" "$expected" "${as[@]}" "$q" run "${args[@]}"
    done
    wait
}

as=()
each modes nopages.pdf "“nopages.pdf” has no pages."
echo "done nopages.pdf"
each modes deep.pdf "“deep.pdf” has a page tree nested too deeply to read."
echo "done deep.pdf"

# A FIFO would hold a reader up for good: it is refused at once. (A folder, a missing file and a
# link to nothing never reach a tool: the command line refuses them first.)
mkfifo fifo.pdf
each tools fifo.pdf "Couldn’t read “fifo.pdf”: It isn’t a regular file."
echo "done fifo.pdf"

# A file the user may not read, as another user (root passes every permission check).
cp good.pdf secret.pdf
chmod 000 secret.pdf
if [ "$(id -u)" -eq 0 ]; then
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod 755 "$work"
    chmod 777 "$work/in" "$work/out" "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
fi
if [ ${#as[@]} -gt 0 ] && ! "${as[@]}" test -x "$q"; then
    echo "skipped: a file the user may not read, as the build folder can't be entered by another user"
else
    chmod a+r good.pdf sig.png
    each tools secret.pdf "Couldn’t read “secret.pdf”: Permission denied."
    echo "done secret.pdf"
fi

# Nothing was written beside the inputs either.
[ "$(ls -A "$work/in" | grep -vx 'fifo.pdf\|secret.pdf' | sort)" = "$inputs" ] || echo "FAIL written beside the inputs: $(ls -A "$work/in")" >"$work/failed/in"
cat "$work"/failed/* 2>/dev/null
[ -z "$(ls -A "$work/failed")" ]
