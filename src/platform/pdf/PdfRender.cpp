/*
 * Opens a PDF through poppler's C++ interface and reads it page by page, as RGBA pixels, plain
 * text, word boxes or search matches. The document is opened once and shared by the const methods,
 * while the page objects they create live only for the call. A page that poppler doesn't create
 * gives an empty result instead of an exception. Boxes are turned from poppler's top-left origin
 * to a bottom-left one, which is why the box methods need the page size first.
 */
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "base/ToolError.hpp"
#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PopplerShared.hpp"

namespace quorvant {

struct PdfRenderer::Impl {
    std::unique_ptr<poppler::document> doc;
};

PdfRenderer::PdfRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, not in the header, because destroying the unique_ptr needs the complete Impl. A
// moved-from renderer holds no document, so its page methods must not be called.
PdfRenderer::~PdfRenderer() = default;
PdfRenderer::PdfRenderer(PdfRenderer&&) noexcept = default;

PdfRenderer PdfRenderer::open(const Path& file, const std::string& password) {
    auto impl = std::make_unique<Impl>();
    // Throws when the file can't be read or unlocked, so a renderer that exists has a document.
    impl->doc = popplershared::open(file, password);
    return PdfRenderer(std::move(impl));
}

int PdfRenderer::pageCount() const {
    return impl_->doc->pages();
}

std::optional<PdfSize> PdfRenderer::pageSize(int index) const {
    return popplershared::pageSize(*impl_->doc, index);
}

// The pixel size is settled before poppler draws, and the picture keeps that size whatever poppler
// returns.
std::optional<PdfPicture> PdfRenderer::render(int index, double dpi) const {
    std::optional<PdfSize> size = pageSize(index);
    if (!size) return std::nullopt;
    std::optional<PdfPixelSize> pixels = pdfPixelSize(*size, dpi);
    if (!pixels) return std::nullopt;
    const int w = static_cast<int>(pixels->width);
    const int h = static_cast<int>(pixels->height);
    PdfPicture picture;
    picture.width = w;
    // Written as a negation so that NaN would count as no resolution too.
    picture.height = h;
    // At no resolution at all the page draws nothing: what is left is the white paper.
    if (!(dpi > 0)) {
        // Widened to size_t before multiplying, so a large page doesn't overflow int. A 2 by 3
        // picture takes 2 * 3 * 4 = 24 bytes.
        picture.rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
        return picture;
    }
    std::unique_ptr<poppler::page> page(impl_->doc->create_page(index));
    if (!page) return std::nullopt;
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_paper_color(0xffffffff);
    renderer.set_image_format(poppler::image::format_argb32);
    poppler::image image = renderer.render_page(page.get(), dpi, dpi, 0, 0, w, h);
    if (!image.is_valid() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    // poppler may make the slice smaller at the edge; the paper fills the rest.
    picture.rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
    // Copying stops at the smaller of the two sizes, which keeps reads inside poppler's image and
    // writes inside the picture.
    const int rows = std::min(h, image.height());
    const int cols = std::min(w, image.width());
    const char* data = image.const_data();
    for (int y = 0; y < rows; ++y) {
        // Source rows are stepped by poppler's own row length, which may include padding, while
        // the destination rows are packed at w * 4 bytes.
        const auto* src = reinterpret_cast<const std::uint32_t*>(
            data + static_cast<std::size_t>(y) * image.bytes_per_row());
        std::uint8_t* dst = picture.rgba.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < cols; ++x) {
            const std::uint32_t px = src[x];
            // An argb32 pixel is one 32-bit number with alpha on top, so shifting works in either
            // byte order: 0xff112233 becomes 0x11, 0x22, 0x33, 255.
            dst[x * 4 + 0] = static_cast<std::uint8_t>(px >> 16);
            dst[x * 4 + 1] = static_cast<std::uint8_t>(px >> 8);
            dst[x * 4 + 2] = static_cast<std::uint8_t>(px);
            dst[x * 4 + 3] = 255;
        }
    }
    return picture;
}

std::string PdfRenderer::text(int index) const {
    // The index is checked against the page count here because this method doesn't ask for the
    // page size.
    if (index < 0 || index >= pageCount()) return {};
    std::unique_ptr<poppler::page> page(impl_->doc->create_page(index));
    if (!page) return {};
    poppler::byte_array utf8 = page->text().to_utf8();
    // Built from the iterator range, since a byte_array isn't promised to end in a zero byte.
    return std::string(utf8.begin(), utf8.end());
}

std::vector<PdfRect> PdfRenderer::textBoxes(int index) const {
    std::vector<PdfRect> boxes;
    std::optional<PdfSize> size = pageSize(index);
    if (!size) return boxes;
    std::unique_ptr<poppler::page> page(impl_->doc->create_page(index));
    if (!page) return boxes;
    for (const poppler::text_box& word : page->text_list()) {
        // poppler measures from the upright page's top-left corner.
        const poppler::rectf r = word.bbox();
        // The box's lower edge becomes its y. On a page 800 high, a word at y 100 and 20 high gets
        // 800 - (100 + 20) = 680.
        boxes.push_back({r.x(), size->height - (r.y() + r.height()), r.width(), r.height()});
    }
    return boxes;
}

std::vector<PdfRect> PdfRenderer::find(int index, const std::string& needle, bool matchCase) const {
    std::vector<PdfRect> boxes;
    std::optional<PdfSize> size = pageSize(index);
    if (needle.empty() || !size) return boxes;
    std::unique_ptr<poppler::page> page(impl_->doc->create_page(index));
    if (!page) return boxes;
    const poppler::ustring wanted =
        poppler::ustring::from_utf8(needle.data(), static_cast<int>(needle.size()));
    poppler::rectf r;
    // Each search goes on after the previous match; a page holds far fewer matches than this.
    for (int n = 0; n < 100000; ++n) {
        if (!page->search(wanted, r, poppler::page::search_next_result,
                          matchCase ? poppler::case_sensitive : poppler::case_insensitive))
            break;
        // poppler measures from the upright page's top-left corner.
        const PdfRect box{r.x(), size->height - (r.y() + r.height()), r.width(), r.height()};
        // A match at the same place as the last one means the search has stopped advancing, so it
        // ends without storing the box twice.
        if (!boxes.empty() && boxes.back().x == box.x && boxes.back().y == box.y) break;
        boxes.push_back(box);
    }
    return boxes;
}

}  // namespace quorvant
