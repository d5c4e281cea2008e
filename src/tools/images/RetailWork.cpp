// EAN-13, EAN-8 and UPC-A typed in ASCII, in a module of their own (libquorvant-retail.so) that
// loads only libpng: the bars drawn module by module into grey levels and the number under them
// filled from the interface font's digit outlines, built in, so a script making a label per run
// never starts a text layout engine. Numbers in other scripts are drawn by the codes module.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "base/ToolError.hpp"
#include "core/module/ModuleWork.hpp"
#include "platform/draw/GreyPng.hpp"
#include "tools/images/CodeText.hpp"
#include "tools/images/DigitOutlines.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

struct Point {
    double x, y;
};

// Coverage of filled outlines, accumulated as signed area per pixel and summed along each row
// (nonzero filling for outlines that do not overlap themselves, as a font's do), y downwards.
class Coverage {
  public:
    Coverage(int width, int height)
        : width_(width),
          height_(height),
          area_(static_cast<std::size_t>(width + 2) * static_cast<std::size_t>(height), 0.0f) {}

    void line(Point p0, Point p1) {
        // Outside the buffer, points are pulled to its sides: what lies left or right of the
        // picture still closes the rows it crosses.
        p0.x = std::clamp(p0.x, 0.0, static_cast<double>(width_));
        p1.x = std::clamp(p1.x, 0.0, static_cast<double>(width_));
        if (p0.y == p1.y) return;
        float dir = 1;
        if (p0.y > p1.y) {
            std::swap(p0, p1);
            dir = -1;
        }
        const double dxdy = (p1.x - p0.x) / (p1.y - p0.y);
        const int yFirst = std::max(0, static_cast<int>(std::floor(p0.y)));
        const int yEnd = std::min(height_, static_cast<int>(std::ceil(p1.y)));
        for (int y = yFirst; y < yEnd; ++y) {
            const double top = std::max(static_cast<double>(y), p0.y);
            const double bottom = std::min(static_cast<double>(y + 1), p1.y);
            const double xTop = p0.x + (top - p0.y) * dxdy;
            const double xBottom = p0.x + (bottom - p0.y) * dxdy;
            span(y, std::min(xTop, xBottom), std::max(xTop, xBottom),
                 static_cast<float>(bottom - top) * dir);
        }
    }

    void quad(Point p0, Point c, Point p1) {
        // Enough straight pieces that none strays more than a tenth of a pixel from the curve.
        const double dx = p0.x - 2 * c.x + p1.x, dy = p0.y - 2 * c.y + p1.y;
        const int pieces =
            std::clamp(static_cast<int>(std::ceil(std::sqrt(std::hypot(dx, dy) / 0.8))), 1, 32);
        Point from = p0;
        for (int i = 1; i <= pieces; ++i) {
            const double t = static_cast<double>(i) / pieces, u = 1 - t;
            const Point to{u * u * p0.x + 2 * u * t * c.x + t * t * p1.x,
                           u * u * p0.y + 2 * u * t * c.y + t * t * p1.y};
            line(from, to);
            from = to;
        }
    }

    // Row y's coverage, 0 to 1 per pixel.
    void row(int y, std::vector<float>& out) const {
        const float* a = area_.data() + static_cast<std::size_t>(y) * (width_ + 2);
        float sum = 0;
        for (int x = 0; x < width_; ++x) {
            sum += a[x];
            out[static_cast<std::size_t>(x)] = std::min(std::fabs(sum), 1.0f);
        }
    }

  private:
    // A piece of edge within one row, from x0 to x1 (x0 ≤ x1), `d` its signed height: the area
    // left of it goes to the pixels it crosses, the rest to the pixel after them, so the running
    // sum along the row is each pixel's coverage.
    void span(int y, double x0, double x1, float d) {
        float* a = area_.data() + static_cast<std::size_t>(y) * (width_ + 2);
        const int i0 = static_cast<int>(std::floor(x0));
        const int i1 = static_cast<int>(std::ceil(x1));
        if (i1 <= i0 + 1) {
            // Within one pixel: the part right of the edge's middle is covered.
            const float right = static_cast<float>(0.5 * (x0 + x1) - i0);
            a[i0] += d * (1 - right);
            a[i0 + 1] += d * right;
            return;
        }
        const float s = static_cast<float>(1 / (x1 - x0));
        const float f0 = static_cast<float>(x0 - i0);
        const float first = 0.5f * s * (1 - f0) * (1 - f0);
        const float f1 = static_cast<float>(x1 - i1 + 1);
        const float last = 0.5f * s * f1 * f1;
        a[i0] += d * first;
        if (i1 == i0 + 2) {
            a[i0 + 1] += d * (1 - first - last);
        } else {
            const float second = s * (1.5f - f0);
            a[i0 + 1] += d * (second - first);
            for (int x = i0 + 2; x < i1 - 1; ++x) a[x] += d * s;
            const float beforeLast = second + static_cast<float>(i1 - i0 - 3) * s;
            a[i1 - 1] += d * (1 - beforeLast - last);
        }
        a[i1] += d * last;
    }

    int width_;
    int height_;
    std::vector<float> area_;
};

// Fills the outline of `digit` (0 to 9) at `scale` pixels per font unit, its origin at
// (x, baseline) with y downwards.
void fillDigit(Coverage& coverage, int digit, double x, double baseline, double scale) {
    using namespace digitoutlines;
    const Glyph& g = kGlyphs[digit];
    auto at = [&](int fx, int fy) { return Point{x + fx * scale, baseline - fy * scale}; };
    Point start{0, 0}, pen{0, 0};
    for (int i = g.first; i < g.first + g.count; ++i) {
        const Step& s = kSteps[i];
        const Point to = at(s.x, s.y);
        if (s.op == 'M') {
            coverage.line(pen, start);
            start = pen = to;
            continue;
        }
        if (s.op == 'Q')
            coverage.quad(pen, at(s.cx, s.cy), to);
        else
            coverage.line(pen, to);
        pen = to;
    }
    coverage.line(pen, start);
}

// How much of pixel row y (spanning y to y + 1) lies between `top` and `bottom`.
double rowShare(int y, double top, double bottom) {
    return std::clamp(std::min(bottom, y + 1.0) - std::max(top, static_cast<double>(y)), 0.0, 1.0);
}

std::uint8_t level(double coverage) {
    return static_cast<std::uint8_t>(255 * (1 - std::clamp(coverage, 0.0, 1.0)) + 0.5);
}

// The symbol as the codes module draws it: W = t × module width for t = n + 18 modules, H = 0.45
// W, bars black on white ending 5 % of H below the top, guard bars reaching halfway into the text
// band of 0.18 H, and the typed number centred under them at 0.8 of the band, its baseline one
// descent above the bottom edge. Rows without the number repeat a few kinds, each made once.
std::vector<std::uint8_t> retailPicture(const std::string& digits, const std::string& bits,
                                        std::int64_t module, int W, int H) {
    using namespace digitoutlines;
    const std::size_t n = bits.size();
    const std::size_t width = static_cast<std::size_t>(W);
    const double h = H, band = 0.18 * h;
    const double barsTop = 0.05 * h;

    // The number's outlines, filled over the columns it spans from its top row down. Metrics are
    // whole pixels as the text layout hints them: advances rounded, the descent rounded up.
    const double size = 0.8 * band;
    const double scale = size / kUnitsPerEm;
    auto advance = [&](char c) { return std::round(kGlyphs[c - '0'].advance * scale); };
    double textWidth = 0;
    for (char c : digits) textWidth += advance(c);
    const double baseline = h - std::ceil(kDescent * scale);
    const int textTop =
        std::clamp(static_cast<int>(std::floor(baseline - kAscent * scale)), 0, H - 1);
    const int textLeft = std::clamp(static_cast<int>(std::floor((W - textWidth) / 2)) - 2, 0, W);
    const int textRight =
        std::clamp(static_cast<int>(std::ceil((W + textWidth) / 2)) + 2, textLeft + 1, W);
    Coverage coverage(textRight - textLeft, H - textTop);
    double pen = (W - textWidth) / 2 - textLeft;
    for (char c : digits) {
        fillDigit(coverage, c - '0', pen, baseline - textTop, scale);
        pen += advance(c);
    }
    std::vector<float> text(static_cast<std::size_t>(textRight - textLeft));

    std::deque<std::vector<std::uint8_t>> made;
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(H));
    double lastGuard = -1, lastBar = -1;
    for (int y = 0; y < H; ++y) {
        const double guardShare = rowShare(y, barsTop, h - 0.5 * band);
        const double barShare = rowShare(y, barsTop, h - band);
        const bool withText = y >= textTop;
        if (!withText && y > 0 && guardShare == lastGuard && barShare == lastBar) {
            rows[static_cast<std::size_t>(y)] = rows[static_cast<std::size_t>(y) - 1];
            continue;
        }
        lastGuard = guardShare;
        lastBar = barShare;
        std::vector<std::uint8_t>& row = made.emplace_back(width, 255);
        const std::uint8_t guardLevel = level(guardShare), barLevel = level(barShare);
        for (std::size_t i = 0; i < n; ++i) {
            if (bits[i] != '1') continue;
            const bool guard = i < 3 || (i + 2 >= n / 2 && i <= n / 2 + 2) || i + 3 >= n;
            std::memset(row.data() + (i + 9) * static_cast<std::size_t>(module),
                        guard ? guardLevel : barLevel, static_cast<std::size_t>(module));
        }
        if (withText) {
            coverage.row(y - textTop, text);
            // Black over what is there: the level shrinks by the number's coverage.
            for (std::size_t x = 0; x < text.size(); ++x) {
                if (text[x] <= 0) continue;
                std::uint8_t& p = row[static_cast<std::size_t>(textLeft) + x];
                p = static_cast<std::uint8_t>(p * (1 - text[x]) + 0.5f);
            }
        }
        rows[static_cast<std::size_t>(y)] = row.data();
    }
    return encodeGreyPng(rows, W);
}

bool asciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

ToolResult makeRetail(const ToolInput& input, const std::string& mode, const Params& given,
                      const ToolContext&) {
    static const BarcodeTool tool;
    const Params params = tool.mergedParams(given);
    // The tool sends only ASCII text here; any other byte reads as no digit.
    std::string_view text;
    if (input.kind() == ToolInput::Kind::text) text = input.text();
    while (!text.empty() && asciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && asciiSpace(text.back())) text.remove_suffix(1);
    if (text.empty()) return ToolResult::makeText("");
    std::vector<int> values;
    for (char c : text) values.push_back(c >= '0' && c <= '9' ? c - '0' : -1);
    const std::string bits = codes::eanPattern(values, mode);

    const std::int64_t n = static_cast<std::int64_t>(bits.size());
    const std::int64_t t = n + 18;
    const std::int64_t module = std::max<std::int64_t>(params.integer("size") / t, 1);
    const std::int64_t W = t * module;
    const std::int64_t H =
        std::max<std::int64_t>(static_cast<std::int64_t>(0.45 * static_cast<double>(W)), 1);
    imagework::checkCanvas(W, H);
    std::vector<std::uint8_t> png =
        retailPicture(std::string(text), bits, module, static_cast<int>(W), static_cast<int>(H));
    if (png.empty()) throw ToolError::failed("Render failed.");
    return ToolResult::makeImage(std::move(png));
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("barcode", quorvant::makeRetail);
