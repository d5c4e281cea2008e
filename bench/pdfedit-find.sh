#!/usr/bin/env bash
# Finding a word in a 300-page text PDF with the PDF editor's find (every page, ignoring case and
# accents), next to pdftotext FILE - | grep -ci on the same file.
# Usage: bench/pdfedit-find.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need hyperfine pdftotext grep
ninja -C "$build" quorvant_pdffind_bench >/dev/null
bench="$build/bin/quorvant_pdffind_bench"
"$bench" make "$work/text.pdf" 300
hyperfine -N --warmup 2 --runs 10 \
    "$bench find $work/text.pdf cafe" \
    "sh -c 'pdftotext $work/text.pdf - | grep -ci café'"
echo "matches: $("$bench" find "$work/text.pdf" cafe)  lines (pdftotext | grep -ci): $(pdftotext "$work/text.pdf" - | grep -ci café)"
