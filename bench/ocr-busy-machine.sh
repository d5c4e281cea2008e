#!/usr/bin/env bash
# Text recognition on a busy machine: a three-page scan (typed pages rasterised at 200 dpi, made
# here) made searchable by quorvant (pdfocr.fast) and read by the tesseract program (its
# searchable-PDF output, as it runs by default), first on a quiet machine, then beside eight busy
# processes (`yes`, one per core of an eight-core machine). Recognition that spins threads against
# the load takes many times as long there; the goal is that quorvant's busy time stays within 3×
# its quiet time. Each line gives the wall-clock and CPU seconds (user + system) of one run.
# Usage: bench/ocr-busy-machine.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need tesseract pdftoppm pdfinfo pdftotext python3 yes
need_release
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$work/home" "$work/pages"
busy=()
stop_busy() {
    local pid
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
    busy=()
}
trap 'stop_busy; rm -rf "$work"' EXIT

# Three pages of typed lines, rasterised in grey at 200 dpi and bound back into a PDF of pictures
# alone (img2pdf comes with ocrmypdf; Debian's own interpreter has it).
python3 - "$work/typed.pdf" <<'PY'
import sys
import rawpdf
words = "the quarterly report shows steady growth in every region we serve".split()
objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"",
           b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
kids = []
for p in range(3):
    lines = []
    for k in range(40):
        line = " ".join(words[(p + k + i) % len(words)] for i in range(11))
        lines.append(b"BT /F1 11 Tf 50 %d Td (%s) Tj ET" % (780 - 18 * k, line.encode()))
    content = b"\n".join(lines)
    objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                   b"/Resources << /Font << /F1 3 0 R >> >> >>" % (len(objects)))
    kids.append(b"%d 0 R" % len(objects))
objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count 3 >>"
rawpdf.write(sys.argv[1], objects)
PY
pdftoppm -r 200 -gray -png "$work/typed.pdf" "$work/pages/p"
/usr/bin/python3 - "$work/scan.pdf" "$work"/pages/p-*.png <<'PY'
import sys
import img2pdf
open(sys.argv[1], "wb").write(img2pdf.convert(sorted(sys.argv[2:])))
PY
ls "$work"/pages/p-*.png >"$work/pages.txt"

# timed <name> <command…>: runs the command once and prints its wall-clock and CPU seconds; a
# run past OCR_BUSY_LIMIT seconds (default 600) is stopped and counts as that long.
limit=${OCR_BUSY_LIMIT:-600}
timed() {
    local name=$1 wall user sys stopped=0
    shift
    if ! /usr/bin/time -f "%e %U %S" -o "$work/time" timeout "$limit" "$@" >/dev/null 2>&1; then
        [ "$(tail -1 "$work/time" | cut -d' ' -f1 | cut -d. -f1)" -ge "$limit" ] 2>/dev/null ||
            { echo "$name failed" >&2; exit 1; }
        echo "$name: stopped after $limit s"
        stopped=1
    fi
    read -r wall user sys < <(tail -1 "$work/time")
    printf '%-28s %7.1f s wall %7.1f s CPU\n' "$name" "$wall" "$(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}')"
    echo "$wall" >"$work/wall-$name"
    return $stopped
}

unset OMP_THREAD_LIMIT
# found <pdf>: the searchable PDF has the three pages and their words.
found() {
    [ "$(pdfinfo "$1" | awk '/^Pages:/{print $2}')" = 3 ] || { echo "$1: not 3 pages" >&2; exit 1; }
    pdftotext "$1" - | tr -s " \n" "  " | grep -q "quarterly report" || { echo "$1: words not found" >&2; exit 1; }
}

run_both() {
    local when=$1
    rm -rf "$work/oq" && mkdir -p "$work/oq"
    # A run that was stopped is not judged on what it left.
    if timed "quorvant-$when" "$q" run pdfocr.fast "$work/scan.pdf" -o "$work/oq"; then
        found "$work/oq/scan-searchable.pdf"
    fi
    if timed "tesseract-$when" tesseract "$work/pages.txt" "$work/peer" pdf; then
        found "$work/peer.pdf"
    fi
}

run_both quiet
# Eight busy processes, each bounded in time, stopped as soon as the runs are done.
for _ in 1 2 3 4 5 6 7 8; do
    timeout 900 yes >/dev/null &
    busy+=($!)
done
sleep 1
run_both busy
stop_busy

awk -v qq="$(cat "$work/wall-quorvant-quiet")" -v qb="$(cat "$work/wall-quorvant-busy")" \
    -v tq="$(cat "$work/wall-tesseract-quiet")" -v tb="$(cat "$work/wall-tesseract-busy")" 'BEGIN {
    printf "busy ÷ quiet: quorvant %.1f× (goal <= 3), tesseract %.1f×\n", qb / qq, tb / tq
}'
