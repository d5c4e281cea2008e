#!/usr/bin/env bash
# Factorising 1,000 large 64-bit numbers: coreutils `factor` against our factoriser.
# Checks first that both give the same primes for every number (through the command line),
# then times coreutils on the whole list and runs the matching benchmark.
# Usage: bench/factor-vs-coreutils.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# splitmix64 from seed 2026 with the top bit set, as in bench/CalcBench.cpp.
python3 - >"$work/numbers" <<'PY'
mask = (1 << 64) - 1
state = 2026
for _ in range(1000):
    state = (state + 0x9E3779B97F4A7C15) & mask
    z = state
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & mask
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & mask
    print((z ^ (z >> 31)) | (1 << 63))
PY

# Same primes: expand "2^3 × 5" into "2 2 2 5" and compare with factor's "n: 2 2 2 5".
mismatches=0
while read -r n; do
    ours=$("$q" run number.prime -t "$n" | sed -n 's/^Factorization  //p' |
        awk -F' × ' '{ for (i = 1; i <= NF; i++) { split($i, p, "^"); c = (p[2] == "" ? 1 : p[2]);
                        for (k = 0; k < c; k++) printf "%s%s", (o++ ? " " : ""), p[1] } print "" }')
    theirs=$(factor "$n" | cut -d' ' -f2-)
    if [ "$ours" != "$theirs" ]; then
        echo "differs for $n: ours [$ours], coreutils [$theirs]" >&2
        mismatches=$((mismatches + 1))
    fi
done <"$work/numbers"
echo "checked 1000 numbers, $mismatches differ"

hyperfine --warmup 3 --runs 20 "factor < '$work/numbers' > /dev/null"
"$build/bin/quorvant_bench" --benchmark_filter='Factorize1000'
[ "$mismatches" -eq 0 ]
