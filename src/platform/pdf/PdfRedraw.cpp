#include <cairo-pdf.h>
#include <cairo.h>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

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

void pdfRedraw(const PdfDocument& source, const Path& to, const std::string& shownName,
               const PdfOverlay& overlay, const std::function<void()>& between) {
    QPDF& in = *source.impl()->qpdf;
    pdfqpdf::checkContentSize(in);
    std::vector<QPDFPageObjectHelper> pages = pdfqpdf::flattenedPages(in);
    std::shared_ptr<QPDF> out = pdfqpdf::newQpdf();
    out->emptyPDF();
    // Overlay documents stay open until the output is written: qpdf copies their streams then.
    std::vector<std::shared_ptr<PdfDocument::Impl>> overlays;
    const int count = static_cast<int>(pages.size());
    for (int n = 1; n <= count; ++n) {
        if (between) between();
        try {
            QPDFPageObjectHelper page = pages[n - 1];
            const PdfSize size = pdfqpdf::visibleSize(page);
            const QPDFObjectHandle::Rectangle rect(0, 0, size.width, size.height);
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            QPDFObjectHandle target = out->makeIndirectObject(QPDFObjectHandle::newDictionary());
            target.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            target.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(rect));
            target.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
            target.getKey("/Resources").replaceKey("/XObject", xobjects);
            QPDFPageObjectHelper placed(target);

            QPDFObjectHandle form = out->copyForeignObject(page.getFormXObjectForPage(true));
            xobjects.replaceKey("/Fx0", form);
            std::string content = placed.placeFormXObject(form, "/Fx0", rect, false, true, true);

            if (overlay) {
                auto drawn = std::make_shared<PdfDocument::Impl>();
                drawn->data = overlayPage(overlay, size, n, count);
                drawn->qpdf = pdfqpdf::newQpdf();
                drawn->qpdf->processMemoryFile("overlay", drawn->data.data(), drawn->data.size());
                auto overlayPages = QPDFPageDocumentHelper(*drawn->qpdf).getAllPages();
                if (!overlayPages.empty()) {
                    QPDFObjectHandle top =
                        out->copyForeignObject(overlayPages.front().getFormXObjectForPage(true));
                    xobjects.replaceKey("/Fx1", top);
                    content.push_back('\n');
                    content.append(placed.placeFormXObject(top, "/Fx1", rect, false, true, true));
                }
                overlays.push_back(std::move(drawn));
            }
            target.replaceKey("/Contents", out->newStream(content));
            QPDFPageDocumentHelper(*out).addPage(placed, false);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // A page that cannot be drawn is left out, as drawing would leave it blank.
        }
    }
    pdfqpdf::write(*out, to, shownName, in.getPDFVersion());
}

}  // namespace quorvant
