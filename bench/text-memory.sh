#!/usr/bin/env bash
# Peak memory of light tools over large inputs, as a multiple of the input's size (maximum
# resident set from /usr/bin/time -v): Markdown to HTML of one 150 MB paragraph and of 150 MB of
# many blocks, and the profile of a table of a million columns, with the peers' figures beside
# them (cmark-gfm and pandoc's HTML writers; Miller's summary and Python's csv reader keeping
# nothing). The goal is at most four times the input. Then PDFs whose bookmarks, page tree, name tree or form
# fields lead back to themselves, read by pdfinfo: seconds and peak memory.
# Usage: bench/text-memory.sh [BUILD]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_release
need python3 /usr/bin/time bc cmark-gfm mlr
export HOME=$work/home XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME"

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
piece = "Some **bold** and _slanted_ text, `code`, ~~old~~ and [a link](https://example.org/x) here. "
with open(f"{work}/one-line.md", "w") as f:
    f.write(piece * (150_000_000 // len(piece)))
# The same sentences as paragraphs under headings, with code blocks between.
block = "## A heading\n\n" + piece * 8 + "\n\n```\nif (a < b) return;\n```\n\n"
with open(f"{work}/blocks.md", "w") as f:
    f.write(block * (150_000_000 // len(block)))
# A million columns: names, then two rows of numbers, about 21 MB.
with open(f"{work}/wide.csv", "w") as f:
    f.write(",".join("col%06d" % k for k in range(1_000_000)) + "\n")
    for r in range(2):
        f.write(",".join(str((k * 7 + r) % 100000) for k in range(1_000_000)) + "\n")
PY

# Peak resident memory (kB) and seconds of one command reading `input` on standard input; a
# command still running after five minutes (cmark-gfm over the one long paragraph) is stopped,
# and its figures so far are given as such.
peak() {
    local input=$1
    shift
    local stopped=""
    /usr/bin/time -v timeout 300 "$@" <"$input" >/dev/null 2>"$work/time" || true
    grep -q "exited with non-zero status 124" "$work/time" && stopped="  (stopped after 300 s)"
    local kb seconds
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    [ -n "$kb" ] || { echo "failed: $(tail -1 "$work/time")"; return; }
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time")
    local bytes
    bytes=$(stat -c %s "$input")
    printf '%8.1f MB  %5.1f× input  %s\n' "$(echo "$kb / 1024" | bc -l)" \
        "$(echo "$kb * 1024 / $bytes" | bc -l)" "$seconds$stopped"
}

printf '%-42s %s\n' "markdown.toHTML, 150 MB on one line" "$(peak "$work/one-line.md" "$q" run markdown.toHTML)"
printf '%-42s %s\n' "  cmark-gfm, 150 MB on one line" "$(peak "$work/one-line.md" cmark-gfm)"
printf '%-42s %s\n' "markdown.toHTML, 150 MB of blocks" "$(peak "$work/blocks.md" "$q" run markdown.toHTML)"
printf '%-42s %s\n' "  cmark-gfm, 150 MB of blocks" "$(peak "$work/blocks.md" cmark-gfm)"
if command -v pandoc >/dev/null; then
    # pandoc takes minutes over the whole paragraph: its first 10 MB show its measure.
    head -c 10000000 "$work/one-line.md" >"$work/ten.md"
    printf '%-42s %s\n' "  pandoc -f markdown -t html, 10 MB" "$(peak "$work/ten.md" pandoc -f markdown -t html)"
fi
printf '%-42s %s\n' "csv.profile, 1,000,000 columns ($(($(stat -c %s "$work/wide.csv") / 1000000)) MB)" \
    "$(peak "$work/wide.csv" "$q" run csv.profile)"
printf '%-42s %s\n' "  mlr --icsv --ojson summary" "$(peak "$work/wide.csv" mlr --icsv --ojson summary)"
printf '%-42s %s\n' "  python3 csv reader" \
    "$(peak "$work/wide.csv" python3 -c 'import csv,sys; [len(r) for r in csv.reader(sys.stdin)]')"

# PDFs going round: each read by pdfinfo, with the time it took and the memory it held.
bash "$top/tests/robustness/circular-pdf.sh" --make "$work/pdf" >/dev/null
for pdf in "$work"/pdf/*.pdf; do
    /usr/bin/time -v timeout -s KILL 120 prlimit --as=4000000000 "$q" run pdfinfo.info "$pdf" \
        >/dev/null 2>"$work/time" </dev/null || true
    printf '%-42s %8.1f MB  %s\n' "pdfinfo.info $(basename "$pdf")" \
        "$(echo "$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time") / 1024" | bc -l)" \
        "$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time")"
done
