// Charts drawn with cairo and pango through the draw layer: the title, then the plot with its
// axes (values on the trailing side, labels below) or the ring of a pie, then the legend.
// Layout is worked out in points from the top-left corner and drawn at twice the size.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/util/Number.hpp"
#include "platform/draw/Paint.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "tools/intelligence/Chart.hpp"

namespace quorvant::chart {

namespace {

// Canvas pixels per layout point. The budget check in drawChart() multiplies by 4, the square of
// this, so the two must change together.
constexpr double kScale = 2;
constexpr double kAxisFont = 11;
constexpr double kLegendFont = 12;
constexpr double kSpacing = 16;
constexpr double kSemibold = 0.3;

DrawColor withAlpha(DrawColor c, double a) {
    c.a = a;
    return c;
}

// Colours repeat once the palette runs out. Legend and marks agree only because both pass the
// index that distinct() gave the name.
DrawColor seriesColor(std::size_t i) {
    return kPalette[i % kPalette.size()];
}

// Names in order of first appearance, and each point's index among them.
struct Distinct {
    std::vector<std::string> names;
    // One entry per point, in the points' order, so names[of[i]] is the key of points[i].
    std::vector<std::size_t> of;
};

// Labels Jan, Feb, Jan give names {Jan, Feb} and of {0, 1, 0}. The hash map keeps this near linear
// in the number of points.
template <typename Key>
Distinct distinct(const std::vector<ChartTool::Point>& points, Key key) {
    Distinct d;
    std::unordered_map<std::string, std::size_t> seen;
    d.of.reserve(points.size());
    for (const ChartTool::Point& p : points) {
        const std::string& name = key(p);
        // names.size() is read before the name is appended, so a new name is stored with the index
        // it is about to get. For a known name the map stays as it is.
        auto [it, added] = seen.try_emplace(name, d.names.size());
        if (added) d.names.push_back(name);
        d.of.push_back(it->second);
    }
    return d;
}

// Drawing in points from the top-left corner onto the doubled canvas.
class Surface {
  public:
    Surface(Canvas& canvas, double height) : canvas_(canvas), painter_(canvas), height_(height) {}

    // The canvas counts y upwards from its bottom edge, the layout downwards from the top. With a
    // height of 400, the point (10, 30) lands on pixel (20, 740).
    DrawPoint at(double x, double y) const { return {x * kScale, (height_ - y) * kScale}; }
    bool ok() const { return painter_.ok() && canvas_.valid(); }
    Painter& painter() { return painter_; }

    // Measures at canvas size and scales back, so callers can lay out in points.
    TextSize measure(const std::string& text, double size, double weight) {
        TextSize s = Draw::text(canvas_, text, 0, 0, size * kScale, {}, weight, true);
        return {s.width / kScale, s.height / kScale};
    }
    // A line of text with its box's top-left corner at (x, top).
    void text(const std::string& text, double x, double top, double size, DrawColor color,
              double weight, TextSize measured) {
        // The canvas wants the lower edge of the box, hence the measured height. It must come from
        // measure() with the same text, size and weight, or the line shifts vertically.
        Draw::text(canvas_, text, x * kScale, (height_ - top - measured.height) * kScale,
                   size * kScale, color, weight, false);
    }
    void rect(double x, double top, double width, double height, DrawColor color) {
        // Callers may pass empty boxes: bars() relies on this for cells that have values on only
        // one side of zero.
        if (width <= 0 || height <= 0) return;
        painter_.fillRect(x * kScale, (height_ - top - height) * kScale, width * kScale,
                          height * kScale, color);
    }

  private:
    Canvas& canvas_;
    Painter painter_;
    double height_;
};

// In layout points with y growing downwards, so bottom() is larger than y.
struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
};

// A linear map from values to points.
struct Scale {
    // from may be larger than to, which is how the value axis turns upwards: with lo 0, hi 100,
    // from 300 and to 100, the value 25 maps to 250. hi must differ from lo, or the division
    // fails.
    double lo = 0, hi = 1, from = 0, to = 1;
    double operator()(double v) const { return from + (v - lo) / (hi - lo) * (to - from); }
};

std::string tickText(double v, double step) {
    const int digits =
        step > 0 ? std::clamp(static_cast<int>(-std::floor(std::log10(step))), 0, 8) : 0;
    // Rounding can leave a tiny remainder, perhaps a negative one, where a tick should be zero; it
    // is cleared before formatting.
    if (std::fabs(v) < step * 1e-9) v = 0;
    return locale::formatDecimal(v, digits).value_or(number::shortest(v));
}

// Widens the range to include zero, so bars and areas have their baseline on the axis.
std::vector<double> valueTicks(double lo, double hi, double length) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    // Happens only when both ends are zero, as for data that is all zeros; the axis then runs from
    // 0 to 1.
    if (hi - lo <= 0) hi = lo + 1;
    // Aims at one interval per 60 points of length: 300 points ask for 5, and very short or long
    // axes are held to 2 and 10.
    return niceTicks(lo, hi, std::clamp(static_cast<int>(length / 60), 2, 10));
}

// The legend's rows at the bottom of `box`; returns the height it took. Items that do not fit in
// three rows are left out rather than pushed over the chart.
double legend(Surface& s, const std::vector<std::string>& names, const Box& box, DrawColor text) {
    const double rowHeight = kLegendFont * 1.5, dot = 8, gap = 14;
    struct Item {
        std::size_t index;
        double x;
        int row;
        TextSize size;
    };
    std::vector<Item> items;
    double x = box.x;
    int row = 0;
    // The legend may take about a third of the box, but gets at least one row. A box 120 points
    // high allows 120 / 3 / 18, rounded down to 2 rows.
    const int maxRows = std::max(1, std::min(3, static_cast<int>(box.height / 3 / rowHeight)));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const TextSize size = s.measure(names[i], kLegendFont, 0);
        const double width = dot + 5 + size.width;
        // The first test lets a name wider than the whole box stand alone at the start of a row;
        // without it, such a name would leave an empty row behind.
        if (x > box.x && x + width > box.right()) {
            // Stops at the first name that does not fit, so later and shorter names are dropped
            // too and the legend shows an unbroken run from the start.
            if (++row >= maxRows) break;
            x = box.x;
        }
        items.push_back({i, x, row, size});
        x += width + gap;
    }
    // Taken from the last item kept, because row has already moved past the limit when the loop
    // above breaks off.
    const int rows = items.empty() ? 0 : items.back().row + 1;
    const double height = rows * rowHeight;
    // The rows hang from the bottom edge, so nothing can be drawn until their number is known;
    // that is why measuring and drawing are separate passes.
    const double top = box.bottom() - height;
    for (const Item& item : items) {
        const double rowTop = top + item.row * rowHeight;
        const DrawPoint c = s.at(item.x + dot / 2, rowTop + rowHeight / 2);
        // at() has already converted the centre to pixels. The radius in pixels is dot * kScale /
        // 2, which equals dot only while kScale is 2.
        s.painter().fillEllipse(c.x - dot, c.y - dot, dot * kScale, dot * kScale,
                                seriesColor(item.index));
        s.text(names[item.index], item.x + dot + 5, rowTop + (rowHeight - item.size.height) / 2,
               kLegendFont, text, 0, item.size);
    }
    return height;
}

// The value axis on the trailing side with its gridlines; returns the plot box left for marks.
struct Axes {
    Box plot;
    Scale y;
};

// The labels are measured before anything is placed, since the widest one decides how much width
// is left for the plot. bottomReserve keeps room below it for the category or x labels.
Axes valueAxis(Surface& s, const Box& area, double lo, double hi, double bottomReserve,
               DrawColor text) {
    const double height = std::max(area.height - bottomReserve, 1.0);
    const std::vector<double> ticks = valueTicks(lo, hi, height);
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
    std::vector<std::string> labels;
    std::vector<TextSize> sizes;
    double widest = 0;
    for (double t : ticks) {
        labels.push_back(tickText(t, step));
        sizes.push_back(s.measure(labels.back(), kAxisFont, 0));
        widest = std::max(widest, sizes.back().width);
    }
    Axes a;
    // The 8 points are the gap of 6 before the labels and 2 to spare. An area 500 wide with a
    // widest label of 30 leaves a plot of 462, and the labels run from 468 to at most 498.
    a.plot = {area.x, area.y, std::max(area.width - widest - 8, 1.0), height};
    // The outer ticks, not the data, set the range, so the first gridline lies on the plot's
    // bottom edge and the last on its top edge.
    a.y = {ticks.front(), ticks.back(), a.plot.bottom(), a.plot.y};
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const double y = a.y(ticks[i]);
        // The zero line is drawn stronger than the other gridlines because bars and areas start
        // from it.
        const bool zero = std::fabs(ticks[i]) < step * 1e-9;
        s.rect(a.plot.x, y - 0.25, a.plot.width, zero ? 1 : 0.5,
               withAlpha(text, zero ? 0.5 : 0.18));
        s.text(labels[i], a.plot.right() + 6, y - sizes[i].height / 2, kAxisFont, text, 0,
               sizes[i]);
    }
    return a;
}

// Category labels centred under their bands, every k-th one when they would overlap.
void categoryLabels(Surface& s, const std::vector<std::string>& names, const Box& plot,
                    DrawColor text) {
    if (names.empty()) return;
    const double band = plot.width / static_cast<double>(names.size());
    std::size_t longest = 1;
    for (const std::string& n : names) longest = std::max(longest, n.size());
    // The width is estimated from the longest name in bytes, capped at 24, so labels that are
    // skipped need no measuring. Ten bytes give 74 points; with bands of 30 that is 2.47, rounded
    // up to every third label.
    const double guess = std::min<double>(longest, 24) * kAxisFont * 0.6 + 8;
    const std::size_t every =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(guess / std::max(band, 1e-6))));
    for (std::size_t i = 0; i < names.size(); i += every) {
        const TextSize size = s.measure(names[i], kAxisFont, 0);
        // lines() and areas() place their points with the same half-band offset, which keeps each
        // label under its mark.
        const double centre = plot.x + band * (static_cast<double>(i) + 0.5);
        s.text(names[i], centre - size.width / 2, plot.bottom() + 5, kAxisFont, text, 0, size);
    }
}

// The centre is in canvas pixels, as at() returns it, but size is in points. Shapes repeat after
// four series.
void symbol(Painter& p, DrawPoint c, double size, std::size_t shape, DrawColor color) {
    const double r = size * kScale / 2;
    switch (shape % 4) {
        case 0:
            p.fillEllipse(c.x - r, c.y - r, 2 * r, 2 * r, color);
            break;
        case 1:
            // A side of 1.7 r gives the square an area of 2.89 r², close to the circle's 3.14 r².
            p.fillRect(c.x - r * 0.85, c.y - r * 0.85, r * 1.7, r * 1.7, color);
            break;
        case 2:
            p.fillPolygon(
                {{c.x, c.y + r * 1.1}, {c.x - r, c.y - r * 0.7}, {c.x + r, c.y - r * 0.7}}, color);
            break;
        default:
            p.fillPolygon({{c.x, c.y + r}, {c.x + r, c.y}, {c.x, c.y - r}, {c.x - r, c.y}}, color);
    }
}

// Per category and series, the values summed (points repeating both are stacked).
struct Grid {
    Distinct categories, series;
    // Kept apart so that opposite signs in one cell do not cancel: 5 and -3 become a bar up to 5
    // and another down to -3.
    std::vector<double> positive, negative;  // [category × series count + series]
    // Tells a cell without points from one whose values add up to zero.
    std::vector<bool> present;
    std::size_t at(std::size_t c, std::size_t s) const { return c * series.names.size() + s; }
};

// The arrays hold a cell for each pairing of category and series, also those without points, so
// their size is the product of the two counts.
Grid grid(const std::vector<ChartTool::Point>& points) {
    Grid g;
    g.categories =
        distinct(points, [](const ChartTool::Point& p) -> const std::string& { return p.label; });
    g.series =
        distinct(points, [](const ChartTool::Point& p) -> const std::string& { return p.series; });
    const std::size_t n = g.categories.names.size() * g.series.names.size();
    g.positive.assign(n, 0);
    g.negative.assign(n, 0);
    g.present.assign(n, false);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::size_t k = g.at(g.categories.of[i], g.series.of[i]);
        (points[i].value >= 0 ? g.positive : g.negative)[k] += points[i].value;
        g.present[k] = true;
    }
    return g;
}

void bars(Surface& s, const std::vector<ChartTool::Point>& points, const Box& area,
          DrawColor text) {
    const Grid g = grid(points);
    const std::size_t nc = g.categories.names.size(), ns = g.series.names.size();
    double lo = 0, hi = 0;
    // The range comes from the sums, not from single values: two points of 40 and 30 in one cell
    // need an axis that reaches 70.
    for (std::size_t k = 0; k < g.positive.size(); ++k) {
        hi = std::max(hi, g.positive[k]);
        lo = std::min(lo, g.negative[k]);
    }
    const Axes a = valueAxis(s, area, lo, hi, kAxisFont * 1.6 + 5, text);
    const double band = a.plot.width / static_cast<double>(nc);
    // A tenth of the band stays free on each side. With a band of 100 and two series, the bars are
    // 40 wide and start at 10 and 50.
    const double group = band * 0.8, bar = group / static_cast<double>(ns);
    for (std::size_t c = 0; c < nc; ++c) {
        for (std::size_t j = 0; j < ns; ++j) {
            const std::size_t k = g.at(c, j);
            if (!g.present[k]) continue;
            const double x = a.plot.x + band * static_cast<double>(c) + band * 0.1 +
                             bar * static_cast<double>(j);
            const double zero = a.y(0);
            const double top = a.y(g.positive[k]), bottom = a.y(g.negative[k]);
            // One box rises from zero to the positive sum and one falls to the negative sum. A
            // side without values has no height, and rect() skips it.
            s.rect(x, top, bar, zero - top, seriesColor(j));
            s.rect(x, zero, bar, bottom - zero, seriesColor(j));
        }
    }
    categoryLabels(s, g.categories.names, a.plot, text);
}

// Values are not summed here: points that repeat a label and series share an x position and are
// joined by a vertical stroke. Each path follows the input order, and a category the series lacks
// is bridged by a straight line.
void lines(Surface& s, const std::vector<ChartTool::Point>& points, const Box& area,
           DrawColor text) {
    const Distinct categories =
        distinct(points, [](const ChartTool::Point& p) -> const std::string& { return p.label; });
    const Distinct series =
        distinct(points, [](const ChartTool::Point& p) -> const std::string& { return p.series; });
    double lo = 0, hi = 0;
    for (const ChartTool::Point& p : points) {
        lo = std::min(lo, p.value);
        hi = std::max(hi, p.value);
    }
    const Axes a = valueAxis(s, area, lo, hi, kAxisFont * 1.6 + 5, text);
    const double band = a.plot.width / static_cast<double>(categories.names.size());
    std::vector<std::vector<DrawPoint>> paths(series.names.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        paths[series.of[i]].push_back(s.at(
            a.plot.x + band * (static_cast<double>(categories.of[i]) + 0.5), a.y(points[i].value)));
    // Symbols shrink once a series averages 200 points or more: 1000 points in 4 series make 250
    // each, so size 4.
    const double symbolSize = paths.empty() || points.size() / paths.size() < 200 ? 7 : 4;
    for (std::size_t j = 0; j < paths.size(); ++j) {
        // The line goes first so that its symbols lie on top of it. Later series cover earlier
        // ones.
        s.painter().strokePolyline(paths[j], 2 * kScale, seriesColor(j));
        for (const DrawPoint& p : paths[j]) symbol(s.painter(), p, symbolSize, j, seriesColor(j));
    }
    categoryLabels(s, categories.names, a.plot, text);
}

void areas(Surface& s, const std::vector<ChartTool::Point>& points, const Box& area,
           DrawColor text) {
    const Grid g = grid(points);
    const std::size_t nc = g.categories.names.size(), ns = g.series.names.size();
    // Each series stacks on the ones before it, positive values upwards and negative downwards.
    std::vector<double> top(nc * ns), base(nc * ns);
    double lo = 0, hi = 0;
    for (std::size_t c = 0; c < nc; ++c) {
        double up = 0, down = 0;
        for (std::size_t j = 0; j < ns; ++j) {
            const std::size_t k = g.at(c, j);
            // Unlike in bars(), opposite signs within one cell do cancel here. An empty cell adds
            // 0, so the area narrows to nothing at that category.
            const double v = g.positive[k] + g.negative[k];
            // For the values 5, -2 and 3, the series span 0 to 5, 0 to -2 and 5 to 8, and this
            // category needs a range from -2 to 8.
            double& stack = v >= 0 ? up : down;
            base[k] = stack;
            stack += v;
            top[k] = stack;
        }
        hi = std::max(hi, up);
        lo = std::min(lo, down);
    }
    const Axes a = valueAxis(s, area, lo, hi, kAxisFont * 1.6 + 5, text);
    const double band = a.plot.width / static_cast<double>(nc);
    for (std::size_t j = 0; j < ns; ++j) {
        std::vector<DrawPoint> outline;
        outline.reserve(2 * nc);
        for (std::size_t c = 0; c < nc; ++c)
            outline.push_back(
                s.at(a.plot.x + band * (static_cast<double>(c) + 0.5), a.y(top[g.at(c, j)])));
        // Walks back along the base to close the outline. The test happens before the decrement,
        // so index 0 is still visited and the unsigned counter does not wrap inside the loop.
        for (std::size_t c = nc; c-- > 0;)
            outline.push_back(
                s.at(a.plot.x + band * (static_cast<double>(c) + 0.5), a.y(base[g.at(c, j)])));
        s.painter().fillPolygon(outline, seriesColor(j));
    }
    categoryLabels(s, g.categories.names, a.plot, text);
}

// The x position is the label read as a number by ChartTool::parse(); a label that is not a number
// counts as 0, for the range as well as for the point.
void scatter(Surface& s, const std::vector<ChartTool::Point>& points, const Box& area,
             DrawColor text) {
    const Distinct series =
        distinct(points, [](const ChartTool::Point& p) -> const std::string& { return p.series; });
    double xlo = 0, xhi = 0, lo = 0, hi = 0;
    for (const ChartTool::Point& p : points) {
        xlo = std::min(xlo, p.x.value_or(0));
        xhi = std::max(xhi, p.x.value_or(0));
        lo = std::min(lo, p.value);
        hi = std::max(hi, p.value);
    }
    const Axes a = valueAxis(s, area, lo, hi, kAxisFont * 1.6 + 5, text);
    // The value axis has to come first, because the width of its labels decides how wide the x
    // axis can be.
    const std::vector<double> xt = valueTicks(xlo, xhi, a.plot.width);
    const double step = xt.size() > 1 ? xt[1] - xt[0] : 1;
    const Scale x{xt.front(), xt.back(), a.plot.x, a.plot.right()};
    for (double t : xt) {
        const double px = x(t);
        s.rect(px - 0.25, a.plot.y, 0.5, a.plot.height, withAlpha(text, 0.18));
        const std::string label = tickText(t, step);
        const TextSize size = s.measure(label, kAxisFont, 0);
        // The labels of the outer ticks would stick out by half their width; the clamp shifts them
        // back inside the area.
        s.text(label, std::clamp(px - size.width / 2, area.x, area.right() - size.width),
               a.plot.bottom() + 5, kAxisFont, text, 0, size);
    }
    for (std::size_t i = 0; i < points.size(); ++i)
        symbol(s.painter(), s.at(x(points[i].x.value_or(0)), a.y(points[i].value)), 8, 0,
               seriesColor(series.of[i]));
}

// Each point gets its own sector, but the colour goes by label, so repeated labels share a colour
// and match the legend.
void ring(Surface& s, const std::vector<ChartTool::Point>& points, const Box& area) {
    const Distinct labels =
        distinct(points, [](const ChartTool::Point& p) -> const std::string& { return p.label; });
    double total = 0;
    // Negative values count as zero, both here and in the shares, so the shares add up to one.
    for (const ChartTool::Point& p : points) total += std::max(p.value, 0.0);
    const double outer = std::min(area.width, area.height) / 2;
    if (total <= 0 || outer <= 0) return;
    const double inner = outer * 0.55;
    const DrawPoint centre = s.at(area.x + area.width / 2, area.y + area.height / 2);
    // Sectors run clockwise from twelve o'clock, each drawn 1.5 points short at both sides.
    const double inset = 1.5 / outer;
    double done = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double share = std::max(points[i].value, 0.0) / total;
        // Angles grow anticlockwise, so the clockwise sector begins at to and ends at from. A
        // first share of 0.25 runs, insets aside, from π/2 down to 0, the upper right quarter.
        const double from = M_PI / 2 - (done + share) * 2 * M_PI + inset;
        const double to = M_PI / 2 - done * 2 * M_PI - inset;
        // Advances even if the sector is too thin to survive its insets and is not drawn, so the
        // sectors after it keep their places.
        done += share;
        if (to > from)
            s.painter().fillRingSector(centre.x, centre.y, inner * kScale, outer * kScale, from, to,
                                       seriesColor(labels.of[i]));
    }
}

}  // namespace

DrawColor textColor(bool dark) {
    const double w = dark ? 0.93 : 0.09;
    return {w, w, w, 1};
}

DrawColor backgroundColor(bool dark) {
    const double w = dark ? 0.04 : 1.0;
    return {w, w, w, 1};
}

// Rounds the range outwards to multiples of a round step. For 0 to 87 and a target of 5, raw is
// 17.4 and power is 10, so the step becomes 20 and the ticks run from 0 to 100. The target is a
// guide, not a limit.
std::vector<double> niceTicks(double lo, double hi, int target) {
    // Written as a negation so that NaN is caught as well as an empty or reversed range.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return {lo, lo + 1};
    target = std::max(target, 1);
    const double raw = (hi - lo) / target;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power * 10;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        // The slack keeps a raw step just above a round one from jumping to the next: 20.01 still
        // takes 20, not 25.
        if (power * m >= raw * 0.999) {
            step = power * m;
            break;
        }
    }
    // The small offsets absorb division error, so a bound that already lies on a multiple gains no
    // extra step: a quotient of 3.0000000001 is rounded up to 3, not 4.
    const double first = std::floor(lo / step + 1e-9) * step;
    const double last = std::ceil(hi / step - 1e-9) * step;
    std::vector<double> ticks;
    // Repeated addition drifts, so the end has some tolerance. The cap of 100 ends the loop even
    // if adding the step no longer changes t.
    for (double t = first; t <= last + step * 1e-6 && ticks.size() < 100; t += step)
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    // Scale divides by the distance between the first and last tick, so there must be two.
    if (ticks.size() < 2) ticks.push_back(first + step);
    return ticks;
}

// Returns null for an unusable size, no points or a drawing failure, which drawChart() reports as
// an error. The title, then the legend, take their share of the area, and the chart gets what is
// left.
std::unique_ptr<Canvas> render(const std::vector<ChartTool::Point>& points, const std::string& kind,
                               const std::string& title, bool dark, double width, double height) {
    if (!(width > 0) || !(height > 0) || points.empty()) return nullptr;
    const int pixelsWide = static_cast<int>(std::lround(width * kScale));
    const int pixelsHigh = static_cast<int>(std::lround(height * kScale));
    // A positive size can still round to no pixels: 0.2 points become 0.4 and then 0.
    if (pixelsWide < 1 || pixelsHigh < 1) return nullptr;
    auto canvas = std::make_unique<Canvas>(pixelsWide, pixelsHigh);
    if (!canvas->valid()) return nullptr;
    Surface s(*canvas, height);
    const DrawColor text = textColor(dark);
    s.rect(0, 0, width, height, backgroundColor(dark));

    // Margin and title size follow the width alone: a chart 600 wide has a margin of 20 and a
    // title of 15 points.
    const double pad = width / 30;
    Box area{pad, pad, width - 2 * pad, height - 2 * pad};
    if (!title.empty()) {
        const double size = width / 40;
        const TextSize t = s.measure(title, size, kSemibold);
        s.text(title, area.x, area.y, size, text, kSemibold, t);
        area.y += t.height + kSpacing;
        area.height -= t.height + kSpacing;
    }
    if (area.width > 0 && area.height > 0) {
        const bool pie = kind == "pie";
        // Must use the same key as the drawing function below, so that both number the names alike
        // and the colours match. The spelled-out return type hands back a reference instead of
        // copying each string.
        const Distinct keys =
            distinct(points, [pie](const ChartTool::Point& p) -> const std::string& {
                return pie ? p.label : p.series;
            });
        if (pie || keys.names.size() > 1) {
            // The legend sits at the bottom edge, so only the height shrinks. It has to be drawn
            // before the chart, which needs to know the space left.
            const double used = legend(s, keys.names, area, text);
            area.height -= used + (used > 0 ? 10 : 0);
        }
        if (area.height > 0) {
            // A kind that matches none of the names is drawn as bars.
            if (pie)
                ring(s, points, area);
            else if (kind == "line")
                lines(s, points, area, text);
            else if (kind == "area")
                areas(s, points, area, text);
            else if (kind == "scatter")
                scatter(s, points, area, text);
            else
                bars(s, points, area, text);
        }
    }
    // Drawing errors are checked once, after all the steps, so a canvas with a failed painter is
    // not returned.
    if (!s.ok()) return nullptr;
    return canvas;
}

}  // namespace quorvant::chart
