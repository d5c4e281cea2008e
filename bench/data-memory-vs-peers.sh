#!/usr/bin/env bash
# Peak memory of the data tools on 200 MB inputs, beside a peer program doing the like work on
# the same input: jq for the JSON tools, sort -u for removing duplicate rows, Python's csv and json
# modules for the CSV tools. Each figure is the peak resident size /usr/bin/time -v reports, with
# its ratio to the input's size; the aim is at most 4× the input for our tools.
# Usage: bench/data-memory-vs-peers.sh [build folder] [size in MB]   (defaults: build/release, 200)
# With BASELINE set to another quorvant program (an earlier build), each of our lines is measured
# with it too, for a before-and-after figure.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_release
need jq python3 sort
[ -x /usr/bin/time ] || { echo "missing: /usr/bin/time (the time package, see scripts/packages.txt)" >&2; exit 2; }
megabytes=${2:-200}

# Records in the shape of an API dump and a table of people with every tenth row repeated, the
# same on every run.
python3 - "$work" "$megabytes" <<'PY'
import json, random, sys
random.seed(2026)
work, size = sys.argv[1], int(sys.argv[2]) << 20
with open(work + "/records.json", "w", encoding="utf-8") as f:
    f.write("[")
    n = i = 0
    while n < size:
        rec = json.dumps({"id": i, "name": "user %d" % random.randrange(100000),
                          "score": random.randrange(10000) / 7, "active": i % 2 == 0,
                          "tags": ["a/b", "é"], "address": {"city": "Oslo", "zip": None}},
                         ensure_ascii=False, separators=(",", ":"))
        f.write(("," if i else "") + rec)
        n += len(rec) + 1
        i += 1
    f.write("]")
# Flat records for the JSON → CSV conversion.
with open(work + "/flat.json", "w", encoding="utf-8") as f:
    f.write("[")
    n = i = 0
    while n < size:
        rec = json.dumps({"id": i, "name": "user %d" % random.randrange(100000),
                          "city": random.choice(["Oslo", "Zürich", "Lyon"]),
                          "score": random.randrange(10000)}, ensure_ascii=False,
                         separators=(",", ":"))
        f.write(("," if i else "") + rec)
        n += len(rec) + 1
        i += 1
    f.write("]")
with open(work + "/people.csv", "w", encoding="utf-8") as f:
    f.write("id,name,city,score,joined\n")
    n = i = 0
    while n < size:
        k = i - i % 10 if i % 10 == 9 else i
        line = "%d,user %d,%s,%d,2024-01-%02d\n" % (k, k * 7 % 100000, ["Oslo", "Zürich", "Lyon"][k % 3],
                                                   k % 1000, k % 28 + 1)
        f.write(line)
        n += len(line)
        i += 1
PY

# peak LABEL INPUT COMMAND…: runs COMMAND with INPUT on standard input, prints its peak memory.
peak() {
    local label=$1 input=$2
    shift 2
    local size kb
    size=$(stat -c %s "$input")
    /usr/bin/time -v -o "$work/time" "$@" <"$input" >/dev/null
    kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time")
    awk -v l="$label" -v kb="$kb" -v s="$size" \
        'BEGIN { printf "%-34s %8.0f MB  %5.1f× input\n", l, kb / 1024, kb * 1024 / s }'
}

py_flatten='
import json, sys
out = {}
def walk(v, p):
    if isinstance(v, dict) and v:
        for k in sorted(v): walk(v[k], p + "." + k if p else k)
    elif isinstance(v, list) and v:
        for i, x in enumerate(v): walk(x, "%s[%d]" % (p, i))
    else: out[p] = v
walk(json.load(sys.stdin), "")
json.dump(out, sys.stdout, indent=2)'
py_profile='
import csv, sys
rows = list(csv.reader(sys.stdin))
for k, name in enumerate(rows[0]):
    col = [r[k] for r in rows[1:] if k < len(r) and r[k].strip()]
    print(name, len(col), len(set(col)))'
py_dedupe='
import csv, sys
seen, w = set(), csv.writer(sys.stdout)
for row in csv.reader(sys.stdin):
    t = tuple(row)
    if t not in seen: seen.add(t); w.writerow(row)'
py_tocsv='
import csv, json, sys
recs = json.load(sys.stdin)
keys = []
for r in recs:
    for k in sorted(r):
        if k not in keys: keys.append(k)
w = csv.writer(sys.stdout); w.writerow(keys)
for r in recs: w.writerow([r.get(k, "") for k in keys])'
py_tojson='
import csv, json, sys
r = csv.reader(sys.stdin); h = next(r)
json.dump([dict(zip(h, row)) for row in r], sys.stdout, indent=2)'

# ours LABEL INPUT TOOL: our tool's peak, and the baseline's beside it when one is given.
ours() {
    peak "$1" "$2" "$q" run "$3"
    [ -z "${BASELINE:-}" ] || peak "  (baseline)" "$2" "$BASELINE" run "$3"
}

echo "peak memory on ${megabytes} MB inputs"
ours "jsonx.flatten" "$work/records.json" jsonx.flatten
peak "  jq paths (peer)" "$work/records.json" jq '[paths(scalars)] | length'
peak "  python3 flatten (peer)" "$work/records.json" python3 -c "$py_flatten"
ours "jsontypes.ts" "$work/records.json" jsontypes.ts
peak "  jq first element (peer)" "$work/records.json" jq '.[0] | keys'
ours "csvjson.toCSV" "$work/flat.json" csvjson.toCSV
peak "  python3 json → csv (peer)" "$work/flat.json" python3 -c "$py_tocsv"
ours "csvjson.toJSON" "$work/people.csv" csvjson.toJSON
peak "  python3 csv → json (peer)" "$work/people.csv" python3 -c "$py_tojson"
ours "csv.dedupe" "$work/people.csv" csv.dedupe
peak "  sort -u (peer)" "$work/people.csv" sort -u
peak "  python3 csv dedupe (peer)" "$work/people.csv" python3 -c "$py_dedupe"
ours "csv.profile" "$work/people.csv" csv.profile
peak "  python3 csv profile (peer)" "$work/people.csv" python3 -c "$py_profile"
