#!/bin/bash
# Text recognition keeps tesseract to one thread whatever the environment says: a run of `ocr` on a
# three-page PDF, and of `pdfocr` on its pages as pictures, without OMP_THREAD_LIMIT, never has
# more threads than the same run with OMP_THREAD_LIMIT=1 (the pages read side by side on the
# run's own threads are in both), and reads the pages in their order.
# Usage: ocr-threads.sh QUORVANT
. "$(dirname "$0")/../../scratch-home.sh"

# Three pages, each with its own words in large type.
python3 - <<'PY' || exit 1
import rawpdf
words = [b"Alpha harbour", b"Bravo meadow", b"Charlie summit"]
objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"",
           b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
kids = []
for w in words:
    content = b"BT /F1 36 Tf 40 200 Td (" + w + b") Tj ET"
    objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents %d 0 R "
                   b"/Resources << /Font << /F1 3 0 R >> >> >>" % len(objects))
    kids.append(b"%d 0 R" % len(objects))
objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count 3 >>"
rawpdf.write("three.pdf", objects)
PY
# The same pages as pictures, for the searchable PDF, which reads only what is not text yet.
pdftoppm -r 72 -png three.pdf page && "$q" run img2pdf page-1.png page-2.png page-3.png -o "$work" \
    >/dev/null && mv page-1-images.pdf scans.pdf || exit 1

# Runs quorvant with the arguments in the background, its environment changed by `env` with the
# first argument, and prints the most threads it held over five looks in a row, a look every
# 20 ms. The recogniser's own threads, once started, stay for the rest of the run; a thread that
# lives a moment (a worker handing over a page) is seen in a look or two and not counted.
held_threads() {
    local setting=$1
    shift
    # shellcheck disable=SC2086
    env $setting "$q" run "$@" -o "$work/out" >"$work/stdout" 2>"$work/stderr" </dev/null &
    local pid=$! looks=()
    while kill -0 $pid 2>/dev/null; do
        looks+=("$(ls "/proc/$pid/task" 2>/dev/null | wc -l)")
        sleep 0.02
    done
    wait $pid || { echo "FAIL $*: $(cat "$work/stderr")" >&2; return 1; }
    printf '%s\n' "${looks[@]}" | awk '{ v[NR] = $1 }
        END { most = 0
              for (i = 1; i + 4 <= NR; ++i) {
                  low = v[i]
                  for (k = 1; k < 5; ++k) if (v[i + k] < low) low = v[i + k]
                  if (low > most) most = low
              }
              print most }'
}

failures=0
for run in "ocr.text three.pdf" "pdfocr.fast -p dpi=72 scans.pdf"; do
    read -ra args <<<"$run"
    rm -rf "$work/out"/*
    limited=$(held_threads OMP_THREAD_LIMIT=1 "${args[@]}") || { failures=$((failures + 1)); continue; }
    cp "$work/stdout" "$work/limited.txt"
    rm -rf "$work/out"/*
    free=$(held_threads "-u OMP_THREAD_LIMIT" "${args[@]}") || { failures=$((failures + 1)); continue; }
    # Recognition that ignores the limit adds a thread per further processor for each page read
    # side by side: two at least on a machine of two.
    if [ "$free" -gt $((limited + 1)) ]; then
        echo "FAIL $run: $free threads held without a limit, $limited with OMP_THREAD_LIMIT=1"
        failures=$((failures + 1))
    fi
    if [ "${args[0]}" = ocr.text ]; then
        # The pages' words in page order, the same in both runs.
        if ! tr -s ' \n' '  ' <"$work/stdout" | grep -q "Alpha harbour.*Bravo meadow.*Charlie summit" ||
            ! cmp -s "$work/stdout" "$work/limited.txt"; then
            echo "FAIL $run: pages not read in order:"
            sed 's/^/    /' "$work/stdout"
            failures=$((failures + 1))
        fi
    else
        pdftotext "$work/out/scans-searchable.pdf" - | tr -s ' \n\f' '   ' >"$work/searchable.txt"
        grep -q "Alpha harbour.*Bravo meadow.*Charlie summit" "$work/searchable.txt" || {
            echo "FAIL $run: pages not read in order: $(cat "$work/searchable.txt")"
            failures=$((failures + 1))
        }
    fi
    echo "$run: $free threads without a limit, $limited with one"
done

[ $failures -eq 0 ]
