// The "fonts" tool's work on font files: faces described, specimens drawn at five sizes (shaped
// by HarfBuzz, drawn by cairo from the file's own face). The installed families are listed by
// FontList.cpp in a module of their own.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/Strings.hpp"
#include "core/module/ModuleWork.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/draw/Draw.hpp"
#include "tools/business/Sheet.hpp"
#include "tools/extras/ExtraFiles.hpp"
#include "tools/extras/FontFaces.hpp"

namespace quorvant {

namespace {

constexpr std::uintmax_t kMaxFontBytes = std::uintmax_t{128} << 20;
constexpr int kCanvasWidth = 1600;
constexpr int kFaceHeight = 264;
constexpr std::array<double, 5> kSizes = {72, 36, 24, 16, 12};
// cairo draws on bitmaps up to this many pixels a side.
constexpr int kMaxSide = 32767;

// What cairo's face holds on to: FreeType's library, the face and the bytes it reads, released
// together when cairo lets the face go (it may keep it in its cache after the run).
struct HeldFace {
    std::shared_ptr<const std::string> bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~HeldFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

const cairo_user_data_key_t kHeldKey{};

void releaseHeld(void* held) {
    delete static_cast<HeldFace*>(held);
}

// One line of `text` in the face at `size` pixels, its baseline starting at (x, y) (y down).
void drawSample(cairo_t* cr, cairo_font_face_t* cairoFace, FT_Face face, const std::string& text,
                double size, double x, double y) {
    if (text.empty()) return;
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(count);
    double penX = x, penY = y;
    for (unsigned i = 0; i < count && penX < kCanvasWidth; ++i) {
        glyphs.push_back({infos[i].codepoint, penX + positions[i].x_offset / 64.0,
                          penY - positions[i].y_offset / 64.0});
        penX += positions[i].x_advance / 64.0;
        penY -= positions[i].y_advance / 64.0;
    }
    cairo_set_font_face(cr, cairoFace);
    cairo_set_font_size(cr, size);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
}

// A file that cannot be read has no faces, like any other file that is no font.
std::string readOrNothing(const Path& file) {
    try {
        return extras::readWhole(file, kMaxFontBytes, "128 MB");
    } catch (const ToolError&) {
        return {};
    }
}

Path preview(const Path& file, const std::string& sample, const ToolContext& context) {
    auto bytes = std::make_shared<const std::string>(readOrNothing(file));
    const std::vector<fontfaces::FaceInfo> faces = fontfaces::faces(*bytes);
    if (faces.empty())
        throw ToolError::invalidInput(file.filename().string() + " isn\u2019t a font.");
    const long long height = static_cast<long long>(kFaceHeight) * faces.size() + 40;
    if (height > kMaxSide)
        throw ToolError::invalidInput(extras::quoted(file) +
                                      " has too many faces to show in one picture.");
    const int H = static_cast<int>(height);
    Canvas canvas(kCanvasWidth, H);
    cairo_surface_t* samples = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCanvasWidth, H);
    if (!canvas.valid() || cairo_surface_status(samples) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(samples);
        throw ToolError::failed("Couldn\u2019t create the image.");
    }
    Draw::fillRect(canvas, 0, 0, kCanvasWidth, H, {1, 1, 1, 1});
    cairo_t* cr = cairo_create(samples);
    cairo_set_source_rgba(cr, Sheet::ink.r, Sheet::ink.g, Sheet::ink.b, Sheet::ink.a);
    const SheetFont labelFont = Sheet::font(13, 0.3);
    double y = 20;
    for (std::size_t index = 0; index < faces.size(); ++index) {
        context.checkCancelled();
        const std::string label = faces[index].fullName.empty() ? "?" : faces[index].fullName;
        const double measured =
            Draw::paragraphHeight(label, kCanvasWidth - 80, labelFont.size, labelFont.weight);
        // The label's box ends at y + its height and is one pixel taller than its lines.
        const double top = y + measured - (std::ceil(measured) + 1);
        Draw::paragraph(canvas, label, 40, H - top, kCanvasWidth - 80, labelFont.size,
                        {Sheet::muted.r, Sheet::muted.g, Sheet::muted.b, Sheet::muted.a},
                        labelFont.weight, false);
        y += 24;
        auto held = std::make_unique<HeldFace>();
        held->bytes = bytes;
        cairo_font_face_t* cairoFace = nullptr;
        if (FT_Init_FreeType(&held->library) == 0 &&
            FT_New_Memory_Face(held->library, reinterpret_cast<const FT_Byte*>(bytes->data()),
                               static_cast<FT_Long>(bytes->size()), static_cast<FT_Long>(index),
                               &held->face) == 0) {
            FT_Face face = held->face;
            cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
            if (cairo_font_face_set_user_data(cairoFace, &kHeldKey, held.get(), releaseHeld) ==
                CAIRO_STATUS_SUCCESS) {
                held.release();
                for (double s : kSizes) {
                    drawSample(cr, cairoFace, face, sample, s, 40, y + s);
                    y += 1.5 * s;
                }
            } else {
                for (double s : kSizes) y += 1.5 * s;
            }
            // cairo keeps the face until nothing uses it; the held data goes with it.
            cairo_set_font_face(cr, nullptr);
            cairo_font_face_destroy(cairoFace);
        } else {
            for (double s : kSizes) y += 1.5 * s;
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(samples);
    // The samples laid over the labels' canvas, which writes the PNG.
    {
        const unsigned char* data = cairo_image_surface_get_data(samples);
        const int stride = cairo_image_surface_get_stride(samples);
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kCanvasWidth) * H * 4);
        for (int row = 0; row < H; ++row) {
            const auto* px = reinterpret_cast<const std::uint32_t*>(data + row * stride);
            std::uint8_t* o = &rgba[static_cast<std::size_t>(row) * kCanvasWidth * 4];
            for (int col = 0; col < kCanvasWidth; ++col, o += 4) {
                o[0] = (px[col] >> 16) & 0xff;
                o[1] = (px[col] >> 8) & 0xff;
                o[2] = px[col] & 0xff;
                o[3] = px[col] >> 24;
            }
        }
        cairo_surface_destroy(samples);
        Draw::image(canvas, rgba, kCanvasWidth, H, 0, 0);
    }
    const std::vector<std::uint8_t> png = canvas.png();
    if (png.empty()) throw ToolError::failed("Couldn\u2019t create the image.");
    return OutputNaming::writeNew(
        file, "preview", std::string("png"), context.outputDirectory,
        std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                   const ToolContext& context) {
    const std::vector<Path>& files = input.files();
    if (files.empty())
        throw ToolError::invalidInput("Add a font file (or choose Installed families).");
    if (mode == "preview") {
        std::vector<Path> written;
        for (const Path& file : files) written.push_back(preview(file, params["sample"], context));
        return ToolResult::makeFiles(std::move(written));
    }
    std::vector<std::string> blocks;
    for (const Path& file : files) {
        context.checkCancelled();
        for (const fontfaces::FaceInfo& face : fontfaces::faces(readOrNothing(file)))
            blocks.push_back(fontfaces::report(face));
    }
    if (blocks.empty()) return ToolResult::makeText("Not a font file.");
    return ToolResult::makeText(join(blocks, "\n\n"));
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("fonts", {"info", quorvant::perform}, {"preview", quorvant::perform});
