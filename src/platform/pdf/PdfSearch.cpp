// Text search on pages through poppler-glib, which reports a match that wraps as one rectangle
// per line.
#include <glib.h>
#include <poppler-global.h>
#include <poppler.h>

#include <mutex>

#include "base/ToolError.hpp"
#include "platform/glib/GlibQuiet.hpp"
#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PdfHiddenText.hpp"
#include "platform/pdf/PopplerShared.hpp"

namespace quorvant {

// Owns one reference to the document. Because the destructor drops it, the throws in open() after
// loading don't leak it.
struct PdfTextSearch::Impl {
    PopplerDocument* doc = nullptr;
    ~Impl() {
        if (doc) g_object_unref(doc);
    }
};

PdfTextSearch::PdfTextSearch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PdfTextSearch::~PdfTextSearch() = default;
PdfTextSearch::PdfTextSearch(PdfTextSearch&&) noexcept = default;

PdfTextSearch PdfTextSearch::open(const Path& file, const std::string& password) {
    // One error callback serves both of poppler's interfaces.
    popplershared::start();
    glibquiet::silence();
    // Has to come before poppler loads the file below, as it refuses trees that would be too
    // costly to follow.
    popplershared::checkTrees(file, password);
    auto impl = std::make_unique<Impl>();
    GError* error = nullptr;
    // A URI can only be made from an absolute path. If that fails, uri stays null, loading is
    // skipped and the null document is reported below.
    gchar* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, &error);
    if (uri)
        impl->doc = poppler_document_new_from_file(
            uri, password.empty() ? nullptr : password.c_str(), &error);
    g_free(uri);
    // The error's text is dropped; the null document alone decides that opening failed.
    if (error) g_error_free(error);
    if (!impl->doc)
        throw ToolError::invalidInput("Can\u2019t open \u201c" + file.filename().string() +
                                      "\u201d as a PDF.");
    if (poppler_document_get_n_pages(impl->doc) <= 0) throw pdfNoPages(file);
    // The page count is only what the file claims, so the first page is really loaded once and
    // then released.
    PopplerPage* first = poppler_document_get_page(impl->doc, 0);
    if (!first) throw pdfPageUnopened(0);
    g_object_unref(first);
    return PdfTextSearch(std::move(impl));
}

int PdfTextSearch::pageCount() const {
    return poppler_document_get_n_pages(impl_->doc);
}

std::vector<PdfRect> PdfTextSearch::find(int index, const std::string& needle,
                                         bool matchCase) const {
    std::vector<PdfRect> boxes;
    // Validating with an explicit length also rejects a zero byte inside the needle, so c_str()
    // below passes the whole needle on.
    if (needle.empty() ||
        !g_utf8_validate(needle.data(), static_cast<gssize>(needle.size()), nullptr))
        return boxes;
    PopplerPage* page = poppler_document_get_page(impl_->doc, index);
    if (!page) return boxes;
    // Multiline lets a match run over a line end; it then adds one box per line to the result.
    const auto flags = static_cast<PopplerFindFlags>(
        POPPLER_FIND_MULTILINE | (matchCase ? POPPLER_FIND_CASE_SENSITIVE : POPPLER_FIND_DEFAULT));
    GList* found = poppler_page_find_text_with_options(page, needle.c_str(), flags);
    for (GList* l = found; l; l = l->next) {
        auto* r = static_cast<PopplerRectangle*>(l->data);
        // poppler's GLib search already measures from the bottom-left corner of the upright page.
        const double x1 = std::min(r->x1, r->x2), x2 = std::max(r->x1, r->x2);
        // The corners may come in either order, so they are sorted to keep sizes from going
        // negative: y1 700 and y2 688 give y 688 and height 12.
        const double y1 = std::min(r->y1, r->y2), y2 = std::max(r->y1, r->y2);
        boxes.push_back({x1, y1, x2 - x1, y2 - y1});
        // The list and its rectangles are both the caller's: each rectangle is freed here, the
        // list's links after the loop.
        poppler_rectangle_free(r);
    }
    g_list_free(found);
    g_object_unref(page);
    return boxes;
}

namespace {

// The text in one normal form, folded to no letter case unless `matchCase`; empty when it is not
// UTF-8.
std::string comparable(const std::string& text, bool matchCase) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
    // This form also replaces compatibility characters, so the single ligature "ﬁ" becomes "fi",
    // and a letter followed by a combining accent becomes one character where one exists.
    gchar* normal =
        g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_ALL_COMPOSE);
    if (!normal) return {};
    // Stays null when case matters; g_free accepts that null below.
    gchar* folded = matchCase ? nullptr : g_utf8_casefold(normal, -1);
    std::string out = folded ? folded : normal;
    g_free(folded);
    g_free(normal);
    return out;
}

}  // namespace

// Both strings go through the same normalising, so "É" is found in text holding "e" plus a
// combining accent unless matchCase is set. An empty or invalid needle gives false, as an empty
// string would otherwise be found everywhere.
bool pdfTextHolds(const std::string& text, const std::string& needle, bool matchCase) {
    const std::string wanted = comparable(needle, matchCase);
    return !wanted.empty() && comparable(text, matchCase).find(wanted) != std::string::npos;
}

}  // namespace quorvant
