// A PDF file written by hand for the PDF editor's tests and its find benchmark.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <vector>

namespace quorvant::testing {

// A PDF file of `objects`, numbered from 1 (the first is the catalogue), with its cross-reference
// table.
inline QByteArray pdfOf(const std::vector<QByteArray>& objects) {
    QByteArray pdf = "%PDF-1.7\n";
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf +=
        "xref\n0 " + QByteArray::number(qulonglong(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(qulonglong(objects.size() + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace quorvant::testing
