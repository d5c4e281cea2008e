#!/usr/bin/env bash
# SHA-256 and MD5 of 1 GB of text: `quorvant run hash` against coreutils sha256sum and md5sum.
# Checks first that both give the same digest, then times each and reports peak memory.
# Usage: bench/hash-vs-coreutils.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# 1 GiB of plain ASCII lines: the command line takes standard input only when it is UTF-8.
# (yes ends on SIGPIPE when head has enough; that is not a failure.)
{ yes 'The quick brown fox jumps over the lazy dog 0123456789 — hashing benchmark line.' || true; } |
    head -c 1073741824 >"$work/input.txt"

status=0
for pair in "sha256 sha256sum" "md5 md5sum"; do
    set -- $pair
    ours=$("$q" run "hash.$1" <"$work/input.txt")
    theirs=$("$2" <"$work/input.txt" | cut -d' ' -f1)
    if [ "$ours" = "$theirs" ]; then
        echo "$1: same digest $ours"
    else
        echo "$1 differs: ours $ours, $2 $theirs" >&2
        status=1
    fi
    for command in "$q run hash.$1" "$2"; do
        /usr/bin/time -f "$command: peak memory %M KiB" sh -c "$command < '$work/input.txt' > /dev/null"
    done
    hyperfine --warmup 1 --runs 5 "$q run hash.$1 < '$work/input.txt'" "$2 < '$work/input.txt'"
done
exit $status
