#!/usr/bin/env bash
# Every text tool and mode on 50 MB of prose on one line: wall time and peak memory of each run,
# against the goal of linear time and a peak of at most six times the input plus the result.
# The peers (sed, grep, tr, wc) run the closest plain job on the same file for scale, and
# find-and-replace is timed against sed on 100 MB and 15 MB with hyperfine.
# Usage: bench/light-50mb.sh [build folder] [size in MB] [tool.mode pattern]
#        (default: build/release, 50, every tool; e.g. '^(extract|regex)\.' for a few)
# LIGHT_TIMEOUT sets the seconds one run may take (default 120); LIGHT_SKIP_SED=1 leaves out
# the sed comparison. Prints one line per tool and mode, then the ten worst by time and memory.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
mb=${2:-50}
only=${3:-.}
limit=${LIGHT_TIMEOUT:-120}

# Prose with the things the detectors look for, on one line, the same on every run.
python3 - "$work/text.txt" "$mb" <<'PY'
import random, sys
random.seed(2026)
words = ("the quick brown fox jumps over lazy dog walking talking making sense of "
         "every morning report Zürich café naïve résumé project meeting").split()
extras = ["https://example.com/path?q=1", "www.example.org", "mail@example.net", "#launch",
          "@quorvant", "March 4, 2024", "2024-03-04", "tomorrow at 3pm", "+1 415 555 0123",
          "3.14", "-42", "1,000", "**bold**", "_em_", "`code`", "[link](https://x.io)", "😀"]
target = int(sys.argv[2]) << 20
parts, size = [], 0
while size < target:
    w = random.choice(extras) if random.random() < 0.04 else random.choice(words)
    parts.append(w)
    size += len(w.encode()) + 1
open(sys.argv[1], "w", encoding="utf-8").write(" ".join(parts))
PY
input_bytes=$(stat -c %s "$work/text.txt")

# Tools that act on the computer rather than on the text are left out.
skip='^(clipboard|system|window|screengrab|timer|awake|brightness|uninstall)$'
# Parameters the modes need to do real work.
params() {
    case "$1" in
        regex.escape) ;;
        regex.*) echo "-p pattern=([a-z]+)ing" ;;
        replace.plain) echo "-p find=ing -p replace=ED" ;;
        replace.regex) echo "-p find=([a-z]+)ing -p replace=\$1ED" ;;
    esac
}

printf '%-28s %8s %9s %9s %6s  %s\n' "tool.mode" "seconds" "peak MB" "out MB" "ratio" "verdict"
results="$work/results.tsv"
: >"$results"
"$q" list | awk '{print $1}' | while read -r id; do
    tool=${id%%.*}
    [[ $tool =~ $skip ]] && continue
    [[ $id =~ $only ]] || continue
    "$q" help "$tool" 2>/dev/null | grep -q '^input: text' || continue
    # shellcheck disable=SC2046
    set +e
    /usr/bin/time -f '%e %M' -o "$work/time" timeout "$limit" \
        "$q" run "$id" $(params "$id") <"$work/text.txt" >"$work/out" 2>"$work/err"
    rc=$?
    set -e
    # time puts a line about a failed command before its numbers.
    read -r seconds peak_kb < <(tail -n 1 "$work/time" 2>/dev/null) || true
    [[ ${seconds:-} =~ ^[0-9.]+$ && ${peak_kb:-} =~ ^[0-9]+$ ]] || { seconds=$limit; peak_kb=0; }
    out_bytes=$(stat -c %s "$work/out")
    peak=$((peak_kb * 1024))
    budget=$((6 * input_bytes + out_bytes))
    ratio=$(awk -v p="$peak" -v i="$input_bytes" 'BEGIN { printf "%.1f", p / i }')
    verdict=ok
    if [ "$rc" = 124 ]; then
        verdict="timeout ${limit}s"
    elif [ "$rc" != 0 ]; then
        verdict="exit $rc: $(head -c 100 "$work/err" | tr '\n' ' ')"
    fi
    [ "$peak" -gt "$budget" ] && verdict="$verdict; peak over 6x input + result"
    printf '%-28s %8s %9d %9d %6s  %s\n' "$id" "$seconds" $((peak / 1048576)) \
        $((out_bytes / 1048576)) "$ratio" "$verdict"
    printf '%s\t%s\t%s\t%s\n' "$id" "$seconds" "$peak" "$verdict" >>"$results"
done

echo
echo "Peers on the same file, for scale:"
for peer in "sed 's/ing/ED/g'" "sed -E 's/([a-z]+)ing/\\1ED/g'" "grep -o '#[a-z]*'" \
    "tr a-z A-Z" "wc -w"; do
    /usr/bin/time -f '%e %M' -o "$work/time" bash -c "$peer <'$work/text.txt' >/dev/null"
    read -r seconds peak_kb < <(tail -n 1 "$work/time")
    printf '%-40s %8s s %8d MB\n' "$peer" "$seconds" $((peak_kb / 1024))
done

echo
echo "Ten slowest:"
sort -t$'\t' -k2,2 -g -r "$results" | head -10 | awk -F'\t' '{ printf "  %-28s %8s s  %s\n", $1, $2, $4 }'
echo "Ten largest peaks:"
sort -t$'\t' -k3,3 -g -r "$results" | head -10 |
    awk -F'\t' '{ printf "  %-28s %8d MB  %s\n", $1, $3 / 1048576, $4 }'

# Find and replace against sed: a literal and a pattern with a group, same output required.
if [ -z "${LIGHT_SKIP_SED:-}" ]; then
    for size in 100 15; do
        python3 -c "
import sys
src = open(sys.argv[1], encoding='utf-8').read()
need = int(sys.argv[3]) << 20
out = (src * (need // len(src) + 1))[:need]
open(sys.argv[2], 'w', encoding='utf-8').write(out.encode()[:need].decode('utf-8', 'ignore'))
" "$work/text.txt" "$work/r$size.txt" "$size"
    done
    "$q" run replace.regex -p find=ing -p replace=ED <"$work/r100.txt" >"$work/ours"
    # The command line ends its output with a line feed; the text has none.
    { sed 's/ing/ED/g' <"$work/r100.txt"; echo; } >"$work/sed"
    cmp -s "$work/ours" "$work/sed" && echo "literal replace: same output as sed" ||
        echo "literal replace: output differs from sed"
    "$q" run replace.regex -p 'find=([a-z]+)ing' -p 'replace=$1ED' <"$work/r15.txt" >"$work/ours"
    { sed -E 's/([a-z]+)ing/\1ED/g' <"$work/r15.txt"; echo; } >"$work/sed"
    cmp -s "$work/ours" "$work/sed" && echo "group replace: same output as sed -E" ||
        echo "group replace: output differs from sed -E"
    hyperfine --warmup 1 --runs 3 \
        "sed 's/ing/ED/g' < '$work/r100.txt' > /dev/null" \
        "'$q' run replace.regex -p find=ing -p replace=ED < '$work/r100.txt' > /dev/null" \
        "sed -E 's/([a-z]+)ing/\\1ED/g' < '$work/r15.txt' > /dev/null" \
        "'$q' run replace.regex -p 'find=([a-z]+)ing' -p 'replace=\$1ED' < '$work/r15.txt' > /dev/null"
fi
