// EAN-13, EAN-8 and UPC-A typed in ASCII, drawn by the program itself with no library: the bars
// module by module into grey levels and the number under them filled from the interface font's
// digit outlines, built in, so a script making a label per run loads nothing for it. Numbers in
// other scripts are drawn by the codes module.
#include "tools/images/RetailWork.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ToolError.hpp"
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

    // Row y's coverage, 0 to 1 per pixel, into `out`; the first column with any and one past the
    // last (equal when it has none).
    std::pair<int, int> row(int y, float* out) const {
        const float* a = area_.data() + static_cast<std::size_t>(y) * (width_ + 2);
        float sum = 0;
        for (int x = 0; x < width_; ++x) {
            sum += a[x];
            out[x] = std::min(std::fabs(sum), 1.0f);
        }
        int first = 0, end = width_;
        while (first < end && out[first] <= 0) ++first;
        while (end > first && out[end - 1] <= 0) --end;
        return {first, end};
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

// Each of `count` levels at `out` the darker of itself and the one at `ink`.
void darken(std::uint8_t* out, const std::uint8_t* ink, int count) {
    int x = 0;
#if defined(__SSE2__)
    auto sixteen = [&](int at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ink + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_min_epu8(a, b));
    };
    for (; x + 16 <= count; x += 16) sixteen(x);
    // The darker of two levels stays so when taken again, so the last sixteen may overlap.
    if (x < count && count >= 16) {
        sixteen(count - 16);
        return;
    }
#endif
    for (; x < count; ++x) out[x] = std::min(out[x], ink[x]);
}

// Black over a level: the level shrinks by the ink's coverage.
std::uint8_t over(std::uint8_t level, float coverage) {
    return static_cast<std::uint8_t>(level * (1 - coverage) + 0.5f);
}

std::uint8_t level(double coverage) {
    return static_cast<std::uint8_t>(255 * (1 - std::clamp(coverage, 0.0, 1.0)) + 0.5);
}

// One digit's ink over the rows its outline spans, `width` columns from column `left` of its pen's
// pixel, and per row the columns that have any, so rows and columns without ink cost nothing. Over
// black or white, the ink gives the darker of the two levels: the white's, kept as `overWhite`;
// rows where the bars fade in or out keep the coverage itself.
struct DigitTile {
    int left = 0;
    int width = 0;
    int top = 0;                             // its first row, counted from the number's top row
    std::vector<std::pair<int, int>> inked;  // per row: first column with ink, one past the last
    std::vector<std::uint8_t> overWhite;
    std::vector<std::vector<float>> coverage;  // per row, empty where `overWhite` serves

    // The columns of text row `r` with ink, none outside the tile's rows.
    std::pair<int, int> span(int r) const {
        r -= top;
        if (r < 0 || r >= static_cast<int>(inked.size())) return {0, 0};
        return inked[static_cast<std::size_t>(r)];
    }
};

// Digit `digit` filled with its pen `fraction` of a pixel right of a pixel's left edge and its
// baseline `baseline` rows below the number's top row, within `rows` rows; `fading` says for each
// of those rows whether the ink lands on levels other than black and white.
DigitTile digitTile(int digit, double fraction, double baseline, double scale, int rows,
                    const std::vector<bool>& fading) {
    using namespace digitoutlines;
    const Glyph& g = kGlyphs[digit];
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = g.first; i < g.first + g.count; ++i) {
        const Step& s = kSteps[i];
        const int x = s.x, cx = s.op == 'Q' ? s.cx : s.x;
        const int y = s.y, cy = s.op == 'Q' ? s.cy : s.y;
        minX = std::min({minX, x, cx});
        maxX = std::max({maxX, x, cx});
        minY = std::min({minY, y, cy});
        maxY = std::max({maxY, y, cy});
    }
    DigitTile tile;
    tile.left = static_cast<int>(std::floor(fraction + minX * scale)) - 1;
    tile.width = static_cast<int>(std::ceil(fraction + maxX * scale)) + 2 - tile.left;
    tile.top = std::clamp(static_cast<int>(std::floor(baseline - maxY * scale)) - 1, 0, rows);
    const int bottom =
        std::clamp(static_cast<int>(std::ceil(baseline - minY * scale)) + 1, tile.top, rows);
    const int tileRows = bottom - tile.top;
    Coverage coverage(tile.width, tileRows);
    fillDigit(coverage, digit, fraction - tile.left, baseline - tile.top, scale);
    const auto w = static_cast<std::size_t>(tile.width);
    tile.overWhite.resize(w * static_cast<std::size_t>(tileRows), 255);
    tile.inked.resize(static_cast<std::size_t>(tileRows));
    tile.coverage.resize(static_cast<std::size_t>(tileRows));
    std::vector<float> row(w);
    for (int y = 0; y < tileRows; ++y) {
        const auto r = static_cast<std::size_t>(y);
        const auto [first, end] = coverage.row(y, row.data());
        tile.inked[r] = {first, end};
        std::uint8_t* out = tile.overWhite.data() + r * w;
        for (int x = first; x < end; ++x) out[x] = over(255, row[static_cast<std::size_t>(x)]);
        if (fading[static_cast<std::size_t>(tile.top + y)] && first < end) tile.coverage[r] = row;
    }
    return tile;
}

// The symbol as the codes module draws it: W = t × module width for t = n + 18 modules, H = 0.45
// W, bars black on white ending 5 % of H below the top, guard bars reaching halfway into the text
// band of 0.18 H, and the typed number centred under them at 0.8 of the band, its baseline one
// descent above the bottom edge. Rows without the number's ink repeat a few kinds of row, each
// made once; the number's rows are their kind's row with the digits' ink over it.
std::vector<std::uint8_t> retailPicture(const std::string& digits, const std::string& bits,
                                        std::int64_t module, int W, int H) {
    using namespace digitoutlines;
    const std::size_t n = bits.size();
    const std::size_t width = static_cast<std::size_t>(W);
    const double h = H, band = 0.18 * h;
    const double barsTop = 0.05 * h;

    // The number's metrics are whole pixels as the text layout hints them: advances rounded, the
    // descent rounded up. Every pen position is then the first one moved by whole pixels, so each
    // digit is filled once, however often it occurs.
    const double size = 0.8 * band;
    const double scale = size / kUnitsPerEm;
    auto advance = [&](char c) { return std::round(kGlyphs[c - '0'].advance * scale); };
    double textWidth = 0;
    for (char c : digits) textWidth += advance(c);
    const double baseline = h - std::ceil(kDescent * scale);
    const int textTop =
        std::clamp(static_cast<int>(std::floor(baseline - kAscent * scale)), 0, H - 1);
    const int textRows = H - textTop;
    const double start = (W - textWidth) / 2;
    const double fraction = start - std::floor(start);

    // Each row's levels of the guards and the other bars, by how much of the row they cover.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> levels(static_cast<std::size_t>(H));
    std::vector<bool> fading(static_cast<std::size_t>(textRows));
    for (int y = 0; y < H; ++y) {
        const std::uint8_t guard = level(rowShare(y, barsTop, h - 0.5 * band));
        const std::uint8_t bar = level(rowShare(y, barsTop, h - band));
        levels[static_cast<std::size_t>(y)] = {guard, bar};
        if (y >= textTop)
            fading[static_cast<std::size_t>(y - textTop)] =
                (guard != 0 && guard != 255) || (bar != 0 && bar != 255);
    }

    std::array<std::optional<DigitTile>, 10> tiles;
    struct Placed {
        const DigitTile* tile;
        int column;  // the picture column of the tile's first column
    };
    std::vector<Placed> placed;
    double pen = std::floor(start);
    for (char c : digits) {
        std::optional<DigitTile>& tile = tiles[static_cast<std::size_t>(c - '0')];
        if (!tile) tile = digitTile(c - '0', fraction, baseline - textTop, scale, textRows, fading);
        placed.push_back({&*tile, static_cast<int>(pen) + tile->left});
        pen += advance(c);
    }

    // The rows of bars without the number, one per pair of levels the guards and bars take.
    auto isGuard = [&](std::size_t i) {
        return i < 3 || (i + 2 >= n / 2 && i <= n / 2 + 2) || i + 3 >= n;
    };
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<std::uint8_t>> kinds;
    auto barsRow = [&](std::pair<std::uint8_t, std::uint8_t> rowLevels) -> const std::uint8_t* {
        auto [kind, made] = kinds.try_emplace(rowLevels);
        std::vector<std::uint8_t>& row = kind->second;
        if (!made) return row.data();
        const auto [guardLevel, barLevel] = rowLevels;
        row.assign(width, 255);
        for (std::size_t i = 0; i < n;) {
            if (bits[i] != '1') {
                ++i;
                continue;
            }
            // A bar's modules, all of one level, in one fill.
            const bool guard = isGuard(i);
            std::size_t end = i + 1;
            while (end < n && bits[end] == '1' && isGuard(end) == guard) ++end;
            std::memset(row.data() + (i + 9) * static_cast<std::size_t>(module),
                        guard ? guardLevel : barLevel,
                        (end - i) * static_cast<std::size_t>(module));
            i = end;
        }
        return row.data();
    };

    // Rows of the number with ink on them are made once each; the rest are their kind's row.
    auto inkedRow = [&](int r) {
        return std::any_of(placed.begin(), placed.end(), [&](const Placed& p) {
            const auto [first, end] = p.tile->span(r);
            return std::max(first, -p.column) < std::min(end, W - p.column);
        });
    };
    int inkedCount = 0;
    for (int r = 0; r < textRows; ++r) inkedCount += inkedRow(r);
    std::vector<std::uint8_t> inked(width * static_cast<std::size_t>(inkedCount));
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(H));
    std::uint8_t* next = inked.data();
    for (int y = 0; y < H; ++y) {
        const auto rowLevels = levels[static_cast<std::size_t>(y)];
        const std::uint8_t* base = barsRow(rowLevels);
        rows[static_cast<std::size_t>(y)] = base;
        const int r = y - textTop;
        if (r < 0 || !inkedRow(r)) continue;
        std::uint8_t* row = next;
        next += width;
        std::memcpy(row, base, width);
        rows[static_cast<std::size_t>(y)] = row;
        // Over bars of black and white alone, each pixel takes the darker level; a row where the
        // bars fade in or out works each level out.
        for (const Placed& p : placed) {
            const auto [first, end] = p.tile->span(r);
            const int from = std::max(first, -p.column), to = std::min(end, W - p.column);
            if (from >= to) continue;
            const auto at = static_cast<std::size_t>(r - p.tile->top);
            std::uint8_t* out = row + p.column;
            if (!fading[static_cast<std::size_t>(r)]) {
                const std::uint8_t* ink =
                    p.tile->overWhite.data() + at * static_cast<std::size_t>(p.tile->width);
                darken(out + from, ink + from, to - from);
            } else {
                const float* c = p.tile->coverage[at].data();
                for (int x = from; x < to; ++x) out[x] = over(out[x], c[x]);
            }
        }
    }
    return encodeGreyPng(rows, W);
}

bool asciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

ToolResult retailBarcode(const ToolInput& input, const std::string& mode, const Params& params) {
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

}  // namespace quorvant
