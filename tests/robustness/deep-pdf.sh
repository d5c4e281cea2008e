#!/bin/bash
# PDFs of a few hundred kilobytes nesting one kind of tree ten thousand levels deep (deeppdf.py):
# the page tree, form fields (reached from the form, or from a widget's parents alone), bookmarks,
# a name tree, a number tree and the structure tree. poppler and qpdf build such a tree whole, for
# minutes, when a page's annotations are read or a page is copied. Every mode of every tool that
# reads PDFs (as the catalogue lists them) refuses the deep form at once: exit 1, the one sentence
# naming the tree (the file's name once), nothing written. Each other kind is refused alike
# through qpdf and through poppler alone (the layer's tests open each every way). A document with
# every tree twenty levels deep goes through. The time limit only tells a prompt end from minutes
# of work.
# Usage: deep-pdf.sh QUORVANT CATALOGUE_LISTING
tests=$(cd "$(dirname "$0")/.." && pwd)
listing=$(realpath "$2")
. "$tests/scratch-home.sh"
# What is judged is the refusal, not leaks, which the unit and walk suites look for; LeakSanitizer's
# own tracer can crash at exit ("Tracer caught signal 11", a fault of the sanitizer runtime), as
# in hostile-pdf.sh.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" OMP_THREAD_LIMIT=1
mkdir -p "$work/in" "$work/log" "$work/failed"
cd "$work/in" || exit 1
python3 "$tests/deeppdf.py" . || exit 1
vips black sig.png 40 20 || exit 1
inputs=$(ls -A | sort)

# What the second file of a mode is, and the values it needs before it does any work.
declare -A needs=(
    [pdfmerge]="good.pdf" [pdfpages.interleave]="good.pdf" [pdfcompare]="good.pdf"
    [pdfsign.image]="sig.png" [pdfsecure]="-p user=a -p owner=b" [pdfmeta.edit]="-p title=T"
    [pdfredact.terms]="-p terms=Deep" [pdfpages.extract]="-p pages=1"
    [pdfpages.delete]="-p pages=1" [pdfpages.reorder]="-p order=1"
)
# Every mode of the tools that take PDFs by their type (not the tools that take any file).
mapfile -t modes < <("$listing" | python3 -c '
import json, sys
for tool in json.load(sys.stdin)["tools"]:
    if tool["input"] == "files" and "application/pdf" in tool["types"] and not tool["actsOnComputer"]:
        for mode in tool["modes"]:
            print(tool["id"] + "." + mode["id"])')
[ ${#modes[@]} -gt 30 ] || { echo "FAIL only ${#modes[@]} modes read PDFs: ${modes[*]}"; exit 1; }

# Runs `tool.mode` on `files` (with what the mode needs beside one file), expecting `expected`
# alone on standard error with status 1, or a result when it is "", in runs of four at a time. A
# failure is told in a file of its own under $work/failed.
run=0
judge() {
    local command=$1 files=$2 expected=$3 extra=
    # The PDF editor is a window of the desktop program: its own tests open the file there.
    [ "$command" = pdfedit.open ] && return
    [[ $files == *" "* ]] || extra=${needs[$command]-${needs[${command%%.*}]-}}
    run=$((run + 1))
    local out="$work/out/$run" log="$work/log/$run" args
    read -ra args <<<"$files $extra"
    mkdir -p "$out"
    (
        start=$SECONDS
        timeout -s KILL 60 "$q" run "$command" "${args[@]}" -o "$out" >"$log.stdout" \
            2>"$log.stderr" </dev/null
        status=$? took=$((SECONDS - start))
        left=$(find "$out" -mindepth 1 | wc -l)
        said=$(cat "$log.stderr")
        if [ -n "$expected" ]; then
            if [ $status -ne 1 ] || [ "$said" != "$expected" ] || [ "$left" -ne 0 ] ||
                [ $took -gt 20 ]; then
                {
                    echo "FAIL $command ${args[*]} (status $status, $left written, ${took} s): expected “$expected”"
                    sed 's/^/    /' "$log.stderr" | head -5
                } >"$work/failed/$run"
            fi
        elif [ $status -ne 0 ] || { [ "$left" -eq 0 ] && [ ! -s "$log.stdout" ]; }; then
            {
                echo "FAIL $command ${args[*]} (status $status, $left written): expected a result"
                sed 's/^/    /' "$log.stderr" | head -5
            } >"$work/failed/$run"
        fi
    ) &
    [ "$(jobs -rp | wc -l)" -lt 4 ] || wait -n
}

# The form of the report: every mode.
for command in "${modes[@]}"; do
    judge "$command" fields.pdf "“fields.pdf” has a form-field tree nested too deeply to read."
done
# Merging and interleaving open the deep file second too.
judge pdfmerge "good.pdf fields.pdf" "“fields.pdf” has a form-field tree nested too deeply to read."
judge pdfpages.interleave "good.pdf fields.pdf" \
    "“fields.pdf” has a form-field tree nested too deeply to read."
wait
echo "done fields.pdf through ${#modes[@]} modes"

# Every other kind through qpdf (then poppler) and through poppler alone; the layer's own tests
# open each through every way in.
declare -A sentence=(
    [pages]="has a page tree nested too deeply to read."
    [parents]="has a form-field tree nested too deeply to read."
    [outline]="has bookmarks nested too deeply to read."
    [names]="has a name tree nested too deeply to read."
    [numbers]="has a number tree nested too deeply to read."
    [structure]="has a structure tree nested too deeply to read."
    [shared]="has a page tree too large to read."
)
for kind in "${!sentence[@]}"; do
    for command in pdfinfo.info pdf2img.png; do
        judge "$command" "$kind.pdf" "“$kind.pdf” ${sentence[$kind]}"
    done
done
wait
echo "done the other kinds"

# Every tree twenty levels deep: a document like any other.
for command in pdfinfo.text pdfredact.terms pdfpages.reverse pdfmerge pdf2img.png; do
    judge "$command" shallow.pdf ""
done
wait
echo "done shallow.pdf"

# Nothing was written beside the inputs.
[ "$(ls -A | sort)" = "$inputs" ] || echo "FAIL written beside the inputs: $(ls -A)" >"$work/failed/in"
cat "$work"/failed/* 2>/dev/null
[ -z "$(ls -A "$work/failed")" ]
