#!/usr/bin/env bash
# Peak memory of the data tools on 200 MB inputs, beside a peer program doing the like work on
# the same input: jq for the JSON tools, sort -u for removing duplicate rows, Python's csv and json
# modules for the CSV tools. Each figure is the peak resident size /usr/bin/time -v reports, with
# its ratio to the input's size; the aim is at most 4× the input for our tools.
# Then every mode of the JSON, YAML, CSV and statistics tools on inputs of that size, with the
# peak memory and how soon a TERM sent three seconds in ends the run (the aim: within two
# seconds), beside jq doing the like work.
# Usage: bench/data-memory-vs-peers.sh [build folder] [size in MB]   (defaults: build/release, 200)
# With BASELINE set to another quorvant program (an earlier build), each of our lines is measured
# with it too, for a before-and-after figure; with MODES_ONLY=1 only the modes are measured.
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
# The same at three quarters of the size, whose tree view stays within the results' 512 MB.
for name, limit in (("records.json", size), ("records-3q.json", size * 3 // 4)):
    random.seed(2026)
    with open(work + "/" + name, "w", encoding="utf-8") as f:
        f.write("[")
        n = i = 0
        while n < limit:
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
# A flattened document, one object of path keys, for unflatten.
with open(work + "/paths.json", "w", encoding="utf-8") as f:
    f.write("{")
    n = i = 0
    while n < size:
        rec = '"u%d.name":"user %d","u%d.tags[0]":"a","u%d.address.city":"Oslo"' % (i, i % 977, i, i)
        f.write(("," if i else "") + rec)
        n += len(rec) + 1
        i += 1
    f.write("}")
# The records as YAML, a list of mappings.
with open(work + "/records.yaml", "w", encoding="utf-8") as f:
    n = i = 0
    while n < size:
        rec = "- id: %d\n  name: user %d\n  active: %s\n  tags:\n    - a/b\n    - é\n  address:\n    city: Oslo\n" % (
            i, i % 977, "true" if i % 2 else "false")
        f.write(rec)
        n += len(rec)
        i += 1
# Numbers for the statistics, one a line.
with open(work + "/numbers.txt", "w", encoding="utf-8") as f:
    n = i = 0
    while n < size:
        line = "%d.%d\n" % (random.randrange(100000), i % 10)
        f.write(line)
        n += len(line)
        i += 1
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

if [ -z "${MODES_ONLY:-}" ]; then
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
fi

# Every mode, with its stop latency; jq's figures beside the JSON ones.
echo
echo "every mode on ${megabytes} MB: input, peak, × input, seconds from a TERM 3 s in to the exit"
modes() {
    local p=$1
    tool_row "jsonx.tree" "$work/records.json" "$p" jsonx.tree
    tool_row "jsonx.tree (3/4 of the size)" "$work/records-3q.json" "$p" jsonx.tree
    tool_row "jsonx.flatten" "$work/records.json" "$p" jsonx.flatten
    tool_row "jsonx.validate" "$work/records.json" "$p" jsonx.validate
    tool_row "jsonx.query *.name" "$work/records.json" "$p" jsonx.query -p 'path=*.name'
    tool_row "jsonx.query \$ (all of it)" "$work/records.json" "$p" jsonx.query -p 'path=$'
    tool_row "jsonx.diff (with [])" "$work/records.json" "$p" jsonx.diff -p 'other=[]'
    tool_row "jsonx.unflatten" "$work/paths.json" "$p" jsonx.unflatten
    tool_row "jsonx.validate (one long object)" "$work/paths.json" "$p" jsonx.validate
    tool_row "json.format" "$work/records.json" "$p" json.format
    tool_row "json.minify" "$work/records.json" "$p" json.minify
    tool_row "json.sort" "$work/records.json" "$p" json.sort
    tool_row "jsontypes.ts" "$work/records.json" "$p" jsontypes.ts
    tool_row "yaml.toYAML" "$work/records.json" "$p" yaml.toYAML
    tool_row "yaml.toJSON" "$work/records.yaml" "$p" yaml.toJSON
    tool_row "csvjson.toJSON" "$work/people.csv" "$p" csvjson.toJSON
    tool_row "csvjson.toCSV" "$work/flat.json" "$p" csvjson.toCSV
    tool_row "csvjson.toTSV" "$work/people.csv" "$p" csvjson.toTSV
    tool_row "csvjson.toMarkdown" "$work/people.csv" "$p" csvjson.toMarkdown
    tool_row "csvjson.toSQL" "$work/people.csv" "$p" csvjson.toSQL
    tool_row "csv.profile" "$work/people.csv" "$p" csv.profile
    tool_row "csv.dedupe" "$work/people.csv" "$p" csv.dedupe
    tool_row "csv.sort name" "$work/people.csv" "$p" csv.sort -p column=name
    tool_row "csv.filter Oslo" "$work/people.csv" "$p" csv.filter -p column=city -p contains=Oslo
    tool_row "csv.columns name,score" "$work/people.csv" "$p" csv.columns -p pick=name,score
    tool_row "csv.trim" "$work/people.csv" "$p" csv.trim
    tool_row "csv.empty" "$work/people.csv" "$p" csv.empty
    tool_row "stats.summary" "$work/numbers.txt" "$p" stats.summary
}
modes "$q"
if [ -n "${BASELINE:-}" ]; then
    echo "baseline $BASELINE:"
    modes "$BASELINE"
fi
jq_row() {
    local label=$1
    shift
    local figures
    figures=$(peak_kb "$work/records.json" jq "$@")
    awk -v l="$label" -v kb="${figures% *}" -v s="$(stat -c %s "$work/records.json")" \
        'BEGIN { printf "%-36s %6.0f MB %7.0f MB %5.1f×\n", l, s / 1048576, kb / 1024, kb * 1024 / s }'
}
jq_row "  jq . (peer)" .
jq_row "  jq -S . (peer)" -S .
jq_row "  jq '.[].name' (peer)" '.[].name'
jq_row "  jq paths (peer)" '[paths] | length'
