"""One-page PDFs whose trees nest as deep as asked, one kind of tree a file: the page tree, form
fields (reached from the form, and from a widget's parents alone), bookmarks, a name tree, a number
tree and the structure tree; a document holding every kind at once, and a page tree whose nodes are
each met twice on the way down. Usage: deeppdf.py FOLDER [DEPTH] [SHALLOW]: the deep files at DEPTH
(10000), "shallow.pdf" with every tree SHALLOW (20) deep, "shared.pdf" and "good.pdf"."""
import os
import sys

import rawpdf

FONT = b"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"


class Doc:
    """Objects numbered as they are made; 1 is the catalogue, 2 the page tree, 3 the page."""

    def __init__(self):
        self.objects = [None, None, None]
        self.catalog = b""
        self.annots = []
        self.pages = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
        self.page_parent = 2
        self.content = b"BT /F1 24 Tf 20 100 Td (Deep) Tj ET"

    def new(self):
        self.objects.append(None)
        return len(self.objects)

    def set(self, number, body):
        self.objects[number - 1] = body

    def write(self, path):
        self.set(1, b"<< /Type /Catalog /Pages 2 0 R " + self.catalog + b" >>")
        self.set(2, self.pages)
        contents = self.new()
        self.set(contents, b"<< /Length %d >>\nstream\n" % len(self.content) + self.content
                 + b"\nendstream")
        annots = b"/Annots [%s]" % b" ".join(b"%d 0 R" % a for a in self.annots) if self.annots else b""
        self.set(3, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 200 200] /Contents %d 0 R %s %s >>"
                 % (self.page_parent, contents, annots, FONT))
        rawpdf.write(path, self.objects)


def chain(doc, depth, body):
    """`depth` objects, each the only kid of the one before: body(i, number, parent, kid)."""
    numbers = [doc.new() for _ in range(depth)]
    for i, number in enumerate(numbers):
        parent = numbers[i - 1] if i else None
        kid = numbers[i + 1] if i + 1 < depth else None
        doc.set(number, body(i, number, parent, kid))
    return numbers


def ref(number, key):
    return b"" if number is None else b"/%s %d 0 R " % (key, number)


def pages(doc, depth):
    # Each node holds the next; the last holds the page.
    def node(i, number, parent, kid):
        return (b"<< /Type /Pages /Parent %d 0 R /Kids [%d 0 R] /Count 1 >>"
                % (parent or 2, kid or 3))
    numbers = chain(doc, depth, node)
    doc.pages = b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % numbers[0]
    doc.page_parent = numbers[-1]


def fields(doc, depth, listed=True):
    # Each field the only kid of the one before, the last a text field's widget on the page.
    def field(i, number, parent, kid):
        if kid:
            return b"<< /T (f%d) " % i + ref(parent, b"Parent") + b"/Kids [%d 0 R] >>" % kid
        return (b"<< /T (f%d) /FT /Tx /V (x) " % i + ref(parent, b"Parent")
                + b"/Type /Annot /Subtype /Widget /Rect [10 10 90 30] /P 3 0 R >>")
    numbers = chain(doc, depth, field)
    doc.annots.append(numbers[-1])
    fields = b"%d 0 R" % numbers[0] if listed else b""
    doc.catalog += b"/AcroForm << /Fields [" + fields + b"] /DA (/Helv 0 Tf 0 g) >> "


def outline(doc, depth):
    root = doc.new()
    def item(i, number, parent, kid):
        return (b"<< /Title (b%d) /Parent %d 0 R " % (i, parent or root) + ref(kid, b"First")
                + ref(kid, b"Last") + (b"/Count 1 " if kid else b"") + b"/Dest [3 0 R /Fit] >>")
    numbers = chain(doc, depth, item)
    doc.set(root, b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count 1 >>" % (numbers[0], numbers[0]))
    doc.catalog += b"/Outlines %d 0 R " % root


def tree(doc, depth, limits, leaf):
    """A name or number tree nested `depth` deep, each node the only kid of the one before; the
    number of its root."""
    def node(i, number, parent, kid):
        bounds = limits if i else b""
        if kid:
            return b"<< " + bounds + b"/Kids [%d 0 R] >>" % kid
        return b"<< " + bounds + leaf + b" >>"
    return chain(doc, depth, node)[0]


def names(doc, depth):
    doc.catalog += b"/Names << /Dests %d 0 R >> " % tree(doc, depth, b"/Limits [(a) (a)] ",
                                                         b"/Names [(a) [3 0 R /Fit]]")


def numbers(doc, depth):
    doc.catalog += b"/PageLabels %d 0 R " % tree(doc, depth, b"/Limits [0 0] ",
                                                 b"/Nums [0 << /S /D /P (p) >>]")


def structure(doc, depth):
    root = doc.new()
    def element(i, number, parent, kid):
        kids = b"/K %d 0 R " % kid if kid else b"/K 0 /Pg 3 0 R "
        return b"<< /Type /StructElem /S /%s /P %d 0 R " % (b"Div" if kid else b"P", parent or root) + kids + b">>"
    numbers = chain(doc, depth, element)
    doc.set(root, b"<< /Type /StructTreeRoot /K %d 0 R >>" % numbers[0])
    doc.catalog += b"/StructTreeRoot %d 0 R /MarkInfo << /Marked true >> " % root
    doc.content = b"/P << /MCID 0 >> BDC " + doc.content + b" EMC"


KINDS = {
    "pages": pages,
    "fields": fields,
    "parents": lambda doc, depth: fields(doc, depth, listed=False),
    "outline": outline,
    "names": names,
    "numbers": numbers,
    "structure": structure,
}


def shared(path, levels):
    """A page tree in which every node names the next twice: a reader that walks each path meets
    the page 2^levels times."""
    doc = Doc()
    nodes = [doc.new() for _ in range(levels)]
    for i, number in enumerate(nodes):
        kid = nodes[i + 1] if i + 1 < levels else 3
        doc.set(number, b"<< /Type /Pages /Kids [%d 0 R %d 0 R] /Count %d >>"
                % (kid, kid, 2 ** (levels - i)))
    doc.pages = b"<< /Type /Pages /Kids [%d 0 R] /Count %d >>" % (nodes[0], 2 ** levels)
    doc.page_parent = nodes[-1]
    doc.write(path)


def main():
    folder = sys.argv[1]
    depth = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    shallow = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    os.makedirs(folder, exist_ok=True)
    for name, make in KINDS.items():
        doc = Doc()
        make(doc, depth)
        doc.write(os.path.join(folder, name + ".pdf"))
    doc = Doc()
    for name, make in KINDS.items():
        if name != "parents":
            make(doc, shallow)
    doc.write(os.path.join(folder, "shallow.pdf"))
    shared(os.path.join(folder, "shared.pdf"), 30)
    good = Doc()
    good.content = b"BT /F1 24 Tf 20 100 Td (Good) Tj ET"
    good.write(os.path.join(folder, "good.pdf"))


if __name__ == "__main__":
    main()
