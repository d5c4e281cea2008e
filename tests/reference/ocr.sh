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

finish
