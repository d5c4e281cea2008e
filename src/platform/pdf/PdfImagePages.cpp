/*
 * Turns pictures into PDF pages through cairo, either page after page into a file or as a single
 * page returned as bytes. Each way ends in drawPicture, which shrinks a picture too large for
 * cairo, wraps it in an image surface and paints it scaled into its rectangle. For a file the
 * order is create, addPage for each page, then finish, all on the one surface and context held in
 * Impl. Cairo objects keep their first error and ignore later calls, so drawing goes unchecked and
 * the status is asked at the end.
 */
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/CairoPdf.hpp"
#include "platform/pdf/Pdf.hpp"

namespace quorvant {

namespace {

// Cairo calls this with each piece of output; `closure` is the std::string that collects it, which
// has to live until the surface is finished.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The picture as a cairo image surface; its JPEG bytes, when it has them, ride along as MIME
// data, which cairo's PDF output embeds as they are instead of the pixels.
cairo_surface_t* surfaceOf(const PdfPicture& picture) {
    // Looks at each fourth byte, the alpha, and stops at the first that is not 255. A picture
    // without pixels counts as opaque.
    bool opaque = true;
    for (std::size_t i = 3; i < picture.rgba.size() && opaque; i += 4)
        opaque = picture.rgba[i] == 255;
    cairo_surface_t* s = cairo_image_surface_create(
        opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    // Cairo returns an error surface here, not null, so the caller checks the status and destroys
    // it like any other.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
    // Cairo requires a flush before its pixels are touched directly and cairo_surface_mark_dirty
    // afterwards.
    cairo_surface_flush(s);
    unsigned char* base = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const std::size_t expected = static_cast<std::size_t>(picture.width) * picture.height * 4;
    // With another number of bytes the copy would read out of bounds, so the surface keeps the
    // zeros cairo fills it with. Rows are found by stride on cairo's side, which may pad them, and
    // by width * 4 in the packed source.
    if (picture.rgba.size() == expected) {
        for (int y = 0; y < picture.height; ++y) {
            auto* row =
                reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y) * stride);
            const std::uint8_t* src =
                picture.rgba.data() + static_cast<std::size_t>(y) * picture.width * 4;
            for (int x = 0; x < picture.width; ++x) {
                // Cairo wants one native 32-bit value with alpha on top, then red, green and blue:
                // 255, 128, 0, 255 becomes 0xFFFF8000.
                row[x] = std::uint32_t(src[x * 4 + 3]) << 24 | std::uint32_t(src[x * 4]) << 16 |
                         std::uint32_t(src[x * 4 + 1]) << 8 | src[x * 4 + 2];
            }
        }
    }
    cairo_surface_mark_dirty(s);
    if (!picture.jpeg.empty()) {
        auto* copy = static_cast<unsigned char*>(std::malloc(picture.jpeg.size()));
        if (copy) {
            std::memcpy(copy, picture.jpeg.data(), picture.jpeg.size());
            // On success the surface owns the copy and releases it with std::free, so it does not
            // depend on how long `picture` lives. On failure cairo has not taken it, and it is
            // freed here.
            if (cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_JPEG, copy, picture.jpeg.size(),
                                            std::free, copy) != CAIRO_STATUS_SUCCESS)
                std::free(copy);
        }
    }
    return s;
}

// The picture scaled down, by the average of each target pixel's block, until both sides fit a
// cairo image surface; its JPEG bytes no longer match, so only pixels are kept.
PdfPicture shrunk(const PdfPicture& picture) {
    // Called only when a side is over the limit, so `longest` is positive. If the limit were 100,
    // 400 × 1 would become 100 × 1: the short side rounds to 0 and the clamp lifts it to 1. The
    // 64-bit types keep the products from overflowing int.
    constexpr std::int64_t kSide = PdfImagePages::kLargestSide;
    const std::int64_t W = picture.width, H = picture.height;
    const std::int64_t longest = std::max(W, H);
    PdfPicture out;
    out.width =
        static_cast<int>(std::clamp<std::int64_t>((W * kSide + longest / 2) / longest, 1, kSide));
    out.height =
        static_cast<int>(std::clamp<std::int64_t>((H * kSide + longest / 2) / longest, 1, kSide));
    const std::int64_t w = out.width, h = out.height;
    out.rgba.assign(static_cast<std::size_t>(w * h * 4), 0);
    // Pixels that do not match the size cannot be averaged; the copy then stays fully transparent.
    if (picture.rgba.size() != static_cast<std::size_t>(W * H * 4)) return out;
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(w * 4));
    for (std::int64_t ty = 0; ty < h; ++ty) {
        // Neighbouring blocks share their bounds, so no source row is missed or counted twice: 10
        // rows into 4 give 0–2, 2–5, 5–7 and 7–10, each end exclusive. The max keeps a block from
        // being empty, which would make n zero.
        const std::int64_t y0 = ty * H / h, y1 = std::max(y0 + 1, (ty + 1) * H / h);
        std::fill(sums.begin(), sums.end(), 0);
        for (std::int64_t tx = 0; tx < w; ++tx) {
            const std::int64_t x0 = tx * W / w, x1 = std::max(x0 + 1, (tx + 1) * W / w);
            for (std::int64_t y = y0; y < y1; ++y) {
                const std::uint8_t* src = picture.rgba.data() + (y * W + x0) * 4;
                for (std::int64_t x = x0; x < x1; ++x, src += 4)
                    for (int c = 0; c < 4; ++c)
                        sums[static_cast<std::size_t>(tx * 4 + c)] += src[c];
            }
            const std::uint64_t n = static_cast<std::uint64_t>((x1 - x0) * (y1 - y0));
            std::uint8_t* dst = out.rgba.data() + (ty * w + tx) * 4;
            // Adding n / 2 rounds to the nearest value: a sum of 10 over 4 pixels gives 3.
            for (int c = 0; c < 4; ++c)
                dst[c] = static_cast<std::uint8_t>(
                    (sums[static_cast<std::size_t>(tx * 4 + c)] + n / 2) / n);
        }
    }
    return out;
}

// Draws the picture into `place` (bottom-left origin) on a page `pageHeight` points high.
void drawPicture(cairo_t* cr, double pageHeight, PdfRect place, const PdfPicture& given) {
    // Written as !(x > 0) so that NaN is turned away too. The caller still emits its page, which
    // stays blank.
    if (given.width <= 0 || given.height <= 0 || !(place.width > 0) || !(place.height > 0)) return;
    // Past cairo's largest image the page would stay blank: a smaller copy fills the same place.
    std::optional<PdfPicture> smaller;
    if (given.width > PdfImagePages::kLargestSide || given.height > PdfImagePages::kLargestSide)
        smaller = shrunk(given);
    const PdfPicture& picture = smaller ? *smaller : given;
    cairo_surface_t* s = surfaceOf(picture);
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_save(cr);
        // Cairo counts y downward from the top, so a place at y 100 and 200 high on an 800 point
        // page starts at 500. The move comes before the scaling, which would otherwise stretch the
        // offset as well.
        cairo_translate(cr, place.x, pageHeight - place.y - place.height);
        cairo_scale(cr, place.width / picture.width, place.height / picture.height);
        cairo_set_source_surface(cr, s, 0, 0);
        // Not tiled: nothing of the picture repeats at its edges.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
        cairo_rectangle(cr, 0, 0, picture.width, picture.height);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(s);
}

}  // namespace

struct PdfImagePages::Impl {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // create may give up before `cr` is made, hence the null checks.
    ~Impl() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
};

PdfImagePages::PdfImagePages(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PdfImagePages::~PdfImagePages() = default;

std::unique_ptr<PdfImagePages> PdfImagePages::create(const Path& file) {
    auto impl = std::make_unique<Impl>();
    // The size is set per page; this one is only the starting value.
    impl->surface = cairo_pdf_surface_create(file.c_str(), 1, 1);
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    impl->cr = cairo_create(impl->surface);
    if (cairo_status(impl->cr) != CAIRO_STATUS_SUCCESS) return nullptr;
    return std::unique_ptr<PdfImagePages>(new PdfImagePages(std::move(impl)));
}

// Cairo takes a new size only before anything is drawn on the current page, so it is set first.
// The page is emitted even when the picture could not be drawn, which keeps page numbers in step
// with the calls.
void PdfImagePages::addPage(PdfSize page, PdfRect place, const PdfPicture& picture) {
    cairo_pdf_surface_set_size(impl_->surface, page.width, page.height);
    drawPicture(impl_->cr, page.height, place, picture);
    cairo_show_page(impl_->cr);
}

// Finishing writes out the rest of the file, so only the status read afterwards shows a failed
// write. No page can be added after this.
bool PdfImagePages::finish() {
    cairo_surface_finish(impl_->surface);
    return cairo_surface_status(impl_->surface) == CAIRO_STATUS_SUCCESS &&
           cairo_status(impl_->cr) == CAIRO_STATUS_SUCCESS;
}

// One pixel becomes one point, and a picture that had to be shrunk still fills a page of its full
// size. An empty string means failure.
std::string PdfImagePages::onePage(const PdfPicture& picture) {
    std::string bytes;
    const double w = picture.width, h = picture.height;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendTo, &bytes, w, h);
    cairo_t* cr = cairo_create(surface);
    drawPicture(cr, h, {0, 0, w, h}, picture);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // The end of the PDF reaches `bytes` only here, so this has to come before the status check
    // and the move.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok ? cairopdf::withNamesOnce(std::move(bytes)) : std::string();
}

// Width and height are scaled separately to fill the page: a 200 × 100 picture on a 300 × 300 page
// is stretched 1.5 times across and 3 times down. A page size that is not positive gives an empty
// string, as a cairo failure does.
std::string pdfPicturePage(const PdfPicture& picture, PdfSize page) {
    if (!(page.width > 0) || !(page.height > 0)) return {};
    std::string bytes;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(appendTo, &bytes, page.width, page.height);
    cairo_t* cr = cairo_create(surface);
    drawPicture(cr, page.height, {0, 0, page.width, page.height}, picture);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok ? cairopdf::withNamesOnce(std::move(bytes)) : std::string();
}

}  // namespace quorvant
