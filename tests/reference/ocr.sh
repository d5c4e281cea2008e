#!/bin/bash
# Text recognition with no language chosen, judged against the text the page was drawn from by a
# character error rate (French and Russian pages are left to the unit tests: each costs seconds);
# the lemmas of pronouns; search by meaning naming the model it lacks.
source "$(dirname "$0")/lib.sh" "$1"

# page NAME TEXT: the text drawn by ImageMagick in DejaVu Sans, with a white margin.
page() {
    convert -font DejaVu-Sans -pointsize 28 label:"$2" -bordercolor white -border 20 \
        "$work/$1.png"
}

# cer READ TRUTH: insertions, deletions and substitutions of characters per character of the
# truth.
cer() {
    python3 - "$1" "$2" <<'PY'
import sys
a, b = sys.argv[1], sys.argv[2]
row = list(range(len(b) + 1))
for i, ca in enumerate(a, 1):
    diagonal, row[0] = row[0], i
    for j, cb in enumerate(b, 1):
        diagonal, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, diagonal + (ca != cb))
print(row[len(b)] / len(b))
PY
}

# small RATE: at most 2 % of the characters wrong.
small() {
    awk -v r="$1" 'BEGIN { exit !(r <= 0.02) }' && return 0
    printf '    character error rate %s\n' "$1" >&2
    return 1
}

# has TEXT WORD: WORD is in TEXT.
has() {
    case "$1" in *"$2"*) return 0 ;; esac
    printf '    %s not in: %s\n' "$2" "$1" >&2
    return 1
}

german=$'Über die Brücke gingen wir früh am Morgen.\nDie Straße war nass, und die Bäume trugen\nschwere Äste. Größere Häuser standen still.'
english=$'The quick brown fox jumps over the lazy dog.\nEvery morning we walk to the old harbour\nand watch the ships leave for the sea.'
page de "$german"
page en "$english"

read=$(q run ocr.text "$work/de.png")
check "German without a language is read as German" small "$(cer "$read" "$german")"
check "German umlauts are read" has "$read" "Brücke"
check "German sharp s is read" has "$read" "Straße"
read=$(q run ocr.text "$work/en.png")
check "English without a language stays English" small "$(cer "$read" "$english")"

# A searchable PDF of the German page with its languages (English by default) emptied, its text
# read back by poppler's pdftotext.
mkdir "$work/out"
q run pdfocr -p langs= -o "$work/out" "$work/de.png" >/dev/null
text=$(pdftotext "$work/out/de-searchable.pdf" - 2>/dev/null)
check "the searchable PDF holds the German words" has "$text" "Größere Häuser"

lemmas=$(q run language.lemma -t "I think we know she runs")
check "pronouns are their own lemmas" same "$lemmas" "I think we know she run"
check "no analyser placeholder in lemmas" absent "$(grep -o prpers <<<"$lemmas")"

mkdir "$work/docs"
echo "contract renewal terms" >"$work/docs/a.txt"
q run semantic.search -p query=contract "$work/docs" >/dev/null
check "search by meaning names the model it lacks" same "$(cat "$work/stderr")" \
    "Searching by meaning needs a sentence-embedding model, which isn’t installed."

# ---- A scanned page: the text layer lies over the ink, and a redaction covers it

# A page of DejaVu text drawn by ImageMagick at 150 dpi, wrapped by hand into a PDF as a grey
# picture filling the page, as a scanner would.
convert -font DejaVu-Sans -pointsize 28 -density 150 -units PixelsPerInch \
    label:$'Redact the secret word here\nand another line of plain text' \
    -bordercolor white -border 30 -colorspace Gray -depth 8 "$work/scan.png"
python3 - "$work/scan.png" "$work/scan.pdf" <<'PY'
import subprocess, sys, zlib
import rawpdf
width, height = (int(v) for v in subprocess.check_output(
    ["identify", "-format", "%w %h", sys.argv[1]]).split())
pixels = subprocess.check_output(["convert", sys.argv[1], "-depth", "8", "gray:-"])
image = zlib.compress(pixels)
w, h = width * 72 / 150, height * 72 / 150
content = b"q %.4f 0 0 %.4f 0 0 cm /Im0 Do Q" % (w, h)
objects = [
    b"<</Type/Catalog/Pages 2 0 R>>",
    b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
    b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 %.4f %.4f]/Resources<</XObject<</Im0 5 0 R>>>>"
    b"/Contents 4 0 R>>" % (w, h),
    b"<</Length %d>>stream\n%s\nendstream" % (len(content), content),
    b"<</Type/XObject/Subtype/Image/Width %d/Height %d/ColorSpace/DeviceGray"
    b"/BitsPerComponent 8/Filter/FlateDecode/Length %d>>stream\n%s\nendstream"
    % (width, height, len(image), image),
]
rawpdf.write(sys.argv[2], objects)
PY
# The words tesseract finds on the picture, each with its box in points: TEXT LEFT TOP RIGHT
# BOTTOM.
tesseract "$work/scan.png" "$work/scan" --dpi 150 tsv >/dev/null 2>&1
awk -F'\t' 'NR > 1 && $1 == 5 && $12 != "" {
    k = 72 / 150; print $12, $7 * k, $8 * k, ($7 + $9) * k, ($8 + $10) * k }' \
    "$work/scan.tsv" >"$work/ink"
mkdir "$work/scanned"
searchable=$(q run pdfocr -p dpi=150 -o "$work/scanned" "$work/scan.pdf")
check "the searchable scan passes qpdf --check" eval 'qpdf --check "$searchable" >/dev/null 2>&1'
# A scan restricted by its owner (no printing, no changes) stays restricted when made searchable.
qpdf --encrypt "" owner 256 --modify=none --print=none -- "$work/scan.pdf" "$work/restricted.pdf"
restricted=$(q run pdfocr.fast -p dpi=150 -o "$work/scanned" "$work/restricted.pdf")
check "the searchable restricted scan passes qpdf --check" \
    eval 'qpdf --check "$restricted" >/dev/null 2>&1'
check "the searchable restricted scan keeps its owner's restrictions" same "$(
    qpdf --json=2 --json-key=encrypt "$restricted" | python3 -c '
import json, sys
e = json.load(sys.stdin)["encrypt"]
print(e["encrypted"], e["capabilities"]["printhigh"], e["capabilities"]["modify"])')" \
    "True False False"

# Words of the text layer whose ends are more than a point from their ink, as poppler's
# pdftotext -bbox places them.
misplaced() {
    pdftotext -bbox "$searchable" - 2>/dev/null | python3 -c '
import re, sys
ink = [line.split() for line in open(sys.argv[1])]
laid = re.findall(r"<word xMin=\"([\d.]+)\" yMin=\"[\d.]+\" xMax=\"([\d.]+)\"[^>]*>([^<]*)<",
                  sys.stdin.read())
if len(laid) != len(ink):
    print("%d words laid for %d found" % (len(laid), len(ink)))
for (text, left, top, right, bottom), (x0, x1, word) in zip(ink, laid):
    if text != word or abs(float(x0) - float(left)) > 1 or abs(float(x1) - float(right)) > 1:
        print("%s at %s..%s over ink at %s..%s" % (word, x0, x1, left, right))
' "$work/ink"
}
check "every word of the text layer spans its ink" absent "$(misplaced)"

# The redacted page rendered at 150 dpi: the pixels of the word's ink box that are not black.
uncovered() {
    pdftoppm -r 150 -gray "$1" "$work/shown"
    python3 - "$work/shown-1.pgm" "$work/ink" "$2" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace(): at += 1
    end = at
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[at:end]); at = end
width, height = int(fields[1]), int(fields[2])
pixels = data[at + 1:]
for line in open(sys.argv[2]):
    text, *box = line.split()
    if text != sys.argv[3]: continue
    x0, y0, x1, y1 = (round(float(v) * 150 / 72) for v in box)
    left = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if pixels[y * width + x] > 64]
    if left:
        print("%d pixels of %s uncovered, from x %d to %d" % (
            len(left), text, min(x for x, _ in left), max(x for x, _ in left)))
PY
}
redacted=$(q run pdfredact.terms -p terms=secret -p dpi=150 -o "$work/scanned" "$searchable")
check "the redaction of a scanned word covers all its ink" absent "$(uncovered "$redacted" secret)"
check "the redacted scan no longer reads the word" \
    eval '! pdftotext "$redacted" - 2>/dev/null | grep -q secret'
# The same scan made searchable by tesseract's own PDF writer, whose words end a glyph short of
# their ink: the redaction still covers all of the word, and only the word.
tesseract "$work/scan.png" "$work/tesseract" --dpi 150 pdf >/dev/null 2>&1
redacted=$(q run pdfredact.terms -p terms=secret -p dpi=150 -o "$work/scanned" \
    "$work/tesseract.pdf")
check "the redaction covers the ink of a word laid short" \
    absent "$(uncovered "$redacted" secret)"
read=$(tesseract "$work/shown-1.pgm" - --dpi 150 2>/dev/null)
check "the words beside the redaction stay whole" has "$read" "Redact the"
check "the word after the redaction stays whole" has "$read" "word here"

# ---- Translation under a locale this computer lacks

# Apertium itself, under a locale every system has, is the translation to expect; the program
# runs with LANG naming a locale that isn't generated here (none is, but C's).
spanish="Hola amigo, la casa es muy grande y el perro duerme en el jardín."
expected=$(LC_ALL=C.UTF-8 apertium -u spa-eng <<<"$spanish")
translated=$(env -u LC_ALL LANG=en_US.UTF-8 "$quorvant" run translate -p to=en -t "$spanish" \
    2>"$work/stderr")
check "translation under an ungenerated locale succeeds" [ "$?" -eq 0 ]
check "translation under an ungenerated locale is Apertium's" same "$translated" "$expected"
check "Apertium's translation holds words" [ -n "$expected" ]

finish
