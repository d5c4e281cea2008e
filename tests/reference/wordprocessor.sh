# Documents LibreOffice writes, to PDF: one OpenDocument source saved by LibreOffice as RTF,
# OpenDocument and Word, each made into a PDF by the program and judged with pdftotext -bbox,
# pdfimages and pdftoppm's pictures of the pages against what the source draws.
source "$(dirname "$0")/lib.sh" "$1"
cd "$work" || exit 1
mkdir made out

# ---- The source -------------------------------------------------------------------------------
# A footnote; a table of columns 3, 7 and 5 cm wide, lined on every side, whose second row's first
# cell spans two columns; a table whose first cell spans two rows; a heading (numbered by the
# outline, which shows no number) straight after a table; a picture and a text box placed on the
# page beside a paragraph (shapes in RTF).
red=$(python3 -c '
import base64, struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + bytes((220, 30, 30)) * 60 for _ in range(40))
head = struct.pack(">IIBBBBB", 60, 40, 8, 2, 0, 0, 0)
print(base64.b64encode(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows))
                       + chunk(b"IEND", b"")).decode())')
# cell TEXT [ATTRIBUTES]: a lined table cell; row CELL…: a table row; column NAME WIDTH: a column
# style; frame NAME ATTRIBUTES CONTENT: a shape placed beside its paragraph.
cell() {
    printf '<table:table-cell table:style-name="L"%s><text:p>%s</text:p></table:table-cell>' \
        "${2:-}" "$1"
}
covered='<table:covered-table-cell/>'
row() { printf '<table:table-row>%s</table:table-row>\n' "$*"; }
column() {
    printf '<style:style style:name="%s" style:family="table-column">' "$1"
    printf '<style:table-column-properties style:column-width="%s"/></style:style>\n' "$2"
}
columns='<table:table-column table:style-name="A"/><table:table-column table:style-name="B"/>
<table:table-column table:style-name="C"/>'
frame() {
    printf '<draw:frame draw:name="%s" text:anchor-type="paragraph" %s>%s</draw:frame>' "$1" "$2" "$3"
}
picture=$(frame Float 'svg:width="3cm" svg:height="2cm"' \
    "<draw:image><office:binary-data>$red</office:binary-data></draw:image>")
box=$(frame Box 'svg:x="10cm" svg:width="4cm" svg:height="1.5cm"' \
    '<draw:text-box><text:p>Boxed words</text:p></draw:text-box>')
note='<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation>
<text:note-body><text:p>Footnote words here.</text:p></text:note-body></text:note>'
cat >made/page.fodt <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="T" style:family="table">
<style:table-properties style:width="15cm" table:align="left"/></style:style>
$(column A 3cm)
$(column B 7cm)
$(column C 5cm)
<style:style style:name="L" style:family="table-cell">
<style:table-cell-properties fo:border="0.5pt solid #000000" fo:padding="0.1cm"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p>Body text$note end.</text:p>
<table:table table:name="Prices" table:style-name="T">$columns
$(row "$(cell AAA)" "$(cell BBB)" "$(cell CCC)")
$(row "$(cell Merged ' table:number-columns-spanned="2"')" "$covered" "$(cell PRICE)")
</table:table>
<text:p>Between tables.</text:p>
<table:table table:name="Tall" table:style-name="T">$columns
$(row "$(cell TALL ' table:number-rows-spanned="2"')" "$(cell UPPER)" "$(cell RIGHTUP)")
$(row "$covered" "$(cell LOWER)" "$(cell RIGHTLOW)")
</table:table>
<text:h text:outline-level="1">Heading After</text:h>
<text:p>$picture${box}Closing words.</text:p>
</office:text></office:body></office:document>
EOF
profile=$(mktemp -d)
for format in 'rtf:Rich Text Format' odt 'docx:MS Word 2007 XML'; do
    soffice --headless --norestore -env:UserInstallation=file://"$profile" --convert-to "$format" \
        --outdir made made/page.fodt >/dev/null 2>&1
done
rm -rf "$profile"
q run doc2pdf -p numbers=0 -o out made/page.rtf made/page.odt made/page.docx >/dev/null
check "doc2pdf converts LibreOffice's RTF, OpenDocument and Word files" [ "$?" -eq 0 ]
pdfs=(out/page-pdf.pdf "out/page-pdf 2.pdf" "out/page-pdf 3.pdf")
names=(RTF OpenDocument Word)

# A PDF's text in reading order, white space squeezed to single spaces.
text() { pdftotext "$1" - | tr -d '\f' | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# ---- Text ---------------------------------------------------------------------------------------
for k in 0 1 2; do
    t=$(text "${pdfs[$k]}")
    check "${names[$k]}: the footnote's mark stays after its word" \
        grep -q 'Body text1 end\.' <<<"$t"
    check "${names[$k]}: the footnote's text is in the PDF" \
        grep -q 'Footnote words here\.' <<<"$t"
    check "${names[$k]}: the words after the picture and the text box stay" \
        grep -q 'Closing words\.' <<<"$t"
    check "${names[$k]}: the text box's words are in the PDF, once" \
        same "$(grep -o 'Boxed words' <<<"$t")" "Boxed words"
done

# ---- Tables, headings and pictures ------------------------------------------------------------
# layout PDF: facts of the first page from pdftotext -bbox and a picture of the page, one per line:
#   column WORD LEFT   each word's left edge, in points
#   share NAME VALUE   a proportion
#   lined VALUE        1 when a dark line runs down between AAA and BBB for AAA's whole height
#   heading VALUE      1 when "Heading" starts below the table and at the left of the text
#   marked VALUE       1 when anything is drawn left of the heading on its line (a bullet)
layout() {
    python3 - "$1" <<'EOF'
import re, subprocess, sys
pdf, dpi = sys.argv[1], 100
listing = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", pdf, "-"],
                         capture_output=True, text=True).stdout
at = {}
for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">'
                     r'([^<]*)</word>', listing):
    at.setdefault(m.group(5), [float(v) for v in m.groups()[:4]])
need = ["Body", "AAA", "BBB", "CCC", "Merged", "PRICE", "TALL", "UPPER", "LOWER", "RIGHTUP",
        "RIGHTLOW", "Heading"]
missing = [w for w in need if w not in at]
if missing:
    print("missing", " ".join(missing))
    sys.exit()
for w in need:
    print("column", w, round(at[w][0], 1))
a, b, c = at["AAA"][0], at["BBB"][0], at["CCC"][0]
print("share first", round((b - a) / (c - a), 3))
page = subprocess.run(["pdftoppm", "-f", "1", "-l", "1", "-r", str(dpi), "-gray", pdf],
                      capture_output=True).stdout.split(b"\n", 3)
width, height = map(int, page[1].split())
pixel = lambda x, y: page[3][y * width + x]
s = dpi / 72
x0, x1 = int(at["AAA"][2] * s) + 1, int(at["BBB"][0] * s) - 1
y0, y1 = int(at["AAA"][1] * s), int(at["AAA"][3] * s)
lined = any(all(pixel(x, y) < 160 for y in range(y0, y1 + 1)) for x in range(x0, x1))
print("lined", int(lined))
# Below the last row of the tall table, and where the text's paragraphs start.
print("heading", int(at["Heading"][1] > at["RIGHTLOW"][3] + 4 and
                     abs(at["Heading"][0] - at["Body"][0]) < 2))
x0, x1 = int(min(at["Heading"][0], at["Body"][0]) * s) - 40, int(at["Heading"][0] * s) - 1
y0, y1 = int(at["Heading"][1] * s), int(at["Heading"][3] * s)
print("marked", int(any(pixel(x, y) < 160 for x in range(max(0, x0), x1) for y in range(y0, y1))))
EOF
}
fact() { awk -v k="$1" -v w="$2" '$1 == k && $2 == w { print $3 }' <<<"$3"; }
# beside A B TOLERANCE: near, for two numbers that are there (a word missing is no match).
beside() { [ -n "$1" ] && [ -n "$2" ] && near "$@"; }
# shown PDF: each picture's pixels, with how many times it is drawn ("1×60x40").
shown() {
    pdfimages -list "$1" | awk '$3 == "image" { print $4 "x" $5 }' | sort | uniq -c |
        awk '{ print $1 "×" $2 }'
}
for k in 0 1 2; do
    ours=$(layout "${pdfs[$k]}")
    name=${names[$k]}
    check "$name: every word of the tables is on the first page" \
        absent "$(grep missing <<<"$ours")"
    check "$name: the cell after a cell spanning two columns stands in the third column" \
        beside "$(fact column PRICE "$ours")" "$(fact column CCC "$ours")" 1
    check "$name: the cells beside a cell spanning two rows keep their columns" \
        beside "$(fact column LOWER "$ours")" "$(fact column UPPER "$ours")" 1
    check "$name: … in both columns" \
        beside "$(fact column RIGHTLOW "$ours")" "$(fact column RIGHTUP "$ours")" 1
    # The first column is 3 cm of the first two's 10.
    check "$name: the columns are as wide as the file makes them" \
        beside "$(fact share first "$ours")" 0.3 0.03
    check "$name: the cells' sides are lined, not only their tops and bottoms" \
        same "$(awk '$1 == "lined" { print $2 }' <<<"$ours")" 1
    check "$name: the heading after a table stands below it, at the text's left edge" \
        same "$(awk '$1 == "heading" { print $2 }' <<<"$ours")" 1
    check "$name: a heading numbered without a number has no bullet" \
        same "$(awk '$1 == "marked" { print $2 }' <<<"$ours")" 0
    check "$name: … nor one in its text" absent "$(text "${pdfs[$k]}" | grep -o '•')"
    check "$name: the picture placed beside a paragraph is in the PDF, once" \
        same "$(shown "${pdfs[$k]}")" "1×60x40"
done

# The pages a person would look at: the footnote and the tables as each document is drawn.
if [ -n "${QUORVANT_SCREENS_DIR:-}" ] && mkdir -p "$QUORVANT_SCREENS_DIR"; then
    for k in 0 1 2; do
        pdftoppm -f 1 -l 1 -r 60 -png "${pdfs[$k]}" "$QUORVANT_SCREENS_DIR/doc2pdf-${names[$k],,}"
    done
fi

finish
