#!/usr/bin/env bash
# The light text tools against the programs they stand in for, side by side: Base64, case,
# counting, XML, sorting, find and replace, CSV to JSON, JSON, Markdown and the résumé check. Each row checks
# what can be compared, times both sides with hyperfine and reports the ratio of the medians
# (quorvant ÷ peer), the ratio of the fastest runs, the ratio of their processor time (user and
# system: the fairer figure on a busy machine) and the peak memory of one run of each. A row
# whose goal is a ratio ("≤ 1.2×") says whether the fastest runs meet it.
# Usage: bench/light-vs-peers.sh [build folder]   (default: build/release)
# LIGHT_BENCH_MB sets the size of the largest inputs (default 100); the others scale with it.
# LIGHT_BENCH_RUNS sets the timed runs per command (default 5). LIGHT_BENCH_ROWS, a regular
# expression, picks rows by name (e.g. 'b64|case').
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
mb=${LIGHT_BENCH_MB:-100}
runs=${LIGHT_BENCH_RUNS:-5}
only=${LIGHT_BENCH_ROWS:-.}
need hyperfine /usr/bin/time base64 tr wc xmllint sort sed mlr jq cmark-gfm python3
need_release

# Inputs, the same on every run. Sizes in bytes.
full=$((mb << 20))
python3 - "$work" "$full" "$only" <<'PY'
import json, random, re, sys
work, full, only = sys.argv[1], int(sys.argv[2]), sys.argv[3]
random.seed(2026)
# Only the inputs of the rows asked for: some take a while to write.
uses = {"prose": "encode|case|replace", "mixed": "count", "lines": "clean.sort", "xml": "xml.format",
        "csv": "csvjson", "json": "json", "md": "markdown", "resume": "resume"}
want = lambda what: any(re.search(only, row) for row in (
    "encode.b64e encode.b64d case.upper case.camel replace.regex count clean.sort xml.format "
    "csvjson.toJSON json.minify json.format markdown.toHTML resume.check").split() if re.search(uses[what], row))
words = ("the of and to in is was that for on with as by at from this have not are but had "
         "his they you were her she which their all there been one when would an will more "
         "running jumping singing string thing bring king morning evening nothing during being "
         "quorvant text tool fox dog lazy quick brown over under data value record number "
         "Alice Bob Carol Paris London Monday March NASA HTTP JSON").split()
accented = "café naïve Zürich façade résumé São Größe Ærø".split()

def prose(path, size, non_ascii_every=0):
    """Sentences in lines of about 70 characters; every nth line holds a non-ASCII word."""
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        n, line_no, chunk = 0, 0, []
        while n < size:
            line, sentence_start = [], True
            while sum(len(w) + 1 for w in line) < 64:
                w = random.choice(words)
                if sentence_start:
                    w = w.capitalize()
                    sentence_start = False
                if random.random() < 0.08:
                    w += random.choice(".?!") if random.random() < 0.2 else "."
                    sentence_start = True
                elif random.random() < 0.05:
                    w += ","
                line.append(w)
            if non_ascii_every and line_no % non_ascii_every == 0:
                line.insert(len(line) // 2, random.choice(accented) + " —")
            if line_no % 9 == 8:
                line.append("\n")  # a blank line between paragraphs
            text = " ".join(line) + "\n"
            chunk.append(text)
            n += len(text.encode("utf-8"))
            line_no += 1
            if len(chunk) > 4096:
                f.write("".join(chunk))
                chunk = []
        f.write("".join(chunk))

def truncate(path, size):
    with open(path, "r+b") as f:
        f.truncate(size)
        f.seek(0, 2)
        f.write(b"\n")

prose(f"{work}/prose.txt", full)                          # plain ASCII, always
with open(f"{work}/prose.txt", "rb") as src, open(f"{work}/prose10.txt", "wb") as dst:
    dst.write(src.read(full // 10))
    dst.write(b"\n")
if want("mixed"):
    prose(f"{work}/mixed.txt", full, non_ascii_every=20)  # every 20th line non-ASCII
    truncate(f"{work}/mixed.txt", full)

# Lines to sort: short records in no order.
if want("lines"):
  with open(f"{work}/lines.txt", "w", encoding="utf-8") as f:
    n = 0
    chunk = []
    while n < full:
        line = " ".join(random.choice(words) for _ in range(random.randint(1, 6)))
        if random.random() < 0.3:
            line = line.capitalize()
        if random.random() < 0.1:
            line += " %d" % random.randrange(1000)
        chunk.append(line + "\n")
        n += len(line) + 1
        if len(chunk) > 8192:
            f.write("".join(chunk))
            chunk = []
    f.write("".join(chunk))

# An XML document of records, a fifth of the largest size, indented.
if want("xml"):
  with open(f"{work}/doc.xml", "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<catalog>\n')
    n, i = 0, 0
    while n < full // 5:
        rec = ('  <book id="b%d" lang="en">\n    <title>%s &amp; %s</title>\n'
               '    <author>%s</author>\n    <price currency="EUR">%d.%02d</price>\n'
               '    <tags><tag>%s</tag><tag>%s</tag></tags>\n    <!-- note %d -->\n  </book>\n') % (
            i, random.choice(words), random.choice(words), random.choice(words),
            random.randrange(100), random.randrange(100), random.choice(words), random.choice(words), i)
        f.write(rec)
        n += len(rec)
        i += 1
    f.write("</catalog>\n")

# CSV, half the largest size.
if want("csv"):
  with open(f"{work}/table.csv", "w", encoding="utf-8") as f:
    f.write("id,name,city,score,active,note\n")
    n, i = 0, 0
    while n < full // 2:
        row = '%d,%s %s,%s,%d.%d,%s,"%s, %s"\n' % (
            i, random.choice(words), random.choice(words), random.choice(["Oslo", "Paris", "Zürich"]),
            random.randrange(1000), random.randrange(10), random.choice(["true", "false"]),
            random.choice(words), random.choice(words))
        f.write(row)
        n += len(row)
        i += 1

# JSON records in the shape of an API dump.
if want("json"):
  with open(f"{work}/big.json", "w", encoding="utf-8") as f:
    f.write("[")
    n, i = 0, 0
    while n < full:
        rec = json.dumps({"id": i, "name": "user %d" % random.randrange(100000),
                          "score": random.randrange(10000) / 8, "active": i % 2 == 0,
                          "tags": ["a/b", "x : y", "é"], "address": {"city": "Oslo", "zip": None}},
                         ensure_ascii=False, separators=(",", ":"))
        f.write(("," if i else "") + rec)
        n += len(rec) + 1
        i += 1
    f.write("]")

# Markdown, a fifth of the largest size: headings, lists, emphasis, code and links.
if want("md"):
  with open(f"{work}/doc.md", "w", encoding="utf-8") as f:
    n, i = 0, 0
    while n < full // 5:
        block = ("## Section %d\n\nSome *emphasis*, some **strong** text and `code` with a "
                 "[link](https://example.com/%d).\n\n- first item\n- second item with _more_\n\n"
                 "```\nfn main() {}\n```\n\n> quoted %s line\n\n") % (i, i, random.choice(words))
        f.write(block)
        n += len(block)
        i += 1

# A résumé of 300 KB whatever the size asked for (the tool reads at most 1 MB): bullet lines of
# prose, then runs of name characters around an "@" with no address in them, the text that
# backtracking searches for addresses take longest over.
if want("resume"):
  with open(f"{work}/prose.txt", encoding="utf-8") as src, \
       open(f"{work}/resume.txt", "w", encoding="utf-8") as f:
    body = "".join("- " + line for line in src.read(260 * 1024).splitlines(True))
    f.write(body + "a" * 20000 + "@" + "b" * 20000 + "\n" + "-" * 5000 + "\n")
PY
head -c $((full * 3 / 4)) "$work/prose.txt" | base64 -w 76 >"$work/prose.b64"
head -c $((full / 2)) "$work/prose.txt" >"$work/half.txt"

rows=()
# row NAME GOAL OURS PEER INPUT: times `OURS < INPUT` against `PEER < INPUT`. Each side runs as
# a script of its own without hyperfine's shell, so nothing is subtracted from either.
row() {
    local name=$1 goal=$2 ours=$3 peer=$4 input=$5
    [[ $name =~ $only ]] || return 0
    echo "== $name ($(($(stat -c %s "$input") >> 20)) MB)"
    printf '#!/bin/sh\nexec %s < "%s" > /dev/null\n' "$ours" "$input" >"$work/ours.sh"
    printf '#!/bin/sh\nexec %s < "%s" > /dev/null\n' "$peer" "$input" >"$work/peer.sh"
    chmod +x "$work/ours.sh" "$work/peer.sh"
    hyperfine -N --style basic --warmup 1 --runs "$runs" --export-json "$work/h.json" \
        -n ours "$work/ours.sh" -n peer "$work/peer.sh" >&2
    local oursPeak peerPeak
    oursPeak=$(/usr/bin/time -f %M "$work/ours.sh" 2>&1 >/dev/null | tail -1)
    peerPeak=$(/usr/bin/time -f %M "$work/peer.sh" 2>&1 >/dev/null | tail -1)
    rows+=("$(python3 - "$work/h.json" "$name" "$goal" "$oursPeak" "$peerPeak" "$(stat -c %s "$input")" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
name, goal, op, pp, size = sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
wall = [results[k]["median"] for k in ("ours", "peer")]
best = [results[k]["min"] for k in ("ours", "peer")]
cpu = [results[k]["user"] + results[k]["system"] for k in ("ours", "peer")]
ratio = lambda pair: "%6.2f×" % (pair[0] / pair[1]) if pair[1] > 0 else "     -"
verdict = ""
if goal.startswith("≤ ") and goal[2:].split("×")[0].replace(".", "", 1).isdigit() and best[1] > 0:
    verdict = " met" if best[0] / best[1] <= float(goal[2:].split("×")[0]) else " NOT MET"
print("%-34s %7.3f s %7.3f s %s  %s   %s %7d MB %5d MB %5.2f×   %s%s" % (
    name, wall[0], wall[1], ratio(wall), ratio(best), ratio(cpu), op >> 10, pp >> 10,
    (op << 10) / size, goal, verdict))
PY
)")
}

# same LABEL A B: the two outputs agree, a final line feed aside.
same() {
    if cmp -s <(sed -e '$a\' "$2") <(sed -e '$a\' "$3"); then
        echo "$1: same output as the peer"
    else
        echo "$1: OUTPUT DIFFERS from the peer" >&2
        status=1
    fi
}
status=0

echo "Checking outputs ..."
if [[ b64e =~ $only || b64d =~ $only ]]; then
    "$q" run encode.b64e <"$work/half.txt" >"$work/ours.out"
    base64 -w0 <"$work/half.txt" >"$work/peer.out"
    same "encode.b64e" "$work/ours.out" "$work/peer.out"
    "$q" run encode.b64d <"$work/prose.b64" >"$work/ours.out"
    base64 -d <"$work/prose.b64" >"$work/peer.out"
    same "encode.b64d" "$work/ours.out" "$work/peer.out"
fi
if [[ case =~ $only ]]; then
    "$q" run case.upper <"$work/prose10.txt" >"$work/ours.out"
    tr a-z A-Z <"$work/prose10.txt" >"$work/peer.out"
    same "case.upper" "$work/ours.out" "$work/peer.out"
fi
if [[ count =~ $only ]]; then
    echo "count: $("$q" run count <"$work/mixed.txt" | tr '\n' ' ')"
    echo "wc -w -m: $(wc -w -m <"$work/mixed.txt")"
    echo "count (ASCII): $("$q" run count <"$work/prose.txt" | tr '\n' ' ')"
    echo "wc -l -w -m (ASCII): $(wc -lwm <"$work/prose.txt")"
fi
if [[ resume.check =~ $only ]]; then
    echo "resume.check: $("$q" run resume.check <"$work/resume.txt" | grep bullets)"
    echo "grep -c: $(grep -c -E '^[[:space:]]*-' "$work/resume.txt") bullet lines"
fi
if [[ replace =~ $only ]]; then
    "$q" run replace.regex -p find=ing -p replace=ED <"$work/prose10.txt" >"$work/ours.out"
    sed 's/ing/ED/g' <"$work/prose10.txt" >"$work/peer.out"
    same "replace.regex literal" "$work/ours.out" "$work/peer.out"
    "$q" run replace.regex -p 'find=([a-z]+)ing' -p 'replace=$1ED' <"$work/prose10.txt" >"$work/ours.out"
    sed -E 's/([a-z]+)ing/\1ED/g' <"$work/prose10.txt" >"$work/peer.out"
    same "replace.regex capture" "$work/ours.out" "$work/peer.out"
fi

echo "Timing ..."
row "encode.b64e" "≤ 2×, memory ≤ 2× input" "'$q' run encode.b64e" "base64 -w0" "$work/prose.txt"
row "encode.b64d" "≤ 2×" "'$q' run encode.b64d" "base64 -d" "$work/prose.b64"
row "case.upper" "≤ 3×, memory ≤ 2× input" "'$q' run case.upper" "tr a-z A-Z" "$work/prose.txt"
row "count vs wc -w" "≤ 3×" "'$q' run count" "wc -w" "$work/mixed.txt"
row "count vs wc -m" "≤ 3×" "'$q' run count" "wc -m" "$work/mixed.txt"
row "count vs wc -lwm (ASCII)" "≤ 1.2×" "'$q' run count" "wc -lwm" "$work/prose.txt"
row "xml.format" "≤ 1.5×" "'$q' run xml.format" "xmllint --format -" "$work/doc.xml"
row "clean.sort" "≤ 2×" "'$q' run clean.sort" "sort" "$work/lines.txt"
row "replace.regex ing→ED" "≤ 1.54×" "'$q' run replace.regex -p find=ing -p replace=ED" \
    "sed 's/ing/ED/g'" "$work/prose.txt"
row "replace.regex ([a-z]+)ing (1/10)" "" \
    "'$q' run replace.regex -p 'find=([a-z]+)ing' -p 'replace=\$1ED'" \
    "sed -E 's/([a-z]+)ing/\\1ED/g'" "$work/prose10.txt"
row "replace.regex ([a-z]+)ing" "" "'$q' run replace.regex -p 'find=([a-z]+)ing' -p 'replace=\$1ED'" \
    "sed -E 's/([a-z]+)ing/\\1ED/g'" "$work/prose.txt"
row "csvjson.toJSON" "" "'$q' run csvjson.toJSON" "mlr --icsv --ojson cat" "$work/table.csv"
row "json.minify" "" "'$q' run json.minify" "jq -c ." "$work/big.json"
row "json.format" "" "'$q' run json.format" "jq ." "$work/big.json"
row "markdown.toHTML" "" "'$q' run markdown.toHTML" "cmark-gfm" "$work/doc.md"
# Every finding of the check against counting its bullet lines: both read the whole text once.
row "resume.check vs grep -c (300 KB)" "well under 1 s" "'$q' run resume.check" \
    "grep -c -E '^[[:space:]]*-'" "$work/resume.txt"

# Memory alone: camelCase has no peer program.
if [[ case.camel =~ $only ]]; then
    peak=$(/usr/bin/time -f %M sh -c "'$q' run case.camel < '$work/half.txt' > '$work/camel.out'" 2>&1 | tail -1)
    echo "case.camel ($((full >> 21)) MB): peak $((peak >> 10)) MB for $(($(stat -c %s "$work/camel.out") >> 20)) MB" \
        "of result (goal ≤ 6× input plus result)"
fi

echo
printf '%-34s %9s %9s %7s %7s %9s %10s %8s %6s   %s\n' row quorvant peer ratio fastest "cpu ratio" \
    "peak ours" peer "÷ input" goal
printf '%s\n' "${rows[@]}"
exit $status
