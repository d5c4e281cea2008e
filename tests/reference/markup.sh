# Outputs of the data and markup tools judged by programs we did not write: a minified SVG with
# an internal DTD subset parsed by xmllint, a very wide CSV converted to JSON read back by Python,
# JSON records converted to CSV read back by Python's csv module, and archive listings of names
# that hold line feeds and escape sequences, compared with the names Python stores.
source "$(dirname "$0")/lib.sh" "$1"

# --- svg.minify keeps an internal DTD subset whole: the entities it declares stay defined. -----
cat >"$work/subset.svg" <<'SVG'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [
  <!ENTITY ns_svg "http://www.w3.org/2000/svg">
  <!ENTITY colour "#ff0000">
  <!-- a comment inside the subset -->
]>
<svg xmlns="&ns_svg;" width="10" height="10">
  <rect width="10.123456" height="10" fill="&colour;"/>
</svg>
SVG
printf '<!DOCTYPE svg>\n<svg xmlns="http://www.w3.org/2000/svg"/>\n' >"$work/plain.svg"
for name in subset plain; do
    minified=$(q run svg.minify "$work/$name.svg" -o "$work")
    check "svg.minify writes $name-min.svg" same "$minified" "$work/$name-min.svg"
    check "xmllint reads $name-min.svg without a complaint" xmllint --noout --noent "$work/$name-min.svg"
done
check "the entities still give their values" same \
    "$(xmllint --noent --xpath 'string(//*[local-name()="rect"]/@fill)' "$work/subset-min.svg")" "#ff0000"
check "the SVG namespace comes through the entity" same \
    "$(xmllint --noent --xpath 'namespace-uri(/*)' "$work/subset-min.svg")" "http://www.w3.org/2000/svg"

# --- csvjson.toJSON over 300,000 columns, names repeated: Python reads the same records. --------
python3 - "$work/wide.csv" <<'PY'
import sys
n = 300000
names = ["c%d" % (i % (n - 5)) for i in range(n)]  # the last five names repeat the first five
with open(sys.argv[1], "w") as f:
    f.write(",".join(names) + "\n")
    f.write(",".join(str(i) for i in range(n)) + "\n")
PY
timeout 300 "$quorvant" run csvjson.toJSON <"$work/wide.csv" >"$work/wide.json" 2>"$work/stderr"
check "a 300,000-column CSV converts" test -s "$work/wide.json"
check "Python reads the same record, a repeated name showing its last column" python3 -c '
import csv, json, sys
rows = list(csv.reader(open(sys.argv[1])))
expected = {}
for name, value in zip(*rows):
    expected[name] = int(value)
got = json.load(open(sys.argv[2]))
sys.exit(got != [expected])' "$work/wide.csv" "$work/wide.json"

# --- csvjson.toCSV: Python's csv module reads back every record, keys in first-seen order. -----
python3 - "$work/records.json" <<'PY'
import json, sys
records = [{"b": i, "a": "x, \"quoted\"\nline", "k%d" % (i % 50): i} for i in range(2000)]
json.dump(records, open(sys.argv[1], "w"))
PY
q run csvjson.toCSV <"$work/records.json" >"$work/records.csv"
check "Python reads the same records from the CSV" python3 -c '
import csv, json, sys
records = json.load(open(sys.argv[1]))
rows = list(csv.reader(open(sys.argv[2], newline="")))
header, body = rows[0], rows[1:]
expected_header = []
for r in records:
    for k in sorted(r):
        if k not in expected_header: expected_header.append(k)
ok = header == expected_header and len(body) == len(records)
for r, row in zip(records, body):
    ok = ok and row == [str(r[k]) if k in r else "" for k in header]
sys.exit(not ok)' "$work/records.json" "$work/records.csv"

# --- archive.list: names with line feeds and escape sequences show escaped, one line each. ------
python3 - "$work/odd.zip" <<'PY'
import zipfile, sys
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name in ["plain.txt", "two\nlines.txt", "\x1b[31mred\x1b[0m.txt", "tab\there.txt",
                 "bell\x07.txt"]:
        z.writestr(name, "x")
PY
listing=$(q run archive.list "$work/odd.zip")
check "archive.list gives one line per entry and one for the archive" same \
    "$(printf '%s\n' "$listing" | wc -l)" "$(( $(python3 -c 'import zipfile,sys; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))' "$work/odd.zip") + 1 ))"
check "no escape character or bell reaches the terminal" absent "$(printf '%s' "$listing" | tr -d -c '\033\007\r')"
check "a line feed in a name shows as \\n" grep -qxF 'two\nlines.txt' <<<"$listing"
check "an escape sequence shows as \\x1B" grep -qxF '\x1B[31mred\x1B[0m.txt' <<<"$listing"
check "a tab stays" grep -qxF "$(printf 'tab\there.txt')" <<<"$listing"
check "a plain name is as it is" grep -qxF 'plain.txt' <<<"$listing"

finish
