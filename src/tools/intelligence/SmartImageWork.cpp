// The smart image tool's work: faces found by the vision layer are blurred (fading out in a disc
// around each face) or pixelated in cells from each face region's corner, and the picture is
// written as a new file in the input's own format. Finding a photo's subject needs a
// segmentation model no Debian package ships.
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "core/module/ModuleWork.hpp"
#include "platform/vision/Vision.hpp"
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

ToolResult smartImage(const ToolInput& input, const std::string& mode, const Params& params,
                      const ToolContext& context) {
    static const std::set<std::string> subjectModes = {"removebg", "replacebg", "sticker",
                                                       "subjectcrop"};
    // The mode becomes part of the file name: only the declared ones are taken.
    if (mode != "blurfaces" && mode != "pixelfaces" && !subjectModes.count(mode))
        throw ToolError::unknownMode(mode);
    if (input.kind() != ToolInput::Kind::files || input.files().size() != 1)
        throw ToolError::invalidInput("Add one image file.");
    if (subjectModes.count(mode))
        throw ToolError::unavailable(
            "Finding the subject of a photo needs a segmentation model, which isn\u2019t "
            "installed.");
    const double strength = params.number("strength");
    // Negative strengths would shrink the cells; past 400 the blur reaches beyond the face.
    if (!(strength >= 0 && strength <= 400))
        throw ToolError::invalidInput("Strength must be between 0 and 400.");
    const Path& file = input.files().front();
    const Image image = Img::load(file);
    const int W = image.width(), H = image.height();
    std::optional<std::vector<std::uint8_t>> rgba = Img::premultipliedRgba(image);
    if (!rgba)
        throw ToolError::invalidInput("Can\u2019t decode \u201c" + file.filename().string() +
                                      "\u201d.");
    const Pixels original{W, H, std::move(*rgba)};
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
    // The image layer takes straight colour.
    std::vector<std::uint8_t>& px = acc.rgba;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        const unsigned alpha = px[i + 3];
        if (alpha == 0 || alpha == 255) continue;
        for (int c = 0; c < 3; ++c)
            px[i + c] =
                static_cast<std::uint8_t>(std::min(255u, (px[i + c] * 255u + alpha / 2) / alpha));
    }
    std::string ext = file.extension().string();
    ext = ext.size() > 1 ? ext.substr(1) : "png";
    const Image result = Img::fromRgba(W, H, px);
    return ToolResult::makeFiles(
        {imagework::writeOutput(result, file, mode == "pixelfaces" ? "pixelated" : "blurred", ext,
                                Img::type(ext), 0.92, false, context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("vision", quorvant::smartImage);
