// What the layer's own sources share about qpdf: the document behind a PdfDocument, page sizes
// and writing. Included only inside this layer.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <string>
#include <vector>

#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PdfTrees.hpp"

namespace quorvant {

struct PdfDocument::Impl {
    std::shared_ptr<QPDF> qpdf;
    std::vector<QPDFPageObjectHelper> pages;
    // The file's bytes when it was opened from memory: qpdf reads them until it is gone.
    std::string data;
    bool inheritedPushed = false;
    // The form's fields, read once when pages of a document with a form are copied.
    std::unique_ptr<QPDFAcroFormDocumentHelper> forms;
};

namespace pdfqpdf {

std::shared_ptr<QPDF> newQpdf();
// The first tree of the document too deep or too large to follow (PdfTrees.hpp), looked at before
// anything walks its pages or its form: every document from outside goes through it once opened.
std::optional<pdftrees::Fault> treeFault(QPDF& q);
// The document's pages with filled form fields and comments made page content first (their
// appearances made where missing): they live in annotations, which a page drawn or placed
// elsewhere would leave behind. Throws ToolError.failed "Can’t read pages.".
std::vector<QPDFPageObjectHelper> flattenedPages(QPDF& in);
// The area a viewer shows of the page, in the page's own space: its crop box (the media box when
// it has none) where it lies on the media box, corners ordered, as poppler takes it.
QPDFObjectHandle::Rectangle visibleBox(QPDFPageObjectHelper page);
// The visible box's size, its sides swapped for a page turned by 90 or 270.
PdfSize visibleSize(QPDFPageObjectHelper page);
// The matrix that takes the upright page a viewer shows (origin at the bottom-left corner of the
// visible area, y upward) to the page's own space: the visible box's corner, and the turn /Rotate
// asks for undone. What is drawn for the page as shown goes in through it.
std::string uprightToPage(QPDFPageObjectHelper page);
// Runs `w` into the file `to` with every write, the flush, fsync and the close checked: a full
// disk or a failing device throws std::system_error instead of leaving a cut file behind, which
// qpdf's own file output would not report.
void writeChecked(QPDFWriter& w, const Path& to);
// Refuses (ToolError.invalidInput) a document with a page whose drawing instructions unpack to
// far more than the file could hold: more than 32 times its size, and at least 64 MB. Copying a
// page onto another unpacks them whole, and a small file can inflate to gigabytes. Looked at
// without keeping what is unpacked.
void checkContentSize(QPDF& q);
// Protects what `w` writes as `source` is protected: the same encryption, passwords and
// permissions, with the key the password unlocked; an open source gives an open copy.
void keepProtection(QPDFWriter& w, QPDF& source);
// PdfDocument::arrangePages on a document qpdf has open: `pages` are its pages, and become them in
// the new order; `inheritedPushed` says whether the attributes a page inherits were made its own.
bool arrangePages(QPDF& q, std::vector<QPDFPageObjectHelper>& pages, bool& inheritedPushed,
                  const std::vector<int>& order);
// Called while handling what a write into `to` threw: "Couldn’t write <shownName>." as
// ToolError.failed, with the system's reason when there is one.
ToolError writeFailed(const std::string& shownName, const Path& to);
// Writes at least at `minimumVersion` when given: protected like `protectedLike` when given,
// else unencrypted. Throws ToolError.failed.
void write(QPDF& q, const Path& to, const std::string& shownName, const std::string& minimumVersion,
           QPDF* protectedLike = nullptr);

}  // namespace pdfqpdf
}  // namespace quorvant
