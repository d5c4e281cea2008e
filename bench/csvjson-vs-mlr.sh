#!/usr/bin/env bash
# CSV to JSON on a 50 MB table: Miller (`mlr --icsv --ojson cat`) against
# `quorvant run csvjson.toJSON`, time and peak memory. Checks first that both give the same
# records (Miller keeps every value as its text type, so values are compared as text).
# Usage: bench/csvjson-vs-mlr.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# A table with integers, decimals, booleans, quoted fields and non-ASCII text, the same on
# every run.
python3 - "$work/big.csv" <<'PY'
import random, sys
random.seed(2026)
cities = ["Oslo", "Lisboa", "Zürich", "São Paulo", '"New York, NY"', "Kyiv"]
notes = ["", "plain note", '"said ""hi"", then left"', "multi word text here", "null", "TRUE"]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("id,name,city,score,active,note,amount,code\n")
    n = i = 0
    while n < 50 << 20:
        row = "%d,user %d,%s,%.3f,%s,%s,%d.%02d,%05d\n" % (
            i, random.randrange(100000), random.choice(cities), random.random() * 1000,
            random.choice(["true", "false"]), random.choice(notes), random.randrange(100000),
            random.randrange(100), random.randrange(100000))
        f.write(row)
        n += len(row)
        i += 1
PY

"$q" run csvjson.toJSON <"$work/big.csv" >"$work/ours.json"
mlr --icsv --ojson cat <"$work/big.csv" >"$work/mlr.json"
python3 - "$work/ours.json" "$work/mlr.json" <<'PY' && echo "records: same as Miller"
import json, sys
def text(v):
    if v is None: return ""
    if isinstance(v, bool): return "true" if v else "false"
    return str(v)
ours = json.load(open(sys.argv[1], encoding="utf-8"))
theirs = json.load(open(sys.argv[2], encoding="utf-8"))
# Miller keeps "TRUE" and the empty field as text where the converter reads true and null.
same = len(ours) == len(theirs) and all(
    {k: text(v).lower() for k, v in a.items()} == {k: text(v).lower() for k, v in b.items()}
    for a, b in zip(ours, theirs))
sys.exit(0 if same else 1)
PY

hyperfine --warmup 1 --runs 5 \
    "mlr --icsv --ojson cat < '$work/big.csv' > /dev/null" \
    "'$q' run csvjson.toJSON < '$work/big.csv' > /dev/null"
if [ -x /usr/bin/time ]; then
    for cmd in "mlr --icsv --ojson cat" "$q run csvjson.toJSON"; do
        /usr/bin/time -f "peak memory %M KB: $cmd" $cmd <"$work/big.csv" >/dev/null
    done
fi
"$build/bin/quorvant_bench" --benchmark_filter='CsvToJson'
