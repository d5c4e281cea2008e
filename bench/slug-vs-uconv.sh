#!/usr/bin/env bash
# Slugs of 3.6 MB of mixed-script lines: `quorvant run slug` against ICU's own command-line
# transliterator, uconv (Debian package icu-devtools), doing the Latin transliteration of the
# same file. Checks first that both give the same letters (uconv spaces some Han syllables
# differently), then times both.
# Goal: quorvant at most 1.5 times uconv's time.
# Usage: bench/slug-vs-uconv.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Latin with accents, then Han, on every line: each line needs the transliterator.
python3 - "$work/mixed.txt" <<'PY'
import sys
line = "H\u00e9llo W\u00f6rld \u65e5\u672c\u8a9e\n"
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write(line * (3_600_000 // len(line.encode())))
PY

"$q" run slug <"$work/mixed.txt" >"$work/ours.txt"
uconv -x 'Any-Latin; Latin-ASCII' "$work/mixed.txt" | python3 -c '
import re, sys
for line in sys.stdin.read().split("\n"):
    if line:
        print(re.sub("[^a-z0-9]+", "", line.lower()))
' >"$work/theirs.txt"
if cmp -s <(tr -d -- - <"$work/ours.txt") "$work/theirs.txt"; then
    echo "same letters as uconv; first slug: $(head -1 "$work/ours.txt")"
else
    echo "slugs differ from uconv's transliteration" >&2
    exit 1
fi

hyperfine --warmup 1 --runs 5 \
    "uconv -x 'Any-Latin; Latin-ASCII' '$work/mixed.txt' > /dev/null" \
    "'$q' run slug < '$work/mixed.txt' > /dev/null"
