// The smart image tool's work: faces found by the vision layer are blurred (fading out in a disc
// around each face) or pixelated in cells from each face region's corner, and the picture is
// written as a new file in the input's own format. The subject modes take the vision layer's
// subject mask and write PNGs: the cut-out, the cut-out over a colour, a sticker with a white
// outline and a soft shadow, or the photo cropped to its subject.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/module/ModuleWork.hpp"
#include "core/tool/DeclaredParams.hpp"
#include "platform/vision/Subject.hpp"
#include "platform/vision/Vision.hpp"
#include "tools/design/RGB.hpp"
#include "tools/images/ImageWork.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/IntelligenceWork.hpp"

namespace quorvant {

namespace {

// A region in pixels from the top-left corner; it may reach past the picture.
struct Region {
    double x = 0, y = 0, width = 0, height = 0;
};

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // premultiplied
    std::uint8_t* at(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// The premultiplied pixels of `image`, read from `file`.
Pixels pixelsOf(const Image& image, const Path& file) {
    std::optional<std::vector<std::uint8_t>> rgba = Img::premultipliedRgba(image);
    if (!rgba)
        throw ToolError::invalidInput("Can\u2019t decode \u201c" + file.filename().string() +
                                      "\u201d.");
    return Pixels{image.width(), image.height(), std::move(*rgba)};
}

// Face boxes grown by 15 % of their width left and right and 20 % of their height above and
// below, so hair, ears and chin are covered too.
std::vector<Region> faceRegions(const std::vector<vision::Face>& faces, int W, int H) {
    std::vector<Region> out;
    for (const vision::Face& f : faces) {
        const double w = f.width * W, h = f.height * H;
        const double x = f.x * W, top = H - (f.y * H + h);
        out.push_back({x - 0.15 * w, top - 0.2 * h, w * 1.3, h * 1.4});
    }
    return out;
}

// Square cells of `cell` pixels, counted from the region's lower-left corner, each the average of
// the original pixels it covers inside the region and the picture.
void pixelate(const Pixels& original, Pixels& acc, const Region& r, double cell) {
    const int x0 = std::max(0, static_cast<int>(std::floor(r.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(r.y)));
    const int x1 = std::min(original.width, static_cast<int>(std::ceil(r.x + r.width)));
    const int y1 = std::min(original.height, static_cast<int>(std::ceil(r.y + r.height)));
    if (x0 >= x1 || y0 >= y1) return;
    const double bottom = r.y + r.height;
    auto column = [&](int x) { return static_cast<long>(std::floor((x + 0.5 - r.x) / cell)); };
    auto row = [&](int y) { return static_cast<long>(std::floor((bottom - (y + 0.5)) / cell)); };
    for (int cy0 = y0; cy0 < y1;) {
        const long rowIndex = row(cy0);
        int cy1 = cy0;
        while (cy1 < y1 && row(cy1) == rowIndex) ++cy1;
        for (int cx0 = x0; cx0 < x1;) {
            const long columnIndex = column(cx0);
            int cx1 = cx0;
            while (cx1 < x1 && column(cx1) == columnIndex) ++cx1;
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (int y = cy0; y < cy1; ++y)
                for (int x = cx0; x < cx1; ++x) {
                    const std::uint8_t* p =
                        &original.rgba[(static_cast<std::size_t>(y) * original.width + x) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            const std::uint64_t n = static_cast<std::uint64_t>(cy1 - cy0) * (cx1 - cx0);
            for (int y = cy0; y < cy1; ++y)
                for (int x = cx0; x < cx1; ++x)
                    for (int c = 0; c < 4; ++c)
                        acc.at(x, y)[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
            cx0 = cx1;
        }
        cy0 = cy1;
    }
}

// The region blurred with its edge pixels repeated outward, laid over `acc` through a disc that
// is solid to 0.75 R and clear from R (R half the region's longer side), smooth between.
void blur(const Image& image, Pixels& acc, const Region& r, double radius) {
    const int x0 = std::max(0, static_cast<int>(std::floor(r.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(r.y)));
    const int x1 = std::min(acc.width, static_cast<int>(std::ceil(r.x + r.width)));
    const int y1 = std::min(acc.height, static_cast<int>(std::ceil(r.y + r.height)));
    if (x0 >= x1 || y0 >= y1 || !(radius > 0)) return;
    std::optional<Image> piece = Img::crop(image, x0, y0, x1 - x0, y1 - y0);
    if (!piece) return;
    std::optional<std::vector<std::uint8_t>> blurred =
        Img::premultipliedRgba(Img::blur(*piece, radius));
    if (!blurred) throw ToolError::failed("Couldn\u2019t blur the faces.");
    const int pw = x1 - x0;
    const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    const double R = std::max(r.width, r.height) * 0.5, inner = 0.75 * R;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d >= R) continue;
            double t = d <= inner ? 1.0 : (R - d) / (R - inner);
            t = t * t * (3 - 2 * t);
            const std::uint8_t* b =
                &(*blurred)[(static_cast<std::size_t>(y - y0) * pw + (x - x0)) * 4];
            std::uint8_t* a = acc.at(x, y);
            for (int c = 0; c < 4; ++c)
                a[c] = static_cast<std::uint8_t>(std::lround(b[c] * t + a[c] * (1 - t)));
        }
}

// A box of whole pixels from the top-left corner.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// The smallest box outside which every pixel of `px` (`bands` bytes each) matches the top-left
// one within `tolerance` on every byte; none when they all do.
std::optional<Box> trimBox(const std::vector<std::uint8_t>& px, int W, int H, int bands,
                           int tolerance) {
    int x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * W + x) * bands];
            bool differs = false;
            for (int c = 0; c < bands && !differs; ++c)
                differs = std::abs(p[c] - px[c]) > tolerance;
            if (!differs) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    if (x1 < 0) return std::nullopt;
    return Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Three running-box passes each way, close to a Gaussian of standard deviation `sigma`, at a cost
// that does not grow with it.
void softenInPlace(std::vector<float>& a, int W, int H, double sigma) {
    const int r =
        std::max(1, static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1) / 2)));
    std::vector<float> line;
    auto pass = [&](int count, int length, auto at) {
        line.resize(length);
        for (int i = 0; i < count; ++i) {
            for (int round = 0; round < 3; ++round) {
                for (int k = 0; k < length; ++k) line[k] = at(i, k);
                double sum = 0;
                for (int k = -r; k <= r; ++k) sum += k >= 0 && k < length ? line[k] : 0;
                for (int k = 0; k < length; ++k) {
                    at(i, k) = static_cast<float>(sum / (2 * r + 1));
                    const int out = k - r, in = k + r + 1;
                    if (out >= 0) sum -= line[out];
                    if (in < length) sum += line[in];
                }
            }
        }
    };
    pass(H, W, [&](int y, int x) -> float& { return a[static_cast<std::size_t>(y) * W + x]; });
    pass(W, H, [&](int x, int y) -> float& { return a[static_cast<std::size_t>(y) * W + x]; });
}

// `a` (W × H) read between pixels, 0 outside.
float sample(const std::vector<float>& a, int W, int H, int x, int y) {
    return x < 0 || y < 0 || x >= W || y >= H ? 0.f : a[static_cast<std::size_t>(y) * W + x];
}

// The sticker: the subject S (premultiplied, w × h) on a transparent canvas larger by pad + t on
// every side, over a white outline made of 24 copies of its silhouette moved t pixels every 15°,
// which casts a soft black shadow of alpha 0.25 (blur t) under it.
std::vector<std::uint8_t> sticker(const Pixels& S, int pad, int t, int& CW, int& CH) {
    const int w = S.width, h = S.height, o = pad + t;
    CW = w + 2 * o;
    CH = h + 2 * o;
    std::vector<float> silhouette(static_cast<std::size_t>(CW) * CH, 0.f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            silhouette[static_cast<std::size_t>(y + o) * CW + x + o] =
                S.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] / 255.f;
    std::vector<float> soft = silhouette;
    // A shadow's blur is about twice its standard deviation.
    softenInPlace(soft, CW, CH, t / 2.0);
    std::vector<float> outline(silhouette.size(), 1.f), shadow(silhouette.size(), 1.f);
    for (int k = 0; k < 24; ++k) {
        const double theta = k * M_PI / 12;
        const double dx = t * std::cos(theta), dy = -t * std::sin(theta);  // rows grow downward
        const int ix = static_cast<int>(std::floor(dx)), iy = static_cast<int>(std::floor(dy));
        const float fx = static_cast<float>(dx - ix), fy = static_cast<float>(dy - iy);
        for (int y = 0; y < CH; ++y)
            for (int x = 0; x < CW; ++x) {
                const int sx = x - ix, sy = y - iy;
                auto at = [&](const std::vector<float>& a) {
                    // Moving by (dx, dy) reads from (x − dx, y − dy).
                    const float a00 = sample(a, CW, CH, sx, sy),
                                a10 = sample(a, CW, CH, sx - 1, sy),
                                a01 = sample(a, CW, CH, sx, sy - 1),
                                a11 = sample(a, CW, CH, sx - 1, sy - 1);
                    return (a00 * (1 - fx) + a10 * fx) * (1 - fy) +
                           (a01 * (1 - fx) + a11 * fx) * fy;
                };
                const std::size_t i = static_cast<std::size_t>(y) * CW + x;
                outline[i] *= 1 - at(silhouette);
                shadow[i] *= 1 - 0.25f * at(soft);
            }
    }
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(CW) * CH * 4, 0);
    for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * CW + x;
            const float line = 1 - outline[i], dark = 1 - shadow[i];
            // Premultiplied: the white outline over the black shadow, then the subject on top.
            float c = line, a = line + dark * (1 - line);
            float rgb[3] = {c, c, c};
            const int sx = x - o, sy = y - o;
            if (sx >= 0 && sy >= 0 && sx < w && sy < h) {
                const std::uint8_t* s = &S.rgba[(static_cast<std::size_t>(sy) * w + sx) * 4];
                const float sa = s[3] / 255.f;
                for (int ch = 0; ch < 3; ++ch) rgb[ch] = s[ch] / 255.f + rgb[ch] * (1 - sa);
                a = sa + a * (1 - sa);
            }
            std::uint8_t* d = &canvas[i * 4];
            for (int ch = 0; ch < 3; ++ch)
                d[ch] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb[ch], 0.f, 1.f) * 255));
            d[3] = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.f, 1.f) * 255));
        }
    return canvas;
}

// The declaration says which modes there are and which of them read each parameter.
const VisionImageTool& visionTool() {
    static const VisionImageTool tool;
    return tool;
}

// The subject modes: every result is a PNG written from the photo's pixels and the subject mask.
ToolResult subjectImage(const Path& file, const std::string& mode, const Params& params,
                        const ToolContext& context) {
    const bool padded = declared::readIn(visionTool(), "padding", mode);
    const double padding = padded ? params.number("padding") : 0;
    // Negative padding would cut into the subject; past 200 % the canvas only grows emptier.
    if (padded && !(padding >= 0 && padding <= 200))
        throw ToolError::invalidInput("Padding must be between 0 and 200.");
    const Image image = Img::load(file);
    Pixels cut = pixelsOf(image, file);
    const int W = cut.width, H = cut.height;
    context.checkCancelled();
    const std::size_t count = static_cast<std::size_t>(W) * H;
    std::optional<std::vector<std::uint8_t>> mask =
        vision::subjectMask(cut.rgba, W, H, [&] { return context.cancelled(); });
    context.checkCancelled();
    if (!mask) throw ToolError::failed("No subject found.");
    // The cut-out: everything outside the mask transparent, soft where the mask is grey.
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned m = (*mask)[i];
        if (m == 255) continue;
        for (int c = 0; c < 4; ++c)
            cut.rgba[i * 4 + c] = static_cast<std::uint8_t>((cut.rgba[i * 4 + c] * m + 127) / 255);
    }
    context.checkCancelled();
    // Photo-sized PNGs spend most of their writing time deflating: the fastest level costs a few
    // per cent in size.
    auto write = [&](std::vector<std::uint8_t> px, int w, int h, const char* suffix) {
        intelligencework::unpremultiply(px);
        return ToolResult::makeFiles(
            {imagework::writeOutput(Img::fromRgba(w, h, px), file, suffix, "png", Img::type("png"),
                                    std::nullopt, false, context, true)});
    };
    if (mode == "removebg") return write(std::move(cut.rgba), W, H, "cutout");
    if (mode == "replacebg") {
        const RGB colour = RGB::parse(params["color"]).value_or(RGB{0, 0, 0, 1});
        const double a = std::clamp(colour.a, 0.0, 1.0);
        const double back[4] = {std::clamp(colour.r, 0.0, 1.0) * a * 255,
                                std::clamp(colour.g, 0.0, 1.0) * a * 255,
                                std::clamp(colour.b, 0.0, 1.0) * a * 255, a * 255};
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* p = &cut.rgba[i * 4];
            const double rest = 1 - p[3] / 255.0;
            for (int c = 0; c < 4; ++c)
                p[c] =
                    static_cast<std::uint8_t>(std::min(255L, std::lround(p[c] + back[c] * rest)));
        }
        return write(std::move(cut.rgba), W, H, "newbg");
    }
    const std::optional<Box> box = trimBox(cut.rgba, W, H, 4, 0);
    if (!box) throw ToolError::failed("No subject found.");
    const int pad = static_cast<int>(std::max(box->width, box->height) * padding / 100);
    if (mode == "sticker") {
        Pixels S{box->width, box->height, {}};
        S.rgba.resize(static_cast<std::size_t>(S.width) * S.height * 4);
        for (int y = 0; y < S.height; ++y)
            std::copy_n(cut.at(box->x, box->y + y), S.width * 4, S.at(0, y));
        cut = {};
        const int m = std::min(S.width, S.height) + 2 * pad;
        const int t = m < 160 ? 4 : m / 40;
        imagework::checkCanvas(static_cast<std::int64_t>(S.width) + 2 * (pad + t),
                               static_cast<std::int64_t>(S.height) + 2 * (pad + t));
        int CW = 0, CH = 0;
        std::vector<std::uint8_t> canvas = sticker(S, pad, t, CW, CH);
        context.checkCancelled();
        return write(std::move(canvas), CW, CH, "sticker");
    }
    // Crop to the subject: the mask's own box, grown by the padding and kept inside the photo,
    // cut from the photo itself (its background stays).
    Box r = trimBox(*mask, W, H, 1, 8).value_or(Box{0, 0, W, H});
    const int x0 = std::max(0, r.x - pad), y0 = std::max(0, r.y - pad);
    const int x1 = std::min(W, r.x + r.width + pad), y1 = std::min(H, r.y + r.height + pad);
    std::optional<Image> cropped = Img::crop(image, x0, y0, x1 - x0, y1 - y0);
    std::optional<std::vector<std::uint8_t>> px =
        Img::premultipliedRgba(cropped ? *cropped : image);
    if (!px) throw ToolError::failed("Couldn\u2019t crop to the subject.");
    return cropped ? write(std::move(*px), x1 - x0, y1 - y0, "subject")
                   : write(std::move(*px), W, H, "subject");
}

ToolResult smartImage(const ToolInput& input, const std::string& mode, const Params& params,
                      const ToolContext& context) {
    // The mode becomes part of the file name: only the declared ones are taken.
    if (!visionTool().hasMode(mode)) throw ToolError::unknownMode(mode);
    if (input.kind() != ToolInput::Kind::files || input.files().size() != 1)
        throw ToolError::invalidInput("Add one image file.");
    // The face modes are the ones that read a strength; the others work from the subject.
    if (!declared::readIn(visionTool(), "strength", mode))
        return subjectImage(input.files().front(), mode, params, context);
    const double strength = params.number("strength");
    // Negative strengths would shrink the cells; past 400 the blur reaches beyond the face.
    if (!(strength >= 0 && strength <= 400))
        throw ToolError::invalidInput("Strength must be between 0 and 400.");
    const Path& file = input.files().front();
    const Image image = Img::load(file);
    const Pixels original = pixelsOf(image, file);
    const int W = original.width, H = original.height;
    const std::vector<vision::Face> faces =
        vision::faces({W, H, intelligencework::grayOverWhite(original.rgba)});
    if (faces.empty())
        throw ToolError::invalidInput("No faces found in " + file.filename().string() + ".");
    Pixels acc = original;
    for (const Region& r : faceRegions(faces, W, H)) {
        context.checkCancelled();
        if (mode == "pixelfaces")
            pixelate(original, acc, r, std::max(r.width * strength / 400, 4.0));
        else
            blur(image, acc, r, r.width * strength / 400);
    }
    std::vector<std::uint8_t>& px = acc.rgba;
    intelligencework::unpremultiply(px);
    const ImageType type = imagework::redrawType(file);
    const Image result = Img::fromRgba(W, H, px);
    return ToolResult::makeFiles({imagework::writeOutput(
        result, file, mode == "pixelfaces" ? "pixelated" : "blurred",
        imagework::redrawExtension(file, type), type, 0.92, false, context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("vision", {"removebg", quorvant::smartImage},
                     {"replacebg", quorvant::smartImage}, {"sticker", quorvant::smartImage},
                     {"blurfaces", quorvant::smartImage}, {"pixelfaces", quorvant::smartImage},
                     {"subjectcrop", quorvant::smartImage});
