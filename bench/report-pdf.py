#!/usr/bin/env python3
# A report-like PDF for the benchmarks: pages of text and line art, written without a
# cross-reference table (qpdf adds one). Usage: report-pdf.py OUT PAGES
import sys
pages = int(sys.argv[2])
objs = ["<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (4 + 2 * i) for i in range(pages)), pages),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split()
for p in range(pages):
    lines = ["BT /F1 10 Tf 12 TL 56 760 Td"]
    for l in range(55):
        text = " ".join(words[(p + l + k) % len(words)] for k in range(14))
        lines.append("(%d.%d %s) '" % (p + 1, l + 1, text))
    lines.append("ET")
    for k in range(40):
        lines.append("%d %d m %d %d l S" % (56 + k * 12, 60, 300 + k * 6, 120 + k * 3))
    content = "\n".join(lines)
    objs.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (5 + 2 * p))
    objs.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
out = ["%PDF-1.4"]
for i, o in enumerate(objs):
    out.append("%d 0 obj\n%s\nendobj" % (i + 1, o))
out.append("trailer\n<< /Root 1 0 R /Size %d >>\n%%%%EOF" % (len(objs) + 1))
open(sys.argv[1], "w").write("\n".join(out))
