#!/usr/bin/env bash
# Pretty-printing and minifying a 100 MB JSON file: jq against `quorvant run json` (time, and
# peak memory of minifying), and YAML conversion of a 10 MB file both ways. Checks first that both sides give the same data.
# Usage: bench/json-vs-jq.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Records in the shape of an API dump, the same on every run.
python3 - "$work" <<'PY'
import json, sys, random
random.seed(2026)
def write(path, size):
    with open(path, "w", encoding="utf-8") as f:
        f.write("[")
        n, i = 0, 0
        while n < size:
            rec = json.dumps({"id": i, "name": "user %d" % random.randrange(100000),
                              "score": random.randrange(10000) / 7, "active": i % 2 == 0,
                              "tags": ["a/b", "x : y", "é"], "address": {"city": "Oslo", "zip": None}},
                             ensure_ascii=False, separators=(",", ":"))
            f.write(("," if i else "") + rec)
            n += len(rec) + 1
            i += 1
        f.write("]")
write(sys.argv[1] + "/big.json", 100 << 20)
write(sys.argv[1] + "/ten.json", 10 << 20)
PY

"$q" run json.minify <"$work/big.json" >"$work/ours.min"
jq -c . <"$work/big.json" >"$work/jq.min"
python3 -c "import json,sys; a=json.load(open(sys.argv[1])); b=json.load(open(sys.argv[2])); sys.exit(a!=b)" \
    "$work/ours.min" "$work/jq.min" && echo "minified output: same data as jq"
"$q" run yaml.toYAML <"$work/ten.json" >"$work/ten.yaml"
"$q" run yaml.toJSON <"$work/ten.yaml" >"$work/ten.back.json"
python3 -c "import json,sys; sys.exit(json.load(open(sys.argv[1]))!=json.load(open(sys.argv[2])))" \
    "$work/ten.json" "$work/ten.back.json" && echo "YAML round trip: same data"

hyperfine --warmup 1 --runs 5 \
    "jq . < '$work/big.json' > /dev/null" \
    "'$q' run json.format < '$work/big.json' > /dev/null" \
    "jq -c . < '$work/big.json' > /dev/null" \
    "'$q' run json.minify < '$work/big.json' > /dev/null"
if [ -x /usr/bin/time ]; then
    for cmd in "jq -c ." "$q run json.minify"; do
        /usr/bin/time -f "peak memory %M KB: $cmd" $cmd <"$work/big.json" >/dev/null
    done
fi
hyperfine --warmup 1 --runs 5 \
    "'$q' run yaml.toYAML < '$work/ten.json' > /dev/null" \
    "'$q' run yaml.toJSON < '$work/ten.yaml' > /dev/null"
"$build/bin/quorvant_bench" --benchmark_filter='Json|YAML'
