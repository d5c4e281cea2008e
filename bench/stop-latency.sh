#!/usr/bin/env bash
# How soon a stop signal ends a long run of a light text or data tool: seconds from the signal
# to the process's exit, for a signal sent a few seconds into the work, first on a quiet machine,
# then with every core kept busy by spinning shells; and runs stopped while they publish their
# outputs on a disk whose flushes take a second each (a library in front of fsync plays a network
# or USB disk). A run should end within about two seconds either way. The peer: coreutils' split
# on the same slow disk, stopped the same way. Usage: bench/stop-latency.sh [BUILD]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_release
need python3
export HOME=$work/home XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME"

python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(7)
# One paragraph of 150 MB on one line, marked up all along.
piece = "Some **bold** and _slanted_ text, `code`, ~~old~~ and [a link](https://example.org/x) here. "
with open(f"{work}/one-line.md", "w") as f:
    f.write(piece * (150_000_000 // len(piece)))
# 200 MB of rows, a few of them repeated.
with open(f"{work}/rows.csv", "w") as f:
    f.write("id,name,city,amount\n")
    size, n = 0, 0
    while size < 200_000_000:
        line = "%d,name%d,city%d,%d.%02d\n" % (n % 3_000_000, n % 997, n % 89, n % 10007, n % 100)
        f.write(line)
        size += len(line)
        n += 1
# A million columns, a header and four rows.
with open(f"{work}/wide.csv", "w") as f:
    f.write(",".join("c%d" % k for k in range(1_000_000)) + "\n")
    for r in range(4):
        f.write(",".join(str((k * 7 + r) % 1000) for k in range(1_000_000)) + "\n")
# 100 MB of text lines for the line and case tools, 40 MB of JSON.
words = ["alpha", "beta", "gamma", "delta", "Epsilon", "zeta", "eta", "theta", "iota", "kappa"]
with open(f"{work}/lines.txt", "w") as f:
    size = 0
    while size < 100_000_000:
        line = " ".join(random.choice(words) for _ in range(12)) + "\n"
        f.write(line)
        size += len(line)
with open(f"{work}/big.json", "w") as f:
    f.write("[" + ",".join('{"id":%d,"name":"n%d","tags":["a","b"],"v":%d.5}' % (k, k, k)
                           for k in range(800_000)) + "]")
PY

# A disk whose flushes take a second each, each leaving a numbered mark in $SLOW_SYNC_MARKS.
cc -shared -fPIC -o "$work/slow.so" "$top/tests/robustness/slow-sync.c"
head -c $((11 << 20)) /dev/urandom >"$work/eleven.bin"

# One run on the slow disk: the signal sent as flush number `mark` begins; seconds until the exit.
publishing() {
    local mark=$1
    shift
    rm -rf "$work/out" "$work/marks"
    mkdir -p "$work/out" "$work/marks"
    env --default-signal=INT LD_PRELOAD="$work/slow.so" SLOW_SYNC_MARKS="$work/marks" "$@" \
        >/dev/null 2>"$work/stderr" &
    local pid=$!
    while [ ! -e "$work/marks/$mark" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.02; done
    local start end status
    start=$(date +%s.%N)
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
    status=$?
    end=$(date +%s.%N)
    printf '%.2f s (exit %d, %d items left)\n' "$(echo "$end - $start" | bc)" "$status" \
        "$(find "$work/out" -mindepth 1 | wc -l)"
}

publishing_cases() {
    printf '  %-34s %s\n' "split 11 MB in 11 parts, flush 3" "$(publishing 3 "$q" run split -p mb=1 "$work/eleven.bin" -o "$work/out")"
    printf '  %-34s %s\n' "archive.zip 11 MB, its flush" "$(publishing 1 "$q" run archive.zip "$work/eleven.bin" -o "$work/out")"
    printf '  %-34s %s\n' "  split (coreutils) --filter sync" "$(publishing 3 split -b 1M --filter='cat > "$FILE" && python3 -c "import os,sys; fd=os.open(sys.argv[1], os.O_RDONLY); os.fsync(fd)" "$FILE"' "$work/eleven.bin" "$work/out/eleven.part")"
}

# One case: the run started, the signal sent `after` seconds in, seconds until the exit.
latency() {
    local signal=$1 after=$2 input=$3
    shift 3
    # INT as usual: a script's background jobs would have it ignored.
    env --default-signal=INT "$q" run "$@" <"$input" >/dev/null 2>"$work/stderr" &
    local pid=$!
    sleep "$after"
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" 2>/dev/null
        echo "finished before the signal"
        return
    fi
    local start end status
    start=$(date +%s.%N)
    kill "-$signal" "$pid"
    wait "$pid" 2>/dev/null
    status=$?
    end=$(date +%s.%N)
    printf '%.2f s (exit %d)\n' "$(echo "$end - $start" | bc)" "$status"
}

cases() {
    printf '  %-34s %s\n' "markdown.toHTML 150 MB, TERM at 3 s" "$(latency TERM 3 "$work/one-line.md" markdown.toHTML)"
    printf '  %-34s %s\n' "markdown.toHTML 150 MB, HUP at 8 s" "$(latency HUP 8 "$work/one-line.md" markdown.toHTML)"
    printf '  %-34s %s\n' "csv.dedupe 200 MB, INT at 3 s" "$(latency INT 3 "$work/rows.csv" csv.dedupe)"
    printf '  %-34s %s\n' "csv.sort 200 MB, INT at 6 s" "$(latency INT 6 "$work/rows.csv" csv.sort -p column=name)"
    printf '  %-34s %s\n' "csv.profile 200 MB, TERM at 3 s" "$(latency TERM 3 "$work/rows.csv" csv.profile)"
    printf '  %-34s %s\n' "csvjson.toJSON 1M columns, TERM at 1 s" "$(latency TERM 1 "$work/wide.csv" csvjson.toJSON)"
    printf '  %-34s %s\n' "csv.profile 1M columns, TERM at 1 s" "$(latency TERM 1 "$work/wide.csv" csv.profile)"
    printf '  %-34s %s\n' "replace.regex 100 MB, TERM at 2 s" "$(latency TERM 2 "$work/lines.txt" replace.regex -p 'find=a(l|e)pha' -p replace=x)"
    printf '  %-34s %s\n' "clean.sort 100 MB, TERM at 2 s" "$(latency TERM 2 "$work/lines.txt" clean.sort)"
    printf '  %-34s %s\n' "clean.dedupe 100 MB, TERM at 2 s" "$(latency TERM 2 "$work/lines.txt" clean.dedupe)"
    printf '  %-34s %s\n' "case.title 100 MB, TERM at 2 s" "$(latency TERM 2 "$work/lines.txt" case.title)"
    printf '  %-34s %s\n' "frequency.words 100 MB, TERM at 2 s" "$(latency TERM 2 "$work/lines.txt" frequency.words)"
    printf '  %-34s %s\n' "count.stats 100 MB, TERM at 2 s" "$(latency TERM 2 "$work/lines.txt" count.stats)"
    printf '  %-34s %s\n' "json.format 40 MB, TERM at 1 s" "$(latency TERM 1 "$work/big.json" json.format)"
}

echo "publishing on a disk with one-second flushes:"
publishing_cases
echo "quiet machine:"
cases
echo "every core busy:"
spinners=()
trap 'kill "${spinners[@]}" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq "$(nproc)"); do
    timeout 900 sh -c 'while :; do :; done' &
    spinners+=($!)
done
cases
kill "${spinners[@]}" 2>/dev/null
wait 2>/dev/null
