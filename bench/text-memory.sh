#!/usr/bin/env bash
# Peak memory of light tools over large inputs, as a multiple of the input's size (maximum
# resident set from /usr/bin/time -v): Markdown to HTML of one 150 MB paragraph and of 150 MB of
# many blocks, and the profile of a table of a million columns, with the peers' figures beside
# them (cmark-gfm and pandoc's HTML writers; Miller's summary and Python's csv reader keeping
# nothing). The goal is at most four times the input. Then every mode of the text tools that
# takes text, on 150 MB inputs: the peak memory and how soon a TERM sent three seconds in ends the
# run (the aims: four times the input and the program's own base, and two seconds); with BASELINE
# set to another quorvant program (an earlier build) those lines are measured with it too. Then
# PDFs whose bookmarks, page tree, name tree or form fields lead back to themselves, read by
# pdfinfo: seconds and peak memory.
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
# Marked up densely on one line: emphasis, strong, code and a link every forty bytes.
dense = "word *em* **strong** `c` [l](http://x) "
with open(f"{work}/dense.md", "w") as f:
    f.write(dense * (150_000_000 // len(dense)))
# Lines of words, with an address, a number and a date now and then, for the line, case, count,
# search and extraction tools.
import random
random.seed(7)
words = ["alpha", "beta", "gamma", "delta", "Epsilon", "zeta", "eta", "theta", "iota", "kappa",
         "ana@example.org", "https://example.org/a?b=1", "+1 555 0100", "42.5", "2026-01-05",
         "#tag", "@name", "café", "the", "the"]
with open(f"{work}/lines.txt", "w") as f:
    size = 0
    while size < 150_000_000:
        line = " ".join(random.choice(words) for _ in range(12)) + "\n"
        f.write(line)
        size += len(line)
# The blocks as HTML, for stripping the tags.
with open(f"{work}/page.html", "w") as f:
    para = "<h2>A heading</h2><p>Some <b>bold</b> and <i>slanted</i> text, <code>code</code> and <a href=\"https://example.org/x\">a link</a> here.</p>\n"
    f.write(para * (150_000_000 // len(para)))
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
printf '%-42s %s\n' "markdown.toHTML, 150 MB dense on one line" "$(peak "$work/dense.md" "$q" run markdown.toHTML)"
printf '%-42s %s\n' "  cmark-gfm, 150 MB dense on one line" "$(peak "$work/dense.md" cmark-gfm)"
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

# Every mode that takes text, with its stop latency.
echo
echo "every mode: input, peak, × input, seconds from a TERM 3 s in to the exit"
modes() {
    local p=$1 m
    tool_row "markdown.toHTML dense line" "$work/dense.md" "$p" markdown.toHTML
    tool_row "markdown.toHTML one line" "$work/one-line.md" "$p" markdown.toHTML
    tool_row "markdown.toHTML blocks" "$work/blocks.md" "$p" markdown.toHTML
    for m in toText toc links; do tool_row "markdown.$m blocks" "$work/blocks.md" "$p" "markdown.$m"; done
    tool_row "markdown.toText dense line" "$work/dense.md" "$p" markdown.toText
    tool_row "markdown.links dense line" "$work/dense.md" "$p" markdown.links
    tool_row "markdown.stripHTML" "$work/page.html" "$p" markdown.stripHTML
    for m in lower upper title sentence camel snake alternating inverse; do
        tool_row "case.$m" "$work/lines.txt" "$p" "case.$m"
    done
    for m in trim empty dedupe sort reverse spaces quotes number; do
        tool_row "clean.$m" "$work/lines.txt" "$p" "clean.$m"
    done
    for m in shuffle join split affix wrap unwrap reverseText sortLength; do
        tool_row "lines.$m" "$work/lines.txt" "$p" "lines.$m"
    done
    tool_row "count.stats" "$work/lines.txt" "$p" count.stats
    for m in words phrases doubled; do tool_row "frequency.$m" "$work/lines.txt" "$p" "frequency.$m"; done
    tool_row "replace.plain" "$work/lines.txt" "$p" replace.plain -p find=alpha -p replace=x
    tool_row "replace.regex" "$work/lines.txt" "$p" replace.regex -p 'find=a(l|e)pha' -p replace=x
    for m in urls emails phones numbers hashtags mentions dates; do
        tool_row "extract.$m" "$work/lines.txt" "$p" "extract.$m"
    done
    tool_row "redact.block" "$work/lines.txt" "$p" redact.block
    tool_row "slug.dash" "$work/lines.txt" "$p" slug.dash
    tool_row "fancy.bold" "$work/lines.txt" "$p" fancy.bold
    tool_row "fancy.upside" "$work/lines.txt" "$p" fancy.upside
    tool_row "unicode.escape" "$work/lines.txt" "$p" unicode.escape
    tool_row "unicode.inspect" "$work/lines.txt" "$p" unicode.inspect
    tool_row "diff.lines (with one line)" "$work/lines.txt" "$p" diff.lines -p other=alpha
    tool_row "diff.words (with one line)" "$work/lines.txt" "$p" diff.words -p other=alpha
}
modes "$q"
if [ -n "${BASELINE:-}" ]; then
    echo "baseline $BASELINE:"
    modes "$BASELINE"
fi

# PDFs going round: each read by pdfinfo, with the time it took and the memory it held.
bash "$top/tests/robustness/circular-pdf.sh" --make "$work/pdf" >/dev/null
for pdf in "$work"/pdf/*.pdf; do
    /usr/bin/time -v timeout -s KILL 120 prlimit --as=4000000000 "$q" run pdfinfo.info "$pdf" \
        >/dev/null 2>"$work/time" </dev/null || true
    printf '%-42s %8.1f MB  %s\n' "pdfinfo.info $(basename "$pdf")" \
        "$(echo "$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time") / 1024" | bc -l)" \
        "$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time")"
done
