#include <cairo-pdf.h>
#include <cairo.h>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/CairoPdf.hpp"
#include "base/ToolError.hpp"
#include "platform/pdf/PdfQpdf.hpp"

namespace quorvant {

namespace {

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The overlay of one page drawn by cairo into a one-page PDF of the page's size.
std::string overlayPage(const PdfOverlay& overlay, PdfSize size, int number, int count) {
    std::string bytes;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(appendTo, &bytes, size.width, size.height);
    cairo_t* cr = cairo_create(surface);
    // Overlays draw in page coordinates: origin at the bottom-left corner, y upward.
    cairo_translate(cr, 0, size.height);
    cairo_scale(cr, 1, -1);
    overlay(cr, size, number, count);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok ? cairopdf::withNamesOnce(std::move(bytes)) : std::string();
}

// Text and choice fields whose value has no appearance get one drawn from the value. qpdf draws
// them all when the form says NeedAppearances, and none otherwise: a form that does not say so,
// filled by a program that drew nothing, would lose its values when made page content. Fields
// that have an appearance keep their own.
void drawMissingAppearances(QPDF& in) {
    QPDFAcroFormDocumentHelper forms(in);
    if (!forms.hasAcroForm()) return;
    const bool drawnAll = forms.getNeedAppearances();
    forms.generateAppearancesIfNeeded();
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(in).getAllPages())
        for (QPDFAnnotationObjectHelper& widget : forms.getWidgetAnnotationsForPage(page)) {
            try {
                QPDFFormFieldObjectHelper field = forms.getFieldForAnnotation(widget);
                const std::string type = field.getFieldType();
                if (type != "/Tx" && type != "/Ch") continue;
                bool drawn = drawnAll;
                if (!widget.getAppearanceStream("/N").isStream()) {
                    field.generateAppearance(widget);
                    drawn = true;
                }
                // qpdf writes the value into the appearance only as the stream is read in this
                // document; a copy into another document takes the stream's stored bytes, so the
                // drawn bytes are stored.
                QPDFObjectHandle appearance = widget.getAppearanceStream("/N");
                if (!drawn || !appearance.isStream()) continue;
                std::shared_ptr<Buffer> data = appearance.getStreamData(qpdf_dl_generalized);
                appearance.replaceStreamData(
                    std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()),
                    QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                // A field qpdf cannot draw stays as it is.
            }
        }
}

}  // namespace

namespace pdfqpdf {

std::vector<QPDFPageObjectHelper> flattenedPages(QPDF& in) {
    try {
        drawMissingAppearances(in);
        QPDFPageDocumentHelper(in).flattenAnnotations();
        return QPDFPageDocumentHelper(in).getAllPages();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw ToolError::failed("Can\u2019t read pages.");
    }
}

}  // namespace pdfqpdf

namespace {

// Writes `doc` with a page of another document laid over each of its pages (over page
// `onlyPage`, from 1, alone when that is not 0): `overlayFor(n, visible size)` gives the page for
// page n, none to leave it as it is. The overlay is stretched from its own box over the page's
// visible area, upright, as page content over the page's own and under its annotations; the
// document's outline, destinations, labels, links, form fields and protection stay as they are.
void layOver(const PdfDocument& doc, const Path& to, const std::string& shownName, int onlyPage,
             const std::function<void()>& between,
             const std::function<std::optional<QPDFPageObjectHelper>(int, PdfSize)>& overlayFor) {
    QPDF& q = *doc.impl()->qpdf;
    // Resources and boxes a page inherits from the page tree become its own, so that what is
    // added to one page reaches no other.
    if (!doc.impl()->inheritedPushed) {
        q.pushInheritedAttributesToPage();
        doc.impl()->inheritedPushed = true;
    }
    std::string version = q.getPDFVersion();
    const int count = doc.pageCount();
    for (int n = 1; n <= count; ++n) {
        if (onlyPage > 0 && n != onlyPage) continue;
        if (between) between();
        try {
            QPDFPageObjectHelper page = doc.impl()->pages[n - 1];
            const PdfSize visible = pdfqpdf::visibleSize(page);
            std::optional<QPDFPageObjectHelper> over = overlayFor(n, visible);
            if (!over) continue;
            if (QPDF* from = over->getObjectHandle().getOwningQPDF())
                version = std::max(version, from->getPDFVersion());
            QPDFObjectHandle form = q.copyForeignObject(over->getFormXObjectForPage(false));
            // The overlay's own box, taken to the visible area.
            QPDFObjectHandle bbox = form.getDict().getKey("/BBox");
            std::string stretch;
            if (bbox.isRectangle()) {
                const auto r = bbox.getArrayAsRectangle();
                const double w = r.urx - r.llx, h = r.ury - r.lly;
                // Within a thousandth of a point (what a PDF writer rounds to) it fits already.
                const auto apart = [](double a, double b) { return std::fabs(a - b) > 1e-3; };
                if (w > 0 && h > 0 &&
                    (apart(r.llx, 0) || apart(r.lly, 0) || apart(w, visible.width) ||
                     apart(h, visible.height))) {
                    const double sx = visible.width / w, sy = visible.height / h;
                    stretch = QPDFMatrix(sx, 0, 0, sy, -r.llx * sx, -r.lly * sy).unparse() + " cm ";
                }
            }

            // The page gets resources of its own, pages that shared them keep theirs.
            QPDFObjectHandle object = page.getObjectHandle();
            QPDFObjectHandle resources = object.getKey("/Resources");
            resources = resources.isDictionary() ? resources.shallowCopy()
                                                 : QPDFObjectHandle::newDictionary();
            QPDFObjectHandle xobjects = resources.getKey("/XObject");
            xobjects = xobjects.isDictionary() ? xobjects.shallowCopy()
                                               : QPDFObjectHandle::newDictionary();
            resources.replaceKey("/XObject", xobjects);
            object.replaceKey("/Resources", resources);
            int suffix = 0;
            const std::string name = resources.getUniqueResourceName("/Mark", suffix);
            xobjects.replaceKey(name, form);

            // The page's own drawing is closed in a saved state, so whatever state it leaves
            // changes nothing of the overlay drawn over it.
            page.addPageContents(q.newStream("q\n"), true);
            page.addPageContents(q.newStream("\nQ\nq " + pdfqpdf::uprightToPage(page) + " cm " +
                                             stretch + name + " Do Q\n"),
                                 false);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const ToolError&) {
            throw;
        } catch (const std::exception&) {
            throw ToolError::failed("Can\u2019t read pages.");
        }
    }
    pdfqpdf::write(q, to, shownName, version, &q);
}

}  // namespace

void pdfMarkPages(const PdfDocument& doc, const Path& to, const std::string& shownName,
                  const PdfOverlay& overlay, int onlyPage, const std::function<void()>& between) {
    // Overlay documents stay open until the output is written: qpdf copies their streams then.
    std::vector<std::shared_ptr<PdfDocument::Impl>> overlays;
    const int count = doc.pageCount();
    layOver(doc, to, shownName, onlyPage, between,
            [&](int n, PdfSize size) -> std::optional<QPDFPageObjectHelper> {
                auto drawn = std::make_shared<PdfDocument::Impl>();
                drawn->data = overlayPage(overlay, size, n, count);
                drawn->qpdf = pdfqpdf::newQpdf();
                drawn->qpdf->processMemoryFile("overlay", drawn->data.data(), drawn->data.size());
                auto drawnPages = QPDFPageDocumentHelper(*drawn->qpdf).getAllPages();
                overlays.push_back(std::move(drawn));
                if (drawnPages.empty()) return std::nullopt;
                return drawnPages.front();
            });
}

void pdfLayPages(const PdfDocument& doc, const Path& layers, const Path& to,
                 const std::string& shownName, const std::function<void()>& between) {
    const PdfDocument over = PdfDocument::open(layers, "");
    if (over.pageCount() != doc.pageCount()) throw ToolError::failed("Can\u2019t read pages.");
    layOver(doc, to, shownName, 0, between,
            [&](int n, PdfSize) -> std::optional<QPDFPageObjectHelper> {
                return over.impl()->pages[n - 1];
            });
}

}  // namespace quorvant
