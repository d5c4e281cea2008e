/*
 * Redraws a PDF held in memory into a new PDF, page by page, by having poppler print each page
 * onto a cairo PDF surface that streams into a string. The result is returned only if the document
 * opens, has pages and cairo reports no error up to the end of the stream.
 */
#include "platform/pdf/PdfFlatten.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <glib.h>
#include <poppler.h>

#include "base/CairoPdf.hpp"
#include "platform/glib/GlibQuiet.hpp"

namespace quorvant::pdf {

namespace {

// Cairo hands over the output in pieces; closure is the string that collects them, so it must
// outlive the surface.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::optional<std::string> flattenPdf(const std::string& bytes, const std::string& password) {
    glibquiet::silence();
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* error = nullptr;
    PopplerDocument* doc = poppler_document_new_from_bytes(
        data, password.empty() ? nullptr : password.c_str(), &error);
    g_bytes_unref(data);
    if (!doc) {
        if (error) g_error_free(error);
        return std::nullopt;
    }
    std::string out;
    // The 1 by 1 size is a placeholder, replaced before a page is drawn.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendTo, &out, 1, 1);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    const int pages = poppler_document_get_n_pages(doc);
    for (int i = 0; ok && i < pages; ++i) {
        PopplerPage* page = poppler_document_get_page(doc, i);
        if (!page) continue;
        // The size as displayed: width and height swap on a page turned by 90 or 270 degrees,
        // and the page draws itself turned.
        double width = 0, height = 0;
        poppler_page_get_size(page, &width, &height);
        cairo_pdf_surface_set_size(surface, width, height);
        cairo_t* cr = cairo_create(surface);
        poppler_page_render_for_printing(page, cr);
        cairo_show_page(cr);
        ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        g_object_unref(page);
    }
    // Finishing writes the rest of the file into out, so the status is checked after it and out is
    // moved only later.
    cairo_surface_finish(surface);
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && pages > 0;
    cairo_surface_destroy(surface);
    g_object_unref(doc);
    if (!ok) return std::nullopt;
    return cairopdf::withNamesOnce(std::move(out));
}

}  // namespace quorvant::pdf
