#include <cairo-pdf.h>
#include <cairo.h>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>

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
    return ok ? bytes : std::string();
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

void pdfMarkPages(const PdfDocument& doc, const Path& to, const std::string& shownName,
                  const PdfOverlay& overlay, int onlyPage, const std::function<void()>& between) {
    QPDF& q = *doc.impl()->qpdf;
    // Resources and boxes a page inherits from the page tree become its own, so that what is
    // added to one page reaches no other.
    if (!doc.impl()->inheritedPushed) {
        q.pushInheritedAttributesToPage();
        doc.impl()->inheritedPushed = true;
    }
    // Overlay documents stay open until the output is written: qpdf copies their streams then.
    std::vector<std::shared_ptr<PdfDocument::Impl>> overlays;
    std::string version = q.getPDFVersion();
    const int count = doc.pageCount();
    for (int n = 1; n <= count; ++n) {
        if (onlyPage > 0 && n != onlyPage) continue;
        if (between) between();
        try {
            QPDFPageObjectHelper page = doc.impl()->pages[n - 1];
            auto drawn = std::make_shared<PdfDocument::Impl>();
            drawn->data = overlayPage(overlay, pdfqpdf::visibleSize(page), n, count);
            drawn->qpdf = pdfqpdf::newQpdf();
            drawn->qpdf->processMemoryFile("overlay", drawn->data.data(), drawn->data.size());
            auto drawnPages = QPDFPageDocumentHelper(*drawn->qpdf).getAllPages();
            if (drawnPages.empty()) continue;
            version = std::max(version, drawn->qpdf->getPDFVersion());
            QPDFObjectHandle form =
                q.copyForeignObject(drawnPages.front().getFormXObjectForPage(false));
            overlays.push_back(std::move(drawn));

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
            // changes nothing of the mark drawn over it.
            page.addPageContents(q.newStream("q\n"), true);
            page.addPageContents(
                q.newStream("\nQ\nq " + pdfqpdf::uprightToPage(page) + " cm " + name + " Do Q\n"),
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

}  // namespace quorvant
