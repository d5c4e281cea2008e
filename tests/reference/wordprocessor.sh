# Documents LibreOffice writes, to PDF: two OpenDocument sources saved by LibreOffice as RTF,
# OpenDocument and Word, each made into a PDF by the program and judged with pdftotext -bbox,
# pdfimages, qpdf --json and pdftoppm's pictures of the pages against what the source draws; the
# rich one against LibreOffice's own PDF of each file, word for word.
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

# ---- A rich document ----------------------------------------------------------------------------
# Numbered headings (1., 1.1, 2.), a footnote and an endnote (marked "i"), lists, a table with
# per-side lines from the automatic styles, a cell spanning two columns, one spanning two rows and
# a table nested in a cell after a paragraph of its own, a link, a picture in the line and one
# placed 11 cm from the paragraph's left, a text box, a page break, right-to-left Arabic and
# Hebrew, CJK and emoji. LibreOffice saves it in the three formats and draws its own PDF of each.
blue=$(python3 -c '
import base64, struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + bytes((30, 30, 220)) * 30 for _ in range(30))
head = struct.pack(">IIBBBBB", 30, 30, 8, 2, 0, 0, 0)
print(base64.b64encode(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows))
                       + chunk(b"IEND", b"")).decode())')
# boxed TEXT [ATTRIBUTES]: a cell lined on every side.
boxed() {
    printf '<table:table-cell table:style-name="Boxed"%s><text:p>%s</text:p></table:table-cell>' \
        "${2:-}" "$1"
}
inner='<table:table table:name="Inner"><table:table-column table:number-columns-repeated="2"/>'
inner+="<table:table-row>$(boxed In1)$(boxed In2)</table:table-row></table:table>"
placed=$(frame Placed 'draw:style-name="Placed" svg:x="11cm" svg:y="0cm" svg:width="3cm" svg:height="2cm"' \
    "<draw:image><office:binary-data>$red</office:binary-data></draw:image>")
framed=$(frame Box 'svg:x="0cm" svg:y="2.5cm" svg:width="4cm" svg:height="1.5cm"' \
    '<draw:text-box><text:p>Framed words</text:p></draw:text-box>')
mark='<draw:frame draw:name="Mark" text:anchor-type="as-char" svg:width="0.8cm" svg:height="0.8cm">'
mark+="<draw:image><office:binary-data>$blue</office:binary-data></draw:image></draw:frame>"
cat >made/rich.fodt <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles>
<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph"
 style:default-outline-level="1"><style:text-properties fo:font-size="16pt" fo:font-weight="bold"/>
</style:style>
<style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph"
 style:default-outline-level="2"><style:text-properties fo:font-size="13pt" fo:font-weight="bold"/>
</style:style>
<text:outline-style style:name="Outline">
<text:outline-level-style text:level="1" style:num-format="1" style:num-suffix="."/>
<text:outline-level-style text:level="2" style:num-format="1" text:display-levels="2"/>
</text:outline-style>
<text:notes-configuration text:note-class="endnote" style:num-format="i" text:start-value="0"/>
</office:styles>
<office:automatic-styles>
<style:style style:name="Break" style:family="paragraph">
<style:paragraph-properties fo:break-before="page"/></style:style>
<style:style style:name="Rtl" style:family="paragraph">
<style:paragraph-properties fo:text-align="end" style:writing-mode="rl-tb"/></style:style>
<style:style style:name="Grid" style:family="table">
<style:table-properties style:width="15cm" table:align="left"/></style:style>
$(column Grid.A 3cm)
$(column Grid.B 7cm)
$(column Grid.C 5cm)
<style:style style:name="Boxed" style:family="table-cell">
<style:table-cell-properties fo:padding="0.1cm" fo:border="0.5pt solid #000000"/></style:style>
<style:style style:name="Sided" style:family="table-cell">
<style:table-cell-properties fo:padding="0.1cm" fo:border-left="2pt solid #c00000"
 fo:border-right="none" fo:border-top="none" fo:border-bottom="0.5pt solid #000000"/></style:style>
<style:style style:name="Placed" style:family="graphic">
<style:graphic-properties style:wrap="parallel" style:horizontal-pos="from-left"
 style:horizontal-rel="paragraph" style:vertical-pos="top" style:vertical-rel="paragraph"/>
</style:style>
<text:list-style style:name="Bullets">
<text:list-level-style-bullet text:level="1" text:bullet-char="•"/></text:list-style>
<text:list-style style:name="Steps">
<text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/>
</text:list-style>
</office:automatic-styles>
<office:body><office:text>
<text:h text:style-name="Heading_20_1" text:outline-level="1">Introduction</text:h>
<text:p>Opening words with a note<text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Footnote words here.</text:p></text:note-body></text:note> and an endnote<text:note text:id="edn1" text:note-class="endnote"><text:note-citation>i</text:note-citation><text:note-body><text:p>Endnote words here.</text:p></text:note-body></text:note> follow.</text:p>
<text:h text:style-name="Heading_20_2" text:outline-level="2">Subsection</text:h>
<text:list text:style-name="Bullets"><text:list-item><text:p>Apple item</text:p></text:list-item>
<text:list-item><text:p>Banana item</text:p></text:list-item></text:list>
<text:list text:style-name="Steps"><text:list-item><text:p>First step</text:p></text:list-item>
<text:list-item><text:p>Second step</text:p></text:list-item></text:list>
<table:table table:name="Grid" table:style-name="Grid"><table:table-column table:style-name="Grid.A"/>
<table:table-column table:style-name="Grid.B"/><table:table-column table:style-name="Grid.C"/>
<table:table-row><table:table-cell table:style-name="Sided"><text:p>Aa1</text:p></table:table-cell>
<table:table-cell table:style-name="Boxed"><text:p>Bb1</text:p>$inner</table:table-cell>
$(boxed Cc1)</table:table-row>
$(row "$(boxed Wide2 ' table:number-columns-spanned="2"')" "$covered" "$(boxed Cc2)")
$(row "$(boxed Tall3 ' table:number-rows-spanned="2"')" "$(boxed Bb3)" "$(boxed Cc3)")
$(row "$covered" "$(boxed Bb4)" "$(boxed Cc4)")
</table:table>
<text:p>See the <text:a xlink:type="simple" xlink:href="https://example.com/">example link</text:a> and a mark $mark inline.</text:p>
<text:p>${placed}Placed picture words.</text:p>
<text:p>${framed}Words beside the box.</text:p>
<text:p text:style-name="Break">After the break.</text:p>
<text:h text:style-name="Heading_20_1" text:outline-level="1">Scripts</text:h>
<text:p text:style-name="Rtl">مرحبا بالعالم</text:p>
<text:p text:style-name="Rtl">שלום עולם</text:p>
<text:p>漢字 かな</text:p>
<text:p>Faces 😀 😃 😂 🙂 🐙 🎉 done</text:p>
</office:text></office:body></office:document>
EOF

# LibreOffice writes each format of both sources (one LibreOffice for all), then its own PDF of
# each rich file.
mkdir lo
for format in 'rtf:Rich Text Format' odt 'docx:MS Word 2007 XML'; do
    office --convert-to "$format" --outdir made made/page.fodt made/rich.fodt
done
for k in odt rtf docx; do cp "made/rich.$k" "lo/rich-$k.$k"; done
office --convert-to pdf --outdir lo lo/rich-odt.odt lo/rich-rtf.rtf lo/rich-docx.docx
q run doc2pdf -p numbers=0 -o out made/page.rtf made/page.odt made/page.docx made/rich.rtf \
    made/rich.odt made/rich.docx >/dev/null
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

# ---- The rich document against LibreOffice's PDF of the same file ------------------------------
# judge OURS THEIRS…: facts of each of our PDFs beside LibreOffice's, one per line, each line
# opening with the pair's number (from 0):
#   missing TOKEN…   what LibreOffice shows and ours lacks: words of Latin letters and digits
#                    ("In1In2" is not "In1" and "In2") and every other character on its own
#                    (scripts without spaces, punctuation, marks, emoji),
#                    NFKC-folded; list bullets, drawn and not written, left out
#   break P WORD…    the page "After" stands on (from 1) and the words above it there
#   breaks P WORD…   the same in LibreOffice's PDF
#   numbered A B C   the heading numbers before Introduction, Subsection and Scripts
#   endnote M N      the mark after "endnote" in the text, and the one before the note's words
#   rtl GAP          how far the Hebrew line's right end stands from the text's right edge
#   placed X Y       the left edge of the placed picture (red, the line beside "Aa1" darker)
#                    in ours and in LibreOffice's
#   tall D           how far "Tall3" stands below the top of its row ("Bb3")
#   sided L          1 when a red line runs down the left of "Aa1"'s cell
#   links I U T      links to places in the PDF, links to "#…" addresses, and 1 when the footnote
#                    mark's link leads to the footnote's words
judge() {
    python3 - "$@" <<'EOF'
import json, re, subprocess, sys, unicodedata

def run(*args):
    return subprocess.run(args, capture_output=True).stdout

def tokens(pdf):
    text = unicodedata.normalize("NFKC", run("pdftotext", pdf, "-").decode())
    text = "".join(c for c in text if unicodedata.category(c) not in ("Cf", "Co"))
    # A number glued to the capital after it is two words ("1.1Subsection": LibreOffice follows
    # a heading's number with a tab).
    return [p for t in re.findall(r"[0-9A-Za-z\u00c0-\u024f]+|\S", text)
            for p in re.split(r"(?<=^[0-9])(?=[A-Z])|(?<=^[0-9]{2})(?=[A-Z])", t)
            if p not in "•\u25e6\u25aa\ufe0f"]

def words(pdf):
    """Each word as (page from 1, xMin, yMin, xMax, yMax, text)."""
    listing = run("pdftotext", "-bbox", pdf, "-").decode()
    out = []
    for n, page in enumerate(listing.split("<page ")[1:], 1):
        for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" '
                             r'yMax="([\d.]+)">([^<]*)</word>', page):
            out.append((n, *map(float, m.groups()[:4]), m.group(5)))
    return out

def first(found, text):
    return next((w for w in found if w[5].startswith(text)), None)

def pixels(pdf, page):
    data = run("pdftoppm", "-f", str(page), "-l", str(page), "-r", "72", pdf)
    head = data.split(b"\n", 3)
    width, height = map(int, head[1].split())
    return width, height, head[3]

def judge(ours, theirs, say):
    missing = tokens(theirs)
    for t in tokens(ours):
        if t in missing:
            missing.remove(t)
    say("missing", " ".join(missing))

    found = words(ours)
    for name, listed in (("break", found), ("breaks", words(theirs))):
        after = first(listed, "After")
        if after:
            say(name, after[0],
                *[w[5] for w in listed if w[0] == after[0] and w[2] < after[2] - 1])
    squeezed = re.sub(r"\s+", "",
                      unicodedata.normalize("NFKC", run("pdftotext", ours, "-").decode()))
    numbers = []
    for h in ("Introduction", "Subsection", "Scripts"):
        before = squeezed[:squeezed.find(h)] if h in squeezed else ""
        numbers.append(re.search(r"([0-9]+(?:\.[0-9]+)*\.?)?$", before).group(1) or "-")
    say("numbered", *numbers)
    say("endnote", (re.search(r"endnote(.)", squeezed) or [None, "-"])[1],
        (re.search(r"(.)Endnotewords", squeezed) or [None, "-"])[1])
    hebrew = [w for w in found if re.search("[\u05d0-\u05ea]", w[5])]
    if hebrew:
        say("rtl", round(595.28 - 56 - max(w[3] for w in hebrew), 1))

    def placed(pdf):
        w = first(words(pdf), "Placed")
        if not w:
            return "-"
        width, height, data = pixels(pdf, w[0])
        xs = [x for y in range(max(0, int(w[2]) - 90), min(height, int(w[2]) + 90))
              for x in range(width) if data[3 * (y * width + x)] > 200
              and 15 < data[3 * (y * width + x) + 1] < 50
              and 15 < data[3 * (y * width + x) + 2] < 50]
        return min(xs) if xs else "-"
    say("placed", placed(ours), placed(theirs))

    tall, bb3 = first(found, "Tall3"), first(found, "Bb3")
    if tall and bb3:
        say("tall", round(tall[2] - bb3[2], 1))
    aa1 = first(found, "Aa1")
    if aa1:
        width, height, data = pixels(ours, aa1[0])
        red = lambda x, y: data[3 * (y * width + x)] > 150 and data[3 * (y * width + x) + 1] < 60
        say("sided", int(any(all(red(x, y) for y in range(int(aa1[2]), int(aa1[4])))
                             for x in range(max(0, int(aa1[1]) - 12), int(aa1[1])))))

    facts = json.loads(run("qpdf", "--json", ours))
    objects = {k[4:]: v.get("value") for k, v in facts["qpdf"][1].items() if k.startswith("obj:")}
    pages = [p["object"] for p in facts["pages"]]
    internal = addressed = leads = 0
    note = first(found, "Footnote")
    # The footnote's mark: the "1" after "note", a word of its own or the end of that one.
    mark = next((w if w[5] != "note" else n for w, n in zip(found, found[1:])
                 if w[5] == "note1" or (w[5] == "note" and n[5] == "1")), None)
    for n, page in enumerate(pages, 1):
        annots = objects[page].get("/Annots", [])
        if isinstance(annots, str):
            annots = objects[annots]
        for ref in annots:
            a = objects[ref] if isinstance(ref, str) else ref
            if a.get("/Subtype") != "/Link":
                continue
            action = a.get("/A") or {}
            if isinstance(action, str):
                action = objects[action]
            if str(action.get("/URI", "")).removeprefix("u:").startswith("#"):
                addressed += 1
            dest = a.get("/Dest") or action.get("/D")
            if not isinstance(dest, list) or dest[0] not in pages:
                continue
            internal += 1
            x0, y0, x1, y1 = a["/Rect"]
            if mark and note and n == mark[0] and x0 <= mark[3] and x1 >= mark[3] - 8 \
                    and 842 - y1 <= mark[4] and 842 - y0 >= mark[2]:
                top = dest[3] if len(dest) > 3 and isinstance(dest[3], (int, float)) else None
                leads = int(pages.index(dest[0]) + 1 == note[0] and top is not None
                            and 0 <= (842 - top) - note[2] + 40 <= 80)
    say("links", internal, addressed, leads)

for k in range(1, len(sys.argv) - 1, 2):
    judge(sys.argv[k], sys.argv[k + 1], lambda *facts: print((k - 1) // 2, *facts))
EOF
}
facts=$(judge out/rich-pdf.pdf lo/rich-rtf.pdf "out/rich-pdf 2.pdf" lo/rich-odt.pdf \
    "out/rich-pdf 3.pdf" lo/rich-docx.pdf)
for k in 0 1 2; do
    name=${names[$k]}
    said() {
        awk -v k="$k" -v f="$1" '$1 == k && $2 == f { $1 = $2 = ""; sub(/^ +/, ""); print }' \
            <<<"$facts"
    }
    check "$name: every word LibreOffice draws from the file is in the PDF" absent "$(said missing)"
    check "$name: the page break stands: the words after it open the second page" \
        same "$(said break)" "$(said breaks)"
    check "$name: … the second page" same "$(said break | cut -d' ' -f1)" 2
    check "$name: the headings keep their numbers" same "$(said numbered)" "1. 1.1 2."
    check "$name: the endnote keeps its mark, in the text and before its words" \
        same "$(said endnote)" "i i"
    check "$name: right-to-left paragraphs stand at the right" beside "$(said rtl)" 0 3
    read -r ours_x theirs_x <<<"$(said placed)"
    check "$name: the placed picture stands where LibreOffice draws it" beside "$ours_x" "$theirs_x" 6
    check "$name: a cell spanning two rows starts at the top of its row" beside "$(said tall)" 0 3
    check "$name: a cell's own lines from the file's styles are drawn" same "$(said sided)" 1
    read -r internal addressed leads <<<"$(said links)"
    check "$name: the notes' marks and back links lead to places in the PDF" \
        same "$internal $addressed" "4 0"
    check "$name: the footnote's mark leads to the footnote's words" same "$leads" 1
done

# The pages a person would look at: the footnote and the tables as each document is drawn, and
# both pages of the rich one (the numbered headings, the page break, the emoji).
if [ -n "${QUORVANT_SCREENS_DIR:-}" ] && mkdir -p "$QUORVANT_SCREENS_DIR"; then
    rich=(out/rich-pdf.pdf "out/rich-pdf 2.pdf" "out/rich-pdf 3.pdf")
    for k in 0 1 2; do
        pdftoppm -f 1 -l 1 -r 60 -png "${pdfs[$k]}" "$QUORVANT_SCREENS_DIR/doc2pdf-${names[$k],,}"
        pdftoppm -f 1 -l 2 -r 50 -png "${rich[$k]}" "$QUORVANT_SCREENS_DIR/doc2pdf-rich-${names[$k],,}"
    done
fi

finish
