#!/usr/bin/env bash
# A large text result: `quorvant run case.upper` on 256 MB of text against coreutils tr. The
# command line holds the input and the result once each; the result is written as it is, never
# copied to add its final line feed. Checks both give the same text, then reports peak memory
# and times.
# Usage: bench/big-result-vs-tr.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# 256 MiB of lower-case ASCII lines without a final line feed, so the program adds one.
{ yes 'the quick brown fox jumps over the lazy dog, a line of plain text to shout' || true; } |
    head -c 268435455 >"$work/input.txt"
printf x >>"$work/input.txt"

"$q" run case.upper <"$work/input.txt" >"$work/ours.txt"
{ tr 'a-z' 'A-Z' <"$work/input.txt"; echo; } >"$work/theirs.txt"
if cmp -s "$work/ours.txt" "$work/theirs.txt"; then
    echo "same text"
else
    echo "the results differ" >&2
    exit 1
fi
rm "$work/ours.txt" "$work/theirs.txt"
for command in "$q run case.upper" "tr a-z A-Z"; do
    /usr/bin/time -f "$command: peak memory %M KiB" sh -c "$command < '$work/input.txt' > /dev/null"
done
hyperfine --warmup 1 --runs 5 "$q run case.upper < '$work/input.txt' > /dev/null" \
    "tr a-z A-Z < '$work/input.txt' > /dev/null"
