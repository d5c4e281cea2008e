# The PDF tools judged by programs we did not write: qpdf (structure, forms, encryption, page
# tree), poppler's pdfinfo and pdftotext (what a reader sees) and tesseract (what a redacted page
# still shows). Inputs are written by hand as PDF text and tidied by qpdf, or made by our own
# documents-to-PDF tool where several scripts need real fonts.
source "$(dirname "$0")/lib.sh" "$1"
cd "$work" || exit 1
mkdir in out

# ---- Inputs

# raw PDFs by hand: forms with a text field and a checkbox, lines of Helvetica text, blank pages.
python3 - <<'EOF'
def stream(d, data):
    return "<<%s/Length %d>> stream\n%s\nendstream" % (d, len(data), data)

def write(name, objects, info=None):
    if info:
        objects = objects + [info]
    body = "%PDF-1.7\n"
    for k, o in enumerate(objects, 1):
        body += "%d 0 obj %s endobj\n" % (k, o)
    extra = "/Info %d 0 R" % len(objects) if info else ""
    body += "trailer <</Root 1 0 R/Size %d%s>>\n%%%%EOF\n" % (len(objects) + 1, extra)
    open("in/" + name + ".raw", "w").write(body)

def form(name, label, who, agreed):
    state = "/Yes" if agreed else "/Off"
    write(name, [
        "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[4 0 R 5 0 R]/DA(/Helv 0 Tf 0 g)"
        "/DR<</Font<</Helv 6 0 R>>>>>>>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[4 0 R 5 0 R]"
        "/Resources<</Font<</F1 6 0 R>>>>/Contents 7 0 R>>",
        "<</Type/Annot/Subtype/Widget/FT/Tx/T(name)/V(%s)/Rect[100 680 300 700]/P 3 0 R/F 4"
        "/DA(/Helv 12 Tf 0 g)>>" % who,
        "<</Type/Annot/Subtype/Widget/FT/Btn/T(agree)/V%s/AS%s/Rect[100 640 114 654]/P 3 0 R"
        "/F 4/AP<</N<</Yes 8 0 R/Off 9 0 R>>>>>>" % (state, state),
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
        stream("", "BT /F1 18 Tf 40 740 Td (%s) Tj ET" % label),
        stream("/Type/XObject/Subtype/Form/BBox[0 0 14 14]", "0 g 0 0 14 14 re f"),
        stream("/Type/XObject/Subtype/Form/BBox[0 0 14 14]", ""),
    ])

def text(name, pages, size=(612, 792), info=None):
    kids = " ".join("%d 0 R" % (4 + 2 * k) for k in range(len(pages)))
    objects = ["<</Type/Catalog/Pages 2 0 R>>",
               "<</Type/Pages/Kids[%s]/Count %d>>" % (kids, len(pages)),
               "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"]
    for lines in pages:
        content = "BT /F1 14 Tf 30 TL 40 %d Td " % (size[1] - 80)
        content += " T* ".join("(%s) Tj" % line for line in lines) + " ET"
        objects.append("<</Type/Page/Parent 2 0 R/MediaBox[0 0 %d %d]"
                       "/Resources<</Font<</F1 3 0 R>>>>/Contents %d 0 R>>"
                       % (size[0], size[1], len(objects) + 2))
        objects.append(stream("", content))
    write(name, objects, info)

form("form-a", "Form A", "Alice", True)
form("form-b", "Form B", "Bob", False)
text("card", [["Card 4111 1111 1111 1111 expires soon"]],
     info="<</Title(Card)/CreationDate(D:20261215203538Z')/ModDate(D:20261215223538+02'00')>>")
text("contract", [["Agreement with Secret Plan Ltd", "Signed below"], ["Nothing here"],
                  ["The secret plan again"]])
text("portrait", [["Portrait page"]], (595, 842))
text("landscape", [["Landscape page"]], (842, 595))
EOF
for raw in in/*.raw; do qpdf "$raw" "${raw%.raw}.pdf" 2>/dev/null; rm "$raw"; done
printf 'Grüße aus Köln – façade\nΚαλημέρα κόσμε\nПривет, мир\n' >in/scripts.txt
scripts=$(q run doc2pdf -o "$work/in" in/scripts.txt)
qpdf --encrypt user owner 256 --print=none --modify=none -- in/contract.pdf in/locked.pdf

# ---- Judges

# qpdf finds nothing wrong, not even a warning.
clean() { qpdf --check "$1" >/dev/null 2>&1; }
# The form's fields as "name=value" lines, sorted.
fields() {
    qpdf --json=2 --json-key=acroform "$@" | python3 -c '
import json, sys
form = json.load(sys.stdin)["acroform"]
for f in sorted(form["fields"], key=lambda f: f["fullname"]):
    print("%s=%s" % (f["fullname"], f["value"]))'
}
# The values alone, sorted, space-separated.
values() { fields "$1" | sed 's/^[^=]*=//' | sort | tr '\n' ' '; }
# Distinct field names.
names() { fields "$1" | cut -d= -f1 | sort -u | wc -l; }
pages() { qpdf --show-npages "$1"; }
hasForm() { pdfinfo "$1" | grep -q '^Form: *AcroForm$'; }
# The /Rotate of every page, space-separated, from qpdf's JSON of the page objects.
rotations() {
    qpdf --json=2 --json-key=pages --json-key=qpdf "$1" | python3 -c '
import json, sys
d = json.load(sys.stdin)
objects = d["qpdf"][1]
print(" ".join(str(objects["obj:" + p["object"]]["value"].get("/Rotate", 0)) for p in d["pages"]))'
}
# Every word box pdftotext finds on page 1 lies within W × H points.
inside() {
    pdftotext -bbox -f 1 -l 1 "$1" - | python3 -c '
import re, sys
w, h = float(sys.argv[1]), float(sys.argv[2])
boxes = [[float(v) for v in m] for m in re.findall(
    r"<word xMin=\"([-\d.]+)\" yMin=\"([-\d.]+)\" xMax=\"([-\d.]+)\" yMax=\"([-\d.]+)\"",
    sys.stdin.read())]
sys.exit(not boxes or any(x0 < 0 or y0 < 0 or x1 > w or y1 > h for x0, y0, x1, y1 in boxes))' "$2" "$3"
}
text() { pdftotext "$@" - 2>/dev/null; }

# ---- Merge and organise keep a fillable form

merged=$(q run pdfmerge -o "$work/out" in/form-a.pdf in/form-b.pdf)
check "merged PDF passes qpdf --check" clean "$merged"
check "merged PDF has a form" hasForm "$merged"
check "merged form keeps both files' values" same "$(values "$merged")" "/Off /Yes u:Alice u:Bob "
check "merged fields of the same name stay apart" same "$(names "$merged")" 4
check "the first file keeps its field names" same "$(fields "$merged" | grep -c '^name=u:Alice$')" 1
check "merged text keeps both pages" same "$(text "$merged" | tr -d '\f' | grep -c '^Form [AB]$')" 2

for spec in "extract pages=2|1|/Off u:Bob " \
            "duplicate pages=1|3|/Off /Yes /Yes u:Alice u:Alice u:Bob " \
            "rotate pages=2|2|/Off /Yes u:Alice u:Bob "; do
    IFS='|' read -r how count want <<<"$spec"
    mode=${how%% *}
    param=${how#* }
    args=()
    [ "$param" != - ] && args=(-p "$param")
    out=$(q run "pdfpages.$mode" "${args[@]}" -o "$work/out" "$merged")
    check "pdfpages $mode passes qpdf --check" clean "$out"
    check "pdfpages $mode has $count pages" same "$(pages "$out")" "$count"
    check "pdfpages $mode keeps the form" hasForm "$out"
    check "pdfpages $mode keeps the values" same "$(values "$out")" "$want"
    check "pdfpages $mode gives each field its own name" same "$(names "$out")" \
        "$(wc -w <<<"$want")"
done
check "rotate turns only page 2" same "$(rotations "$work/out/form-a-merged-rotated.pdf")" "0 90"
interleaved=$(q run pdfpages.interleave -o "$work/out" in/form-a.pdf in/form-b.pdf)
check "interleave passes qpdf --check" clean "$interleaved"
check "interleave keeps both forms" same "$(values "$interleaved")" "/Off /Yes u:Alice u:Bob "
split=$(q run pdfpages.split -o "$work/out" "$merged")
check "split page 2 passes qpdf --check" clean "$split/page-2.pdf"
check "split page 2 keeps its form" same "$(values "$split/page-2.pdf")" "/Off u:Bob "
check "an empty selection is refused" \
    eval '! q run pdfpages.extract -p pages=,, -o "$work/out" in/contract.pdf >/dev/null'
check "the refusal names the empty page" grep -q 'Page “” is outside 1–3.' "$work/stderr"
check "an empty selection writes nothing" same "$(ls out | grep -c contract-extracted)" 0

# ---- Text in several scripts survives page operations

reversed=$(q run pdfpages.reverse -o "$work/out" "$scripts")
check "reversed document passes qpdf --check" clean "$reversed"
for word in "Grüße" "façade" "Καλημέρα" "Привет"; do
    check "pdftotext still reads $word" eval 'text "$reversed" | grep -q "$word"'
done

# ---- Redaction leaves nothing behind

redacted=$(q run pdfredact.terms -p "terms=secret plan" -o "$work/out" in/contract.pdf)
check "redacted PDF passes qpdf --check" clean "$redacted"
check "redaction keeps the page count" same "$(pages "$redacted")" 3
check "redacted words are gone from the text" same "$(text "$redacted" | grep -ci 'secret')" 0
check "pages without the words keep their text" eval 'text "$redacted" | grep -q "Nothing here"'
qpdf --qdf --object-streams=disable "$redacted" "$work/redacted-qdf.pdf"
check "redacted words are gone from the bytes" same "$(grep -aci 'secret' "$work/redacted-qdf.pdf")" 0

card=$(q run pdfredact.pii -o "$work/out" in/card.pdf)
check "card redaction passes qpdf --check" clean "$card"
check "card digits are gone from the text" same "$(text "$card" | grep -c '[0-9]')" 0
qpdf --qdf --object-streams=disable "$card" "$work/card-qdf.pdf"
check "card digits are gone from the bytes" same "$(grep -ac '4111' "$work/card-qdf.pdf")" 0
pdftoppm -r 300 -gray -png "$card" "$work/card-page"
ocr=$(tesseract "$work/card-page-1.png" - 2>/dev/null)
check "the word after the card number is whole" eval 'grep -q "expires soon" <<<"$ocr"'
check "the word before it is whole" eval 'grep -q "Card" <<<"$ocr"'

# ---- Metadata of a protected PDF

edited=$(q run pdfmeta.edit -p title=Quarterly -p password=user -o "$work/out" in/locked.pdf)
check "edited protected PDF passes qpdf --check" eval 'qpdf --check --password=user "$edited" >/dev/null 2>&1'
check "edited copy does not open without its password" eval '! qpdf --check "$edited" >/dev/null 2>&1'
check "edited copy is still encrypted" eval 'pdfinfo -upw user "$edited" | grep -q "^Encrypted: *yes"'
check "edited copy has the new title" eval 'pdfinfo -upw user "$edited" | grep -q "^Title: *Quarterly$"'
enc=$(qpdf --show-encryption --password=user "$edited" 2>/dev/null)
check "edited copy keeps AES-256" eval 'grep -q "^R = 6$" <<<"$enc"'
check "edited copy still forbids printing" eval 'grep -q "^print low resolution: not allowed$" <<<"$enc"'
check "edited copy still forbids changes" eval 'grep -q "^modify other: not allowed$" <<<"$enc"'

# ---- Stamps stay on the page

# What the page shows, rendered by pdftoppm at 36 dpi (2 points a pixel), lies within the page
# and at least 4 points from each edge.
inked() {
    pdftoppm -r 36 -gray -f 1 -l 1 "$1" "$work/ink"
    python3 - "$work"/ink-1.pgm <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace(): at += 1
    end = at
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[at:end]); at = end
w, h = int(fields[1]), int(fields[2])
pixels = data[at + 1:]
dark = [(i % w, i // w) for i, v in enumerate(pixels) if v < 200]
xs, ys = [x for x, _ in dark], [y for _, y in dark]
sys.exit(not dark or min(xs) < 2 or min(ys) < 2 or max(xs) > w - 3 or max(ys) > h - 3)
PY
}
# DRAFT turned, and a long line level: each would run past the edges at the size it starts from.
for stamp in "portrait 595 842 90 DRAFT" "landscape 842 595 45 DRAFT" \
             "portrait 595 842 0 CONFIDENTIAL DRAFT COPY"; do
    read -r name w h angle words <<<"$stamp"
    stamped=$(q run pdfstamp.watermark -p "text=$words" -p angle="$angle" -p opacity=100 \
        -o "$work/out" "in/$name.pdf")
    check "“$words” at $angle° on the $name page passes qpdf --check" clean "$stamped"
    check "“$words” at $angle° stays inside the $name page as drawn" inked "$stamped"
    # pdftotext boxes diagonal letters generously: its word boxes judge level and upright lines.
    if [ "$angle" != 45 ]; then
        check "“$words” at $angle° has its word boxes inside the $name page" \
            inside "$stamped" "$w" "$h"
    fi
done

# ---- Inspection shows dates for people

info=$(q run pdfinfo.info in/card.pdf)
check "inspection says how many pages" eval 'grep -q "^Pages *1$" <<<"$info"'
check "inspection shows no raw PDF dates" same "$(grep -c 'D:[0-9]' <<<"$info")" 0
check "inspection shows the creation date" eval 'grep -q "^CreationDate .*2026" <<<"$info"'
check "one moment reads the same whatever its offset" same \
    "$(grep '^CreationDate' <<<"$info" | cut -c16-)" "$(grep '^ModDate' <<<"$info" | cut -c16-)"


# ---- A page tree that claims two billion pages and holds one: read that page or fail naming it

python3 - <<'EOF'
import rawpdf
line = b"BT /F1 14 Tf 40 740 Td (Mail ada@example.com or call 555-123-4567) Tj ET"
objects = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 2000000000>>",
           b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 4 0 R>>>>"
           b"/Contents 5 0 R>>", b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
           b"<</Length %d>>stream\n%s\nendstream" % (len(line), line)]
rawpdf.write("in/lying.pdf", objects, version=b"1.4")
EOF
check "text of the lying PDF fails naming its page" eval '! q run pdfinfo.text in/lying.pdf >/dev/null'
check "the failure says the page can’t be opened" grep -qE 'Page 1 can’t be opened\.|has no pages\.' "$work/stderr"
check "pages of the lying PDF to images fail" \
    eval '! q run pdf2img.png -o "$work/out" in/lying.pdf >/dev/null'
check "no empty folder is left" same "$(ls out | grep -c lying)" 0

# ==== Copies keep what the source holds: protection, metadata, links, form values

# ---- A protected PDF's copies stay protected

# Locked with both passwords and printing and changes forbidden, like in/locked.pdf.
protectedCopy() {
    local what=$1 out=$2
    check "$what passes qpdf --check with its password" \
        eval 'qpdf --check --password=user "$out" >/dev/null 2>&1'
    check "$what asks for a password" eval 'qpdf --requires-password "$out"'
    local enc
    enc=$(qpdf --show-encryption --password=user "$out" 2>/dev/null)
    check "$what keeps AES-256" eval 'grep -q "^R = 6$" <<<"$enc"'
    check "$what still forbids printing" \
        eval 'grep -q "^print low resolution: not allowed$" <<<"$enc"'
    check "$what still forbids changes" eval 'grep -q "^modify other: not allowed$" <<<"$enc"'
    check "$what opens with the owner password" \
        eval 'qpdf --check --password=owner "$out" >/dev/null 2>&1'
}
for how in "rotate pages=1" "extract pages=2" "delete pages=1" "reorder order=3" "reverse -" \
           "duplicate pages=1"; do
    read -r mode param <<<"$how"
    args=()
    [ "$param" != - ] && args=(-p "$param")
    out=$(q run "pdfpages.$mode" "${args[@]}" -p password=user -o "$work/out" in/locked.pdf)
    protectedCopy "pdfpages $mode of a protected PDF" "$out"
done
split=$(q run pdfpages.split -p password=user -o "$work/out" in/locked.pdf)
protectedCopy "a split part of a protected PDF" "$split/page-2.pdf"
interleaved=$(q run pdfpages.interleave -p password=user -o "$work/out" in/locked.pdf in/locked.pdf)
protectedCopy "interleaved protected PDFs" "$interleaved"
open=$(q run pdfpages.reverse -o "$work/out" in/contract.pdf)
check "a copy of an open PDF stays open" eval '! qpdf --requires-password "$open"'
for mode in balanced strong; do
    out=$(q run "pdfcompress.$mode" -p password=user -o "$work/out" in/locked.pdf)
    protectedCopy "pdfcompress $mode of a protected PDF" "$out"
    check "pdfcompress $mode keeps the pages" same "$(qpdf --show-npages --password=user "$out")" 3
done

# ---- Edited metadata says the same in the information and in XMP

# A PDF/A-1b claim with the old title, author, subject and keywords in XMP, keywords and producer
# written as attributes the way some writers do.
python3 - <<'PY'
xmp = """<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/">
<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance></rdf:Description>
<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Old Title</rdf:li></rdf:Alt></dc:title>
<dc:creator><rdf:Seq><rdf:li>Old Author</rdf:li></rdf:Seq></dc:creator>
<dc:description><rdf:Alt><rdf:li xml:lang="x-default">Old Subject</rdf:li></rdf:Alt></dc:description>
<dc:subject><rdf:Bag><rdf:li>oldword</rdf:li></rdf:Bag></dc:subject></rdf:Description>
<rdf:Description rdf:about="" xmlns:pdf="http://ns.adobe.com/pdf/1.3/" pdf:Keywords="oldword" pdf:Producer="Hand"/>
</rdf:RDF></x:xmpmeta>
<?xpacket end="w"?>"""
data = xmp.encode("latin-1")
objects = [b"<</Type/Catalog/Pages 2 0 R/Metadata 5 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
           b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>",
           b"<</Title(Old Title)/Author(Old Author)/Subject(Old Subject)/Keywords(oldword)>>",
           b"<</Type/Metadata/Subtype/XML/Length %d>>stream\n%s\nendstream" % (len(data), data)]
body = b"%PDF-1.4\n"
for k, o in enumerate(objects, 1):
    body += b"%d 0 obj %s endobj\n" % (k, o)
body += b"trailer <</Root 1 0 R/Info 4 0 R/Size 6>>\n%%EOF\n"
open("in/archive.raw", "wb").write(body)
PY
qpdf in/archive.raw in/archive.pdf 2>/dev/null
rm in/archive.raw
xmpOf() { exiftool -s -s -s -XMP-"$1" "$2"; }
edited=$(q run pdfmeta.edit -p "title=Neue Übersicht" -p "author=Zoë & Co" -p subject=Plans \
    -p "keywords=alpha, beta" -o "$work/out" in/archive.pdf)
check "metadata with XMP passes qpdf --check" clean "$edited"
check "XMP holds the new title" same "$(xmpOf dc:Title "$edited")" "Neue Übersicht"
check "XMP holds the new author" same "$(xmpOf dc:Creator "$edited")" "Zoë & Co"
check "XMP holds the new subject" same "$(xmpOf dc:Description "$edited")" "Plans"
check "XMP holds the new keywords" same "$(xmpOf pdf:Keywords "$edited")" "alpha, beta"
check "XMP lists the new keywords" same "$(xmpOf dc:Subject "$edited")" "alpha, beta"
check "no old value is left in XMP" \
    same "$(exiftool -XMP:all "$edited" | grep -c 'Old\|oldword')" 0
check "XMP keeps what was not edited" same "$(xmpOf pdf:Producer "$edited")" "Hand"
check "the PDF/A claim stays with consistent fields" same "$(xmpOf pdfaid:Part "$edited")" 1
check "the information holds the new title" \
    eval 'pdfinfo "$edited" | grep -q "^Title: *Neue Übersicht$"'
titleOnly=$(q run pdfmeta.edit -p title=Solo -o "$work/out" in/archive.pdf)
check "a title alone leaves the author in XMP" same "$(xmpOf dc:Creator "$titleOnly")" "Old Author"
check "a title alone changes XMP's title" same "$(xmpOf dc:Title "$titleOnly")" "Solo"

# ---- Links, destinations and page labels survive page operations

# Three pages labelled i, ii, 1; "chap1" and "chap3" in the name tree, "old" in the catalogue's
# /Dests; page 1 links to chap3 (/Dest), chap1 (a go-to action), old (a name) and to page 3
# itself.
python3 - <<'PY'
def stream(data):
    return "<</Length %d>> stream\n%s\nendstream" % (len(data), data)
objects = [
    "<</Type/Catalog/Pages 2 0 R/Names<</Dests 10 0 R>>/Dests 11 0 R"
    "/PageLabels<</Nums[0<</S/r>>2<</S/D>>]>>>>",
    "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3>>",
    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 9 0 R>>>>"
    "/Contents 12 0 R/Annots[6 0 R 7 0 R 8 0 R 15 0 R]>>",
    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 9 0 R>>>>"
    "/Contents 13 0 R>>",
    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 9 0 R>>>>"
    "/Contents 14 0 R>>",
    "<</Type/Annot/Subtype/Link/Rect[40 700 200 720]/Border[0 0 0]/Dest(chap3)>>",
    "<</Type/Annot/Subtype/Link/Rect[40 660 200 680]/Border[0 0 0]/A<</S/GoTo/D(chap1)>>>>",
    "<</Type/Annot/Subtype/Link/Rect[40 620 200 640]/Border[0 0 0]/Dest/old>>",
    "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
    "<</Names[(chap1)[3 0 R/XYZ 0 792 null](chap3)<</D[5 0 R/Fit]>>]>>",
    "<</old[4 0 R/Fit]>>",
] + [stream("BT /F1 14 Tf 40 740 Td (Page %d) Tj ET" % n) for n in (1, 2, 3)] + [
    "<</Type/Annot/Subtype/Link/Rect[40 580 200 600]/Border[0 0 0]/Dest[5 0 R/Fit]>>"]
body = "%PDF-1.7\n"
for k, o in enumerate(objects, 1):
    body += "%d 0 obj %s endobj\n" % (k, o)
body += "trailer <</Root 1 0 R/Size %d>>\n%%%%EOF\n" % (len(objects) + 1)
open("in/linked.raw", "w").write(body)
PY
qpdf in/linked.raw in/linked.pdf 2>/dev/null
rm in/linked.raw
# Named destinations as "name→page" words in name order, by poppler.
dests() {
    pdfinfo -dests "$1" | awk 'NR > 1 && $1 ~ /^[0-9]+$/ {
        name = $0; sub(/^[^"]*"/, "", name); sub(/"$/, "", name); print name "→" $1 }' |
        sort | tr '\n' ' '
}
# The page labels a reader shows, space-separated, from qpdf's JSON.
labels() {
    qpdf --json=2 --json-key=pages "$1" | python3 -c '
import json, sys
def roman(n):
    out = ""
    for v, r in ((1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"),
                 (50, "l"), (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")):
        while n >= v: out += r; n -= v
    return out
shown, last = [], None
for k, page in enumerate(json.load(sys.stdin)["pages"]):
    label = page["label"]
    if label is None: shown.append(str(k + 1)); continue
    n, style = label.get("/St", 1), label.get("/S")
    number = {"/D": str(n), "/r": roman(n), "/R": roman(n).upper()}.get(style, "")
    shown.append(label.get("/P", "u:")[2:] + number)
print(" ".join(shown))'
}
# Each link's target on every page as "page:target" words: strings as u:…, names as /…, a page
# as →number (→none when the link lost it).
links() {
    qpdf --json=2 --json-key=pages --json-key=qpdf "$1" | python3 -c '
import json, sys
d = json.load(sys.stdin)
objects = d["qpdf"][1]
value = lambda v: objects["obj:" + v]["value"] if isinstance(v, str) and v.endswith(" R") else v
numbers = {page["object"]: k for k, page in enumerate(d["pages"], 1)}
out = []
for k, page in enumerate(d["pages"], 1):
    for annot in value(value(page["object"]).get("/Annots", [])):
        a = value(annot)
        target = value(a.get("/Dest") or value(a.get("/A", {})).get("/D"))
        if isinstance(target, list):
            target = "→%s" % numbers.get(target[0], "none")
        out.append("%d:%s" % (k, target))
print(" ".join(out))'
}
check "the fixture has its destinations" same "$(dests in/linked.pdf)" "chap1→1 chap3→3 old→2 "
check "the fixture has its labels" same "$(labels in/linked.pdf)" "i ii 1"
check "the fixture has its links" same "$(links in/linked.pdf)" "1:u:chap3 1:u:chap1 1:/old 1:→3"
out=$(q run pdfpages.extract -p pages=3,1 -o "$work/out" in/linked.pdf)
check "extract keeps the destinations of kept pages" same "$(dests "$out")" "chap1→2 chap3→1 "
check "extract keeps the page labels" same "$(labels "$out")" "1 i"
check "extract points links at the kept pages" \
    same "$(links "$out")" "2:u:chap3 2:u:chap1 2:/old 2:→1"
check "extract passes qpdf --check with destinations" clean "$out"
out=$(q run pdfpages.delete -p pages=2 -o "$work/out" in/linked.pdf)
check "delete drops the destination of the deleted page" same "$(dests "$out")" "chap1→1 chap3→2 "
check "delete keeps the page labels" same "$(labels "$out")" "i 1"
out=$(q run pdfpages.delete -p pages=3 -o "$work/out" in/linked.pdf)
check "a link to a deleted page points nowhere" same "$(links "$out")" "1:u:chap3 1:u:chap1 1:/old 1:→none"
out=$(q run pdfpages.reverse -o "$work/out" in/linked.pdf)
check "reverse points destinations at the moved pages" \
    same "$(dests "$out")" "chap1→3 chap3→1 old→2 "
check "reverse keeps each page's label" same "$(labels "$out")" "1 ii i"
out=$(q run pdfpages.duplicate -p pages=1 -o "$work/out" in/linked.pdf)
check "duplicate points at the first copy" same "$(dests "$out")" "chap1→1 chap3→4 old→3 "
check "duplicate points both copies' links at the first copy" \
    same "$(links "$out")" "1:u:chap3 1:u:chap1 1:/old 1:→4 2:u:chap3 2:u:chap1 2:/old 2:→4"
split=$(q run pdfpages.split -o "$work/out" in/linked.pdf)
check "a split part keeps its page's destination" same "$(dests "$split/page-3.pdf")" "chap3→1 "
check "a split part keeps its page's label" same "$(labels "$split/page-3.pdf")" "1"
check "each split part keeps its own page's destinations" \
    same "$(dests "$split/page-1.pdf")$(dests "$split/page-2.pdf")" "chap1→1 old→1 "
merged=$(q run pdfmerge -o "$work/out" in/linked.pdf in/linked.pdf in/contract.pdf)
check "merge keeps every file's destinations, clashing names renamed" same "$(dests "$merged")" \
    "chap1 2→4 chap1→1 chap3 2→6 chap3→3 old 2→5 old→2 "
check "merge renames the links of the renamed destinations" same "$(links "$merged")" \
    "1:u:chap3 1:u:chap1 1:/old 1:→3 4:u:chap3 2 4:u:chap1 2 4:/old 2 4:→6"
check "merge keeps labels, unlabelled files numbered as pages" \
    same "$(labels "$merged")" "i ii 1 i ii 1 7 8 9"
check "merge with destinations passes qpdf --check" clean "$merged"
# Destinations and labels that are no such thing leave the copy without them, never without pages.
python3 - <<'PY'
objects = ["<</Type/Catalog/Pages 2 0 R/Names<</Dests 7>>/Dests[1 2]/PageLabels<</Nums[0(x)]>>>>",
           "<</Type/Pages/Kids[3 0 R]/Count 1>>", "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>"]
body = "%PDF-1.7\n" + "".join("%d 0 obj %s endobj\n" % (k, o) for k, o in enumerate(objects, 1))
open("in/odd-names.raw", "w").write(body + "trailer <</Root 1 0 R/Size 4>>\n%%EOF\n")
PY
qpdf in/odd-names.raw in/odd-names.pdf 2>/dev/null
rm in/odd-names.raw
out=$(q run pdfpages.extract -p pages=1 -o "$work/out" in/odd-names.pdf)
check "damaged destinations and labels still give the page" same "$(pages "$out")" 1
check "the copy without them passes qpdf --check" clean "$out"
plain=$(q run pdfmerge -o "$work/out" in/contract.pdf in/card.pdf)
check "a merge without labels adds none" \
    same "$(qpdf --json=2 --json-key=pagelabels "$plain" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["pagelabels"]))')" 0

# ---- New documents made of a PDF keep its page labels and its protection

# Three pages labelled i, ii, A-1, one with a term and one with an e-mail address, and the same
# restricted by its owner alone: it opens without a password, but printing and changes are
# forbidden. A second restriction allows printing, to tell which protection a merge keeps.
python3 - <<'PY'
import rawpdf
lines = ["Our plan", "Write to jane@example.com", "Nothing here"]
def text_stream(line):
    content = b"BT /F1 14 Tf 40 740 Td (%s) Tj ET" % line.encode()
    return b"<</Length %d>> stream\n%s\nendstream" % (len(content), content)
rawpdf.write("in/labelled.raw", [
    b"<</Type/Catalog/Pages 2 0 R/PageLabels<</Nums[0<</S/r>>2<</S/D/P(A-)>>]>>>>",
    b"<</Type/Pages/Kids[4 0 R 6 0 R 8 0 R]/Count 3>>",
    b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
] + [part for k, line in enumerate(lines) for part in (
    b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>"
    b"/Contents %d 0 R>>" % (5 + 2 * k), text_stream(line))])
PY
qpdf in/labelled.raw in/labelled.pdf 2>/dev/null
rm in/labelled.raw
qpdf --encrypt "" owner 256 --modify=none --print=none -- in/labelled.pdf in/restricted.pdf
qpdf --encrypt "" other 256 --modify=none -- in/contract.pdf in/printable.pdf
# The protection as qpdf reads it without a password: "open", or the revision and whether
# printing and changes are allowed.
protection() {
    qpdf --json=2 --json-key=encrypt "$1" | python3 -c '
import json, sys
e = json.load(sys.stdin)["encrypt"]
c = e["capabilities"]
print("R%d print:%s modify:%s" % (e["parameters"]["R"], c["printhigh"], c["modify"])
      if e["encrypted"] else "open")'
}
declare -A protections=([open]=open [restricted]="R6 print:False modify:False"
                        [printable]="R6 print:True modify:False")
# A command, its inputs, the labels and the protection its output has ("-": no labels judged).
while IFS='|' read -r command inputs want_labels want_protection; do
    # shellcheck disable=SC2086
    out=$(q run $command -o "$work/out" $inputs)
    what="$command of $inputs"
    check "$what passes qpdf --check" clean "$out"
    [ "$want_labels" != - ] && check "$what keeps the page labels" same "$(labels "$out")" "$want_labels"
    check "$what keeps the protection" same "$(protection "$out")" "${protections[$want_protection]}"
done <<'CASES'
pdfredact.terms -p terms=plan|in/labelled.pdf|i ii A-1|open
pdfredact.terms -p terms=plan|in/restricted.pdf|i ii A-1|restricted
pdfredact.pii|in/restricted.pdf|i ii A-1|restricted
pdfredact.terms -p terms=a-|in/restricted.pdf|1 2 3|restricted
pdfmerge|in/restricted.pdf in/contract.pdf|i ii A-1 4 5 6|restricted
pdfmerge|in/contract.pdf in/restricted.pdf|1 2 3 i ii A-1|restricted
pdfmerge|in/contract.pdf in/printable.pdf in/restricted.pdf|-|printable
pdfmerge|in/contract.pdf in/card.pdf|-|open
pdfcompare.visual|in/contract.pdf in/restricted.pdf|-|restricted
CASES

# ---- Filled form values without appearances show after stamping, signing and layout

# A text field "Zürich" and a combo box "Green", neither drawn; without NeedAppearances, and with
# it set.
python3 - <<'PY'
for name, extra in (("filled", b""), ("filled-asks", b"/NeedAppearances true")):
  objects = [
    b"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[4 0 R 5 0 R]/DA(/Helv 0 Tf 0 g)%s"
    b"/DR<</Font<</Helv 6 0 R>>>>>>>>" % extra,
    b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
    b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[4 0 R 5 0 R]/Contents 7 0 R"
    b"/Resources<</Font<</F1 6 0 R>>>>>>",
    b"<</Type/Annot/Subtype/Widget/FT/Tx/T(city)/V(Z\xfcrich)/Rect[100 680 300 700]/P 3 0 R"
    b"/F 4/DA(/Helv 12 Tf 0 g)>>",
    b"<</Type/Annot/Subtype/Widget/FT/Ch/Ff 131072/T(colour)/Opt[(Red)(Green)]/V(Green)"
    b"/Rect[100 640 300 660]/P 3 0 R/F 4/DA(/Helv 12 Tf 0 g)>>",
    b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
    b"<</Length 40>> stream\nBT /F1 18 Tf 40 740 Td (Order form) Tj ET\nendstream",
  ]
  body = b"%PDF-1.7\n"
  for k, o in enumerate(objects, 1):
      body += b"%d 0 obj %s endobj\n" % (k, o)
  body += b"trailer <</Root 1 0 R/Size %d>>\n%%%%EOF\n" % (len(objects) + 1)
  open("in/%s.raw" % name, "wb").write(body)
PY
for form in filled filled-asks; do
    qpdf "in/$form.raw" "in/$form.pdf" 2>/dev/null
    rm "in/$form.raw"
    for run in "pdfstamp.watermark -p text=DRAFT" "pdfsign.typed" "pdflayout.nup" \
               "pdflayout.margins"; do
        read -r tool args <<<"$run"
        # shellcheck disable=SC2086
        out=$(q run "$tool" $args -o "$work/out" "in/$form.pdf")
        check "$tool passes qpdf --check on $form" clean "$out"
        for value in Zürich Green; do
            check "$tool shows the value $value of $form" eval 'text "$out" | grep -q "$value"'
        done
    done
done

# ---- Typed names and stamps in any script

# Every word of the name reaches the page, each script in a font that has it, all embedded.
for name in "Zoë Ångström 张伟" "Иван Петров" "محمد علي"; do
    signed=$(q run pdfsign.typed -p "name=$name" -p date=0 -o "$work/out" in/portrait.pdf)
    check "a signature in another script passes qpdf --check ($name)" clean "$signed"
    for word in $name; do
        check "pdftotext reads $word in the signature" eval 'text "$signed" | grep -qF "$word"'
    done
    # The page's own Helvetica aside, the fonts the name brought, with their "emb" column.
    fonts=$(pdffonts "$signed" | tail -n +3 | grep -v '^Helvetica ' | awk '{ print $1, $(NF-4) }')
    check "every font of the name is embedded ($name)" eval '! grep -qv " yes$" <<<"$fonts"'
done
signed=$(q run pdfsign.typed -p "name=Zoë Ångström 张伟" -p date=0 -o "$work/out" in/portrait.pdf)
fonts=$(pdffonts "$signed" | tail -n +3 | grep -v '^Helvetica ')
check "Latin letters stay in the handwriting font" eval 'grep -q DancingScript <<<"$fonts"'
check "letters the handwriting font lacks come from another font" \
    eval '[ "$(grep -vc DancingScript <<<"$fonts")" -ge 1 ]'
stamped=$(q run pdfstamp.watermark -p "text=草稿 Черновик" -p angle=0 -o "$work/out" \
    in/portrait.pdf)
check "a watermark in other scripts reads back" eval 'text "$stamped" | grep -qF "草稿 Черновик"'
# A letter no installed font has: the run fails and says so instead of drawing a box or nothing.
missing=""
for code in 0915 13A0 2D30 1C5A A500; do
    if [ -z "$(fc-list ":charset=$code")" ]; then
        missing=$(printf "\\u$code")
        break
    fi
done
if [ -n "$missing" ]; then
    mkdir "$work/undrawable"
    check "a name no font can draw fails" \
        eval '! q run pdfsign.typed -p "name=Dev $missing" -o "$work/undrawable" in/portrait.pdf'
    check "the failure names the letters" \
        grep -qF "No installed font can draw “$missing” in the name." "$work/stderr"
    for run in "pdfstamp.watermark text" "pdfstamp.headerfooter footer" "pdfstamp.numbers format"; do
        read -r tool param <<<"$run"
        check "$tool with a letter no font has fails" \
            eval '! q run "$tool" -p "$param=Page $missing" -o "$work/undrawable" in/portrait.pdf'
        check "$tool names the letter" grep -qF "No installed font can draw “$missing”." "$work/stderr"
    done
    check "nothing undrawable is written" same "$(ls "$work/undrawable")" ""
else
    echo "SKIPPED: every candidate letter has an installed font" >&2
fi

# ---- Edited metadata leaves no old value in XMP

# XMP as exiftool writes it, with the PDF schema's old copies of author, title and subject.
cp in/portrait.pdf in/tagged.pdf
exiftool -q -overwrite_original -PDF:Title="Old Title" -PDF:Author="Old Name" \
    -PDF:Subject="Old Subject" -PDF:Keywords="oldword" -PDF:Creator="Old App" \
    -XMP-dc:Title="Old Title" -XMP-dc:Creator="Old Name" -XMP-dc:Description="Old Subject" \
    -XMP-dc:Subject="oldword" -XMP-pdf:Author="Old Name" -XMP-pdf:Title="Old Title" \
    -XMP-pdf:Subject="Old Subject" -XMP-pdf:Keywords="oldword" -XMP-pdf:Producer="Old Maker" \
    -XMP-xmp:CreatorTool="Old App" in/tagged.pdf
xmpPacket() { qpdf --qdf --object-streams=disable "$1" - | sed -n '/<?xpacket begin/,/<?xpacket end/p'; }
check "the tagged fixture has the old author in XMP" eval 'xmpPacket in/tagged.pdf | grep -q "Old Name"'
edited=$(q run pdfmeta.edit -p "title=New Title" -p "author=Jo Novak" -p "subject=New Subject" \
    -p "keywords=fresh, new" -o "$work/out" in/tagged.pdf)
check "edited tagged PDF passes qpdf --check" clean "$edited"
for tag in Author:"Jo Novak" Title:"New Title" PDF:Subject:"New Subject" XMP-pdf:Author:"Jo Novak" \
           XMP-pdf:Title:"New Title" XMP-pdf:Subject:"New Subject" XMP-pdf:Keywords:"fresh, new" \
           XMP-dc:Creator:"Jo Novak"; do
    check "exiftool -${tag%:*} reads the edit" \
        same "$(exiftool -s -s -s "-${tag%:*}" "$edited")" "${tag##*:}"
done
check "no old title, author, subject or keyword is left in the XMP" \
    same "$(xmpPacket "$edited" | grep -c 'Old Name\|Old Title\|Old Subject\|oldword')" 0
check "XMP keeps the creator and producer that were not edited" \
    same "$(exiftool -s -s -s -XMP-xmp:CreatorTool -XMP-pdf:Producer "$edited" | tr '\n' '|')" \
    "Old App|Old Maker|"
check "exiftool sees no conflicting values" \
    same "$(exiftool -a -s -s -s -Author -Title "$edited" | sort -u | tr '\n' '|')" \
    "Jo Novak|New Title|"

# ---- Redaction reaches form fields, comments, bookmarks and metadata

# One page with a filled field "Jane Roe" (drawn by its appearance), a field holding an address
# and a comment; bookmarks and the information name others. A second page holds plain text.
python3 - <<'PY'
def stream(d, data):
    return "<<%s/Length %d>> stream\n%s\nendstream" % (d, len(data), data)
shown = "/Tx BMC q BT /Helv 12 Tf 0 g 2 5 Td (Jane Roe) Tj ET Q EMC"
objects = [
    "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[5 0 R 13 0 R]/DA(/Helv 0 Tf 0 g)"
    "/DR<</Font<</Helv 6 0 R>>>>>>/Outlines 9 0 R>>",
    "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>",
    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[5 0 R 11 0 R 13 0 R]"
    "/Resources<</Font<</F1 6 0 R>>>>/Contents 7 0 R>>",
    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 6 0 R>>>>"
    "/Contents 12 0 R>>",
    "<</Type/Annot/Subtype/Widget/FT/Tx/T(name)/V(Jane Roe)/Rect[100 680 300 700]/P 3 0 R/F 4"
    "/DA(/Helv 12 Tf 0 g)/AP<</N 8 0 R>>>>",
    "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
    stream("", "BT /F1 18 Tf 40 740 Td (Application form) Tj ET"),
    stream("/Type/XObject/Subtype/Form/BBox[0 0 200 20]/Resources<</Font<</Helv 6 0 R>>>>", shown),
    "<</Type/Outlines/First 10 0 R/Last 10 0 R/Count 1>>",
    "<</Title(Notes on Mallory)/Parent 9 0 R/Dest[3 0 R/Fit]>>",
    "<</Type/Annot/Subtype/Text/Rect[400 700 420 720]/Contents(Ask Trent first)/T(Victor)>>",
    stream("", "BT /F1 14 Tf 40 740 Td (Second page stays) Tj ET"),
    "<</Type/Annot/Subtype/Widget/FT/Tx/T(mail)/V(jane.roe@example.org)/Rect[100 640 300 660]"
    "/P 3 0 R/F 4/DA(/Helv 12 Tf 0 g)>>",
    "<</Author(Peggy Olson)/Title(Form)>>",
]
body = "%PDF-1.7\n"
for k, o in enumerate(objects, 1):
    body += "%d 0 obj %s endobj\n" % (k, o)
body += "trailer <</Root 1 0 R/Info %d 0 R/Size %d>>\n%%%%EOF\n" % (len(objects), len(objects) + 1)
open("in/filled-form.raw", "w").write(body)
PY
qpdf in/filled-form.raw in/filled-form.pdf 2>/dev/null
rm in/filled-form.raw
check "the field value shows to pdftotext" eval 'text in/filled-form.pdf | grep -q "Jane Roe"'
# The term, in any letter case, in no stream or object of the output.
gone() {
    qpdf --qdf --object-streams=disable "$1" "$work/qdf.pdf" && ! grep -aqi "$2" "$work/qdf.pdf"
}
for term in "Roe" "Trent" "Victor" "Mallory" "Peggy"; do
    out=$(q run pdfredact.terms -p "terms=$term" -o "$work/out" in/filled-form.pdf)
    check "a term only in a field, comment, bookmark or the information is redacted ($term)" \
        test -n "$out"
    check "redacted $term: qpdf --check passes" clean "$out"
    check "redacted $term: gone from every stream" gone "$out" "$term"
    check "redacted $term: the second page keeps its text" \
        eval 'text "$out" | grep -q "Second page stays"'
done
out=$(q run pdfredact.terms -p "terms=jane roe" -o "$work/out" in/filled-form.pdf)
pdftoppm -r 150 -gray -f 1 -l 1 -png "$out" "$work/form-page"
ocr=$(tesseract "$work"/form-page-1.png - 2>/dev/null)
check "tesseract no longer reads the field's value" eval '! grep -qi "jane roe" <<<"$ocr"'
check "the rest of the form's page is still there" eval 'grep -q "Application form" <<<"$ocr"'
out=$(q run pdfredact.pii -o "$work/out" in/filled-form.pdf)
check "an address only in a field is found as sensitive" test -n "$out"
check "the address is gone from every stream" gone "$out" "example.org"


# Tools that make one output of all their files make nothing when one of them is a kind they
# can't open, instead of an output that passes for the whole.
echo "not a page" >"$work/notes.txt"
vips black "$work/dot.png" 8 8
for run in "pdfmerge in/contract.pdf $work/notes.txt in/contract.pdf" \
    "img2pdf.fit $work/dot.png $work/notes.txt $work/dot.png" \
    "imgcombine.horizontal $work/dot.png $work/notes.txt $work/dot.png"; do
    rm -rf "$work/joined"
    # shellcheck disable=SC2086
    q run ${run%% *} -o "$work/joined" ${run#* } >/dev/null
    check "${run%% *} with a file it can't open fails and writes nothing" same \
        "$? $(find "$work/joined" -mindepth 1 2>/dev/null | wc -l)" "1 0"
    check "${run%% *} names the file it can't open" grep -q "notes.txt: .*can’t open this kind of file." \
        "$work/stderr"
done

finish
