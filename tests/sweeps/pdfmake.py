# A small PDF writer for the sweeps' corpus: pages of text in the standard Helvetica, and the
# document parts a real PDF carries (outline, named destinations, page labels, links, notes, form
# fields, embedded files, alternate text, Info and XMP), each able to hold a marker the privacy
# checks look for. qpdf rewrites what this writes, so the cross-reference table is its concern.

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import rawpdf  # noqa: E402

HELVETICA = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def pdf_string(text):
    escaped = text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
    return ("(" + escaped + ")").encode("latin-1")


class Pdf:
    def __init__(self):
        self.objects = []  # bytes of each object, numbered from 1

    def add(self, body):
        self.objects.append(body if isinstance(body, bytes) else body.encode("latin-1"))
        return len(self.objects)

    def reserve(self):
        return self.add(b"null")

    def set(self, number, body):
        self.objects[number - 1] = body if isinstance(body, bytes) else body.encode("latin-1")

    def stream(self, data, extra=b""):
        return self.add(b"<< /Length %d %s >>\nstream\n" % (len(data), extra) + data + b"\nendstream")

    def write(self, path, root, info=None):
        rawpdf.write(path, self.objects, root, info, version=b"1.7", binary=True)


def text_page_content(lines, height):
    ops = [b"BT /F1 12 Tf 14 TL 36 %d Td" % (height - 48)]
    for line in lines:
        ops.append(pdf_string(line) + b" Tj T*")
    ops.append(b"ET")
    return b"\n".join(ops)


def xmp_packet(fields):
    props = "".join(
        '<rdf:Description rdf:about="" xmlns:%s="%s"><%s>%s</%s></rdf:Description>'
        % (ns, uri, tag, value, tag)
        for ns, uri, tag, value in fields
    )
    return (
        '<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>'
        '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
        'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
        + props
        + '</rdf:RDF></x:xmpmeta><?xpacket end="w"?>'
    ).encode("utf-8")


def features_pdf(path, mark, loop_outline=False, every_page=False):
    """Three pages (the second turned a quarter, the third of another size) with every part a
    document can carry. `mark(slot)` gives the text planted in each slot. every_page: the second
    page holds a filled text field and the third a link too, so that each page has parts of its
    own."""
    pdf = Pdf()
    font = pdf.add(HELVETICA)
    catalog, pages, outlines = pdf.reserve(), pdf.reserve(), pdf.reserve()
    sizes = [(300, 400), (300, 400), (420, 298)]
    page_ids = [pdf.reserve() for _ in sizes]
    texts = [
        ["Hello " + mark("page"), "Write to ann@example.com or +1 212 555 0199.", "First page"],
        ["Second page, turned", mark("page") + " again"],
        ["Third page, landscape"],
    ]
    # Form fields on the first page: a text field with a value and a check box that is on.
    text_field = pdf.add(
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T %s /TU %s /V %s /Rect [36 200 236 224] "
        b"/F 4 /DA (/Helv 10 Tf 0 g) /P %d 0 R >>"
        % (pdf_string("name"), pdf_string(mark("fieldtip")), pdf_string(mark("fieldvalue")), page_ids[0])
    )
    on = pdf.stream(b"0 g 2 2 12 12 re f", b"/Type /XObject /Subtype /Form /BBox [0 0 16 16]")
    off = pdf.stream(b"", b"/Type /XObject /Subtype /Form /BBox [0 0 16 16]")
    check_box = pdf.add(
        b"<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes "
        b"/Rect [36 170 52 186] /F 4 /AP << /N << /Yes %d 0 R /Off %d 0 R >> >> /P %d 0 R >>"
        % (on, off, page_ids[0])
    )
    note = pdf.add(
        b"<< /Type /Annot /Subtype /Text /Rect [250 350 270 370] /Contents %s /T %s >>"
        % (pdf_string(mark("annotation")), pdf_string(mark("annotauthor")))
    )
    link = pdf.add(
        b"<< /Type /Annot /Subtype /Link /Rect [36 300 200 320] /Border [0 0 0] "
        b"/Dest (chapter) /Contents %s >>" % pdf_string(mark("linktext"))
    )
    uri = pdf.add(
        b"<< /Type /Annot /Subtype /Link /Rect [36 270 200 290] /Border [0 0 0] "
        b"/A << /S /URI /URI (https://example.com/%s) >> >>" % mark("uri").encode()
    )
    annots = {0: [text_field, check_box, note, link, uri], 1: [], 2: []}
    fields = [text_field, check_box]
    if every_page:
        fields.append(pdf.add(
            b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (city) /V (Lisbon) /Rect [36 120 236 144] "
            b"/F 4 /DA (/Helv 10 Tf 0 g) /P %d 0 R >>" % page_ids[1]))
        annots[1].append(fields[-1])
        annots[2].append(pdf.add(
            b"<< /Type /Annot /Subtype /Link /Rect [36 40 200 60] /Border [0 0 0] "
            b"/A << /S /URI /URI (https://example.org/third) >> >>"))
    # Alternate text of a figure on the first page, in the structure tree.
    struct_root = pdf.reserve()
    figure = pdf.add(
        b"<< /Type /StructElem /S /Figure /P %d 0 R /Pg %d 0 R /Alt %s /K 0 >>"
        % (struct_root, page_ids[0], pdf_string(mark("alttext")))
    )
    pdf.set(struct_root, b"<< /Type /StructTreeRoot /K [%d 0 R] >>" % figure)
    for i, ((w, h), lines) in enumerate(zip(sizes, texts)):
        content = text_page_content(lines, h)
        if i == 0:
            content = b"/Figure << /MCID 0 >> BDC 0.8 g 200 60 60 40 re f EMC\n" + content
        stream = pdf.stream(content)
        rotate = b" /Rotate 90" if i == 1 else b""
        pdf.set(
            page_ids[i],
            b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R "
            b"/Resources << /Font << /F1 %d 0 R >> >> /Annots [%s] /StructParents 0%s >>"
            % (pages, w, h, stream, font, b" ".join(b"%d 0 R" % a for a in annots[i]), rotate),
        )
    pdf.set(
        pages,
        b"<< /Type /Pages /Kids [%s] /Count %d >>"
        % (b" ".join(b"%d 0 R" % p for p in page_ids), len(page_ids)),
    )
    # Bookmarks: two top-level items, the second with a child; the child points back to the
    # first item when a looping outline is asked for.
    first, second, child = pdf.reserve(), pdf.reserve(), pdf.reserve()
    pdf.set(
        first,
        b"<< /Title %s /Parent %d 0 R /Next %d 0 R /Dest [%d 0 R /Fit] >>"
        % (pdf_string(mark("bookmark")), outlines, second, page_ids[0]),
    )
    pdf.set(
        second,
        b"<< /Title (Chapter) /Parent %d 0 R /Prev %d 0 R /First %d 0 R /Last %d 0 R /Count 1 "
        b"/Dest (chapter) >>" % (outlines, first, child, child),
    )
    pdf.set(
        child,
        b"<< /Title (Landscape) /Parent %d 0 R /Dest [%d 0 R /XYZ 0 298 0]%s >>"
        % (second, page_ids[2], b" /Next %d 0 R" % first if loop_outline else b""),
    )
    pdf.set(outlines, b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count 3 >>" % (first, second))
    attached = pdf.stream(
        ("notes " + mark("embedded") + "\n").encode(), b"/Type /EmbeddedFile /Subtype /text#2Fplain"
    )
    filespec = pdf.add(
        b"<< /Type /Filespec /F (notes.txt) /UF (notes.txt) /Desc %s /EF << /F %d 0 R >> >>"
        % (pdf_string(mark("attachdesc")), attached)
    )
    xmp = pdf.stream(
        xmp_packet(
            [
                ("dc", "http://purl.org/dc/elements/1.1/", "dc:source", mark("xmp")),
                ("xmp", "http://ns.adobe.com/xap/1.0/", "xmp:CreatorTool", mark("xmptool")),
            ]
        ),
        b"/Type /Metadata /Subtype /XML",
    )
    helv = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Name /Helv >>")
    pdf.set(
        catalog,
        b"<< /Type /Catalog /Pages %d 0 R /Outlines %d 0 R /PageMode /UseOutlines "
        b"/Names << /Dests << /Names [(chapter) [%d 0 R /Fit]] >> "
        b"/EmbeddedFiles << /Names [(notes.txt) %d 0 R] >> >> "
        b"/PageLabels << /Nums [0 << /S /r >> 1 << /S /D /P (A-) >>] >> "
        b"/AcroForm << /Fields [%s] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv %d 0 R >> >> >> "
        b"/Metadata %d 0 R /StructTreeRoot %d 0 R /MarkInfo << /Marked true >> >>"
        % (pages, outlines, page_ids[1], filespec, b" ".join(b"%d 0 R" % f for f in fields), helv, xmp,
           struct_root),
    )
    info = pdf.add(
        b"<< /Title %s /Author %s /Subject %s /Keywords %s /Creator %s /Producer %s /Company %s "
        b"/CreationDate (D:20240102030405Z) >>"
        % tuple(
            pdf_string(mark(slot))
            for slot in ("infotitle", "infoauthor", "infosubject", "infokeywords", "infocreator",
                         "infoproducer", "infocustom")
        )
    )
    pdf.write(path, catalog, info)


def plain_pdf(path, pages):
    """A PDF of the given pages, each (width, height, lines), nothing else."""
    pdf = Pdf()
    font = pdf.add(HELVETICA)
    catalog, root = pdf.reserve(), pdf.reserve()
    kids = []
    for w, h, lines in pages:
        content = pdf.stream(text_page_content(lines, h))
        kids.append(
            pdf.add(
                b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R "
                b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (root, w, h, content, font)
            )
        )
    pdf.set(root, b"<< /Type /Pages /Kids [%s] /Count %d >>"
            % (b" ".join(b"%d 0 R" % k for k in kids), len(kids)))
    pdf.set(catalog, b"<< /Type /Catalog /Pages %d 0 R >>" % root)
    pdf.write(path, catalog)


def append_update(path, title):
    """An incremental update: a new Info dictionary appended after the file's end, as an editor
    saving in place writes it."""
    with open(path, "rb") as f:
        data = f.read()
    start = data.rindex(b"startxref")
    prev = int(data[start + 9:].split()[0])
    trailer = data[data.rindex(b"trailer"):start]
    size = int(trailer.split(b"/Size")[1].split()[0])
    root = trailer.split(b"/Root")[1].split()[0]
    body = bytearray(data)
    if not body.endswith(b"\n"):
        body += b"\n"
    offset = len(body)
    body += b"%d 0 obj\n<< /Title %s /ModDate (D:20250101000000Z) >>\nendobj\n" % (size, pdf_string(title))
    xref = len(body)
    body += b"xref\n%d 1\n%010d 00000 n \n" % (size, offset)
    body += b"trailer\n<< /Size %d /Root %s 0 R /Info %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        size + 1, root, size, prev, xref)
    with open(path, "wb") as f:
        f.write(body)
