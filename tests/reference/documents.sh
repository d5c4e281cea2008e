# Documents to PDF, office documents to PDF and file types: the real program on documents made by
# pandoc, LibreOffice and by hand, its PDFs judged by pdftotext, pdfimages and qpdf.
source "$(dirname "$0")/lib.sh" "$1"
cd "$work" || exit 1
mkdir in out office

# ---- Inputs -----------------------------------------------------------------------------------
vips black in/small.png 400 300
vips black in/wide.png 2000 500
cat >in/source.md <<'EOF'
# Ünïcødé

| Name | Count |
|------|-------|
| apples | 3 |
| pears | 5 |

![small](small.png)

![wide](wide.png)
EOF
for kind in docx odt rtf; do
    pandoc --resource-path in -o "in/report.$kind" in/source.md
done
# Escapes written by hand: a fallback after \u220, a group of its own with \uc2, a negative N.
printf '%s' '{\rtf1\ansi\uc1 \u220?bung {\uc2 \u252??ber }\u-22733?x}' >in/escapes.rtf
cp in/source.md in/notes.md
printf '\n![far](https://example.com/far.png)\n' >>in/notes.md
{
    printf '<p>Page</p><p><img src="small.png"></p>'
    printf '<p><img src="data:image/png;base64,%s"></p>' "$(base64 -w0 in/wide.png)"
    printf '<img src="https://example.com/far.png">'
} >in/page.html

# ---- Documents to PDF -------------------------------------------------------------------------
q run doc2pdf -p numbers=0 -o out in/report.docx in/report.odt in/report.rtf in/escapes.rtf \
    in/notes.md in/page.html >/dev/null
check "doc2pdf converts every document" [ "$?" -eq 0 ]

for name in report-pdf report-pdf\ 2 report-pdf\ 3 escapes-pdf notes-pdf page-pdf; do
    check "$name.pdf passes qpdf --check" qpdf --check "out/$name.pdf" >/dev/null
done

# A PDF's text in reading order, white space squeezed to single spaces.
text() { pdftotext "$1" - | tr -d '\f' | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
# starts TEXT PREFIX: TEXT without white space begins with PREFIX (pdftotext spaces table cells
# unevenly; pandoc adds the pictures' captions after the table).
starts() { [[ ${1//[[:space:]]/} == "$2"* ]] && return 0; same "$1" "$2…"; }
for name in report-pdf report-pdf\ 2 report-pdf\ 3; do
    check "$name keeps the heading and the whole table, header row first" \
        starts "$(text "out/$name.pdf")" "ÜnïcødéNameCountapples3pears5"
done
check "RTF escapes keep the character after each fallback" \
    same "$(text out/escapes-pdf.pdf)" "Übung über ꜳx"

# pdfimages lists each picture: its pixels and its resolution across the page, which shows it
# drawn no wider than the text (483 points of an A4 page with 56-point margins).
pictures() { pdfimages -list "out/$1.pdf" | awk '$3 == "image" { print $4 "x" $5 }' | paste -sd' '; }
narrow() { pdfimages -list "out/$1.pdf" | awk '$3 == "image" && $4 * 72 / $13 > 484 { bad = 1 } END { exit bad }'; }
for name in report-pdf report-pdf\ 2 report-pdf\ 3 notes-pdf page-pdf; do
    check "$name keeps both pictures (a remote one is left out)" \
        same "$(pictures "$name")" "400x300 2000x500"
    check "$name draws its pictures within the text width" narrow "$name"
done

# ---- Office documents to PDF ------------------------------------------------------------------
printf 'Fruit,Count\napples,3\npears,5\n' >office/budget.csv
office --convert-to ods --outdir office office/budget.csv
cp in/report.odt office/report.odt
printf 'plain words\n' >office/notes.txt
q run office2pdf -o out office/budget.ods >/dev/null
check "office2pdf converts an OpenDocument spreadsheet" [ "$?" -eq 0 ]
check "the spreadsheet's PDF passes qpdf --check" qpdf --check out/budget-pdf.pdf >/dev/null
check "the spreadsheet's cells are in its PDF" \
    same "$(text out/budget-pdf.pdf)" "budget Fruit Count apples 3 pears 5 Page 1"
# A file no office application takes is refused in words, never passed over.
q run office2pdf -o out office/notes.txt >/dev/null
check "office2pdf refuses a text file" [ "$?" -eq 1 ]
check "the refusal names the file" grep -q 'notes.txt' "$work/stderr"

# ---- File types -------------------------------------------------------------------------------
detected=$(q run filetype office/report.odt office/budget.ods)
check "filetype tells OpenDocument text by its mimetype entry" \
    grep -qx 'Detected   OpenDocument text' <<<"$detected"
check "filetype tells an OpenDocument spreadsheet" \
    grep -qx 'Detected   OpenDocument spreadsheet' <<<"$detected"
check "filetype raises no warning for a genuine .odt or .ods" absent "$(grep Warning <<<"$detected")"

# ---- Pictures in RTF from word processors ------------------------------------------------------
# LibreOffice's RTF of the report, and one written by hand as Word writes it: each picture in
# {\*\shppict{\pict …}} and again, for readers that know no shapes, in {\nonshppict …}, here a
# PNG of its own size so that a picture drawn twice would show. The second picture is a JPEG.
# With them, LibreOffice's RTF of a page with a link: the link is a field, and its underline
# comes from a character style defined in the stylesheet.
mkdir shapes
printf '<p>Before <a href="https://example.com/">link text</a> after.</p><p>Plain second.</p>' \
    >shapes/link.html
office --convert-to 'rtf:Rich Text Format' --outdir shapes in/report.odt shapes/link.html
vips black shapes/fallback.png 30 20
convert -size 64x48 xc:orange shapes/photo.jpg
hexof() { od -An -v -tx1 "$1" | tr -d ' \n'; }
{
    printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Calibri;}}\\pard Before '
    printf '{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}}'
    printf '\\picw400\\pich300\\picwgoal6000\\pichgoal4500\\pngblip\\bliptag1{\\*\\blipuid 00ff}\n'
    hexof in/small.png
    printf '}}{\\nonshppict{\\pict\\picw30\\pich20\\pngblip\n'
    hexof shapes/fallback.png
    printf '}} middle {\\*\\shppict{\\pict\\picw64\\pich48\\jpegblip\n'
    hexof shapes/photo.jpg
    printf '}}{\\nonshppict{\\pict\\picw30\\pich20\\pngblip '
    hexof shapes/fallback.png
    printf '}} after\\par}'
} >shapes/word.rtf
q run doc2pdf -p numbers=0 -o shapes shapes/report.rtf shapes/word.rtf >/dev/null
check "doc2pdf converts RTF with shape pictures" [ "$?" -eq 0 ]
shown() { pdfimages -list "shapes/$1.pdf" | awk '$3 == "image" { print $4 "x" $5 }' | paste -sd' '; }
check "LibreOffice's RTF keeps both pictures, each once" same "$(shown report-pdf)" \
    "400x300 2000x500"
check "Word's RTF keeps its PNG and JPEG, without the copies for old readers" \
    same "$(shown word-pdf)" "400x300 64x48"
check "Word's RTF keeps the text around its pictures" \
    same "$(text shapes/word-pdf.pdf)" "Before middle after"

# ---- Links and styles in LibreOffice's RTF ------------------------------------------------------
# underlined PDF WORD…: for each word of the first page (pdftotext -bbox), "yes" when a dark line
# runs under its whole width in pdftoppm's picture of the page, else "no".
underlined() {
    python3 - "$@" <<'EOF'
import re, subprocess, sys
pdf, words, dpi = sys.argv[1], sys.argv[2:], 150
listing = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", pdf, "-"],
                         capture_output=True, text=True).stdout
boxes = {}
for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">'
                     r'([^<]*)</word>', listing):
    boxes.setdefault(m.group(5), [float(v) * dpi / 72 for v in m.groups()[:4]])
page = subprocess.run(["pdftoppm", "-f", "1", "-l", "1", "-r", str(dpi), "-gray", pdf],
                      capture_output=True).stdout.split(b"\n", 3)
if len(page) < 4:
    sys.exit("no page to look at")
width, height = map(int, page[1].split())
answers = []
for word in words:
    if word not in boxes:
        answers.append("missing")
        continue
    x0, y0, x1, y1 = boxes[word]
    columns = range(int(x0) + 2, int(x1) - 1)
    # The share of dark pixels in each row from the middle of the word to a third below it.
    best = max(sum(page[3][y * width + x] < 128 for x in columns) / len(columns)
               for y in range(int((y0 + y1) / 2), min(height, int(y1 + (y1 - y0) / 3) + 1)))
    answers.append("yes" if best >= 0.9 else "no")
print(" ".join(answers))
EOF
}
q run doc2pdf -p numbers=0 -o shapes shapes/link.rtf >/dev/null
check "doc2pdf converts LibreOffice's RTF with a link" [ "$?" -eq 0 ]
check "the link's text stays between the words around it" \
    same "$(text shapes/link-pdf.pdf)" "Before link text after. Plain second."
check "only the link is underlined, not the text its style's definition stands beside" \
    same "$(underlined shapes/link-pdf.pdf link text Before after. Plain second.)" \
    "yes yes no no no no"

# ---- A picture drawn twice on one page -----------------------------------------------------------
# An invoice whose text holds the same emoji twice draws its picture twice: the page names it once
# among its resources (a key written twice is a broken dictionary to qpdf).
mkdir invoice
printf 'Bill to: Chidi \xf0\x9f\x90\x99 Okafor \xf0\x9f\x90\x99\nDesign work 2 x 100\n' |
    q run invoice -o invoice >/dev/null
check "an invoice whose text repeats an emoji passes qpdf --check" \
    qpdf --check invoice/*.pdf >/dev/null
check "… and keeps both as text" \
    same "$(pdftotext invoice/*.pdf - | grep -o 'Chidi.*' | tr -d ' ')" \
    "Chidi$(printf '\xf0\x9f\x90\x99')Okafor$(printf '\xf0\x9f\x90\x99')"

finish
