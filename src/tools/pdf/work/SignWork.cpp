// Sign PDF: the document kept as it is, and on the chosen page a signature block at the bottom:
// the typed name in a handwriting font, or a signature picture, above a thin line, with the date.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/Strings.hpp"
#include "base/Utf8.hpp"
#include "core/module/ModuleWork.hpp"
#include "platform/draw/Draw.hpp"
#include "platform/filetypes/FileType.hpp"
#include "platform/img/Img.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/pdf/Pdf.hpp"
#include "tools/pdf/PdfWork.hpp"

namespace quorvant {

namespace {

constexpr double kSideMargin = 48;
constexpr double kNameBaseline = 72;
constexpr double kPictureBottom = 66;
constexpr double kLineY = 62;
constexpr double kDateBottom = 48;
constexpr double kNameSize = 28;

constexpr DrawColor kNameInk{0.05, 0.10, 0.35, 1.0};

// The first handwriting font installed; an oblique sans when there is none. Letters it lacks
// (another script's, say) come from an installed font that has them.
DrawFace handwriting() {
    for (const char* family :
         {"SnellRoundhand", "Zapfino", "Bradley Hand", "Noteworthy", "Dancing Script"})
        if (pdfFontInstalled(family)) return {family};
    return {"Helvetica", 0, true};
}

// A picture as a cairo surface (premultiplied, native byte order).
cairo_surface_t* surfaceOf(int width, int height, const std::vector<std::uint8_t>& rgba) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_flush(s);
    unsigned char* base = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y) * stride);
        const std::uint8_t* src = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x)
            row[x] = std::uint32_t(src[x * 4 + 3]) << 24 | std::uint32_t(src[x * 4]) << 16 |
                     std::uint32_t(src[x * 4 + 1]) << 8 | src[x * 4 + 2];
    }
    cairo_surface_mark_dirty(s);
    return s;
}

struct Signature {
    bool image = false;
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::vector<std::uint8_t> rgba;
    std::string name;
    DrawFace face;
    std::string position;
    double width = 0;
    std::optional<std::string> date;
};

void drawSignature(cairo_t* cr, PdfSize page, const Signature& s) {
    const double w = s.width;
    const double x = s.position == "bl"   ? kSideMargin
                     : s.position == "bc" ? (page.width - w) * 0.5
                                          : page.width - w - kSideMargin;
    if (s.image) {
        const double h = w * s.pictureHeight / s.pictureWidth;
        cairo_surface_t* surface = surfaceOf(s.pictureWidth, s.pictureHeight, s.rgba);
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && w > 0 && h > 0) {
            cairo_save(cr);
            // The picture's top row at the top of its rectangle.
            cairo_translate(cr, x, kPictureBottom + h);
            cairo_scale(cr, w / s.pictureWidth, -h / s.pictureHeight);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
            cairo_rectangle(cr, 0, 0, s.pictureWidth, s.pictureHeight);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        cairo_surface_destroy(surface);
    } else if (!s.name.empty()) {
        // A name wider than the block is set smaller, so it spans at most the block.
        const double size = Draw::fittingSize(
            [&](double at) { return Draw::measureOn(cr, s.name, at, s.face).width; }, kNameSize, w);
        if (size > 0 && std::isfinite(size)) {
            const TextSize fitted = Draw::measureOn(cr, s.name, size, s.face);
            Draw::textOn(cr, s.name, x, kNameBaseline - fitted.descent, size, kNameInk, s.face);
        }
    }
    cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 1.0);
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, x, kLineY);
    cairo_line_to(cr, x + w, kLineY);
    cairo_stroke(cr);
    // The date's box starts at its descent: its baseline stands a descent above the bottom.
    if (s.date)
        Draw::textOn(cr, *s.date, x, kDateBottom, 8, DrawColor{0.35, 0.35, 0.35, 1.0}, DrawFace{});
}

// The target page, from 1: "last" in any letter case, else the nearest whole number within the
// document's pages.
int targetPage(const Params& params, int count) {
    if (asciiLower(params["page"]) == "last") return count;
    const std::int64_t n = params.integer("page");
    return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(n, 1), count));
}

ToolResult sign(const ToolInput& input, const std::string& mode, const Params& params,
                const ToolContext& context) {
    const std::vector<Path> files =
        input.kind() == ToolInput::Kind::files ? input.files() : std::vector<Path>{};
    const auto pdf = std::find_if(files.begin(), files.end(), [](const Path& f) {
        return FileType::forPath(f).conformsTo(FileType::pdf());
    });
    if (pdf == files.end()) throw ToolError::invalidInput("Add a PDF.");
    const auto picture = std::find_if(files.begin(), files.end(), [](const Path& f) {
        return FileType::forPath(f).conformsTo(FileType::image());
    });

    Signature signature;
    if (picture != files.end()) {
        Image image = Img::load(*picture);
        std::optional<std::vector<std::uint8_t>> rgba = Img::premultipliedRgba(image);
        if (!rgba || image.width() <= 0 || image.height() <= 0)
            throw ToolError::invalidInput("Can\u2019t decode \u201c" +
                                          picture->filename().string() + "\u201d.");
        signature.pictureWidth = image.width();
        signature.pictureHeight = image.height();
        signature.rgba = std::move(*rgba);
    }
    if (mode == "image") {
        if (picture == files.end())
            throw ToolError::invalidInput(
                "Add a signature image (PNG with transparency works best) next to the PDF.");
        signature.image = true;
    }
    PdfDocument doc = PdfDocument::open(*pdf, "");
    const int target = targetPage(params, doc.pageCount());
    // Text that is not UTF-8 would stop cairo drawing the page at all.
    // Only a typed signature has a name.
    if (!signature.image) signature.name = utf8::repair(params["name"]);
    signature.face = handwriting();
    // A letter no font has would be drawn as an empty box, or not at all: a signature that
    // isn't the name.
    if (!signature.image) {
        const std::string missing = Draw::undrawable(signature.name, signature.face);
        if (!missing.empty())
            throw ToolError::invalidInput("No installed font can draw \u201c" + missing +
                                          "\u201d in the name.");
    }
    signature.position = params["pos"];
    signature.width = pdfwork::number(params, "width");
    if (params.flag("date")) {
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        signature.date =
            DateFormat::formatStyled(now, DateFormat::Style::medium, DateFormat::Style::none);
    }
    context.checkCancelled();
    Path written = pdfwork::writeNewFile(*pdf, "signed", "pdf", context, [&](const Path& temp) {
        pdfMarkPages(
            doc, temp, pdfwork::plannedName(*pdf, "signed", "pdf", context),
            [&](cairo_t* cr, PdfSize size, int, int) { drawSignature(cr, size, signature); },
            target, [&] { context.checkCancelled(); });
    });
    return ToolResult::makeFiles({written});
}

}  // namespace

QUORVANT_MODULE_WORK("pdfsign", {"typed", sign}, {"image", sign});

}  // namespace quorvant
