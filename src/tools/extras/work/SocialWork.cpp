// The "socialcard" tool's work: a quote drawn on a picture of one of six fixed sizes, in one of
// four colour themes, the text shrunk in steps until it fits.
#include <array>
#include <cmath>

#include "base/Utf8.hpp"
#include "core/module/ModuleWork.hpp"
#include "platform/draw/Draw.hpp"
#include "platform/draw/Paint.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/design/RGB.hpp"

namespace quorvant {

namespace {

constexpr std::size_t kMaxCharacters = 10'000;

struct Size {
    const char* id;
    int width;
    int height;
};

// The declared sizes only: any other "WxH" would size the canvas from outside input.
constexpr std::array<Size, 6> kSizes = {{{"1080x1080", 1080, 1080},
                                         {"1080x1350", 1080, 1350},
                                         {"1080x1920", 1080, 1920},
                                         {"1200x675", 1200, 675},
                                         {"1200x627", 1200, 627},
                                         {"1200x630", 1200, 630}}};

DrawColor grey(double level, double alpha = 1) {
    return {level, level, level, alpha};
}

DrawColor drawColor(const RGB& c) {
    return {c.r, c.g, c.b, c.a};
}

struct Theme {
    DrawColor background, text, byline;
    bool bar = false;
};

double ceilHeight(const std::string& text, double width, double size, double weight) {
    return std::ceil(Draw::paragraphHeight(text, width, size, weight));
}

ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                   const ToolContext&) {
    const std::string text(unicode::trim(input.text()));
    if (text.empty()) throw ToolError::invalidInput("Type the text for the image.");
    if (utf8::codePointCount(text) > kMaxCharacters)
        throw ToolError::invalidInput("The text is longer than 10,000 characters.");
    const Size* size = nullptr;
    for (const Size& s : kSizes)
        if (mode == s.id) size = &s;
    if (!size) throw ToolError::unknownMode(mode);

    const double W = size->width, H = size->height, S = std::min(W, H);
    const double m = 0.1 * S, boxWidth = W - 2 * m;
    const double available = H - 2 * m - 0.08 * H;

    const std::string& theme = params["theme"];
    const RGB accent = RGB::parse(params["accent"]).value_or(RGB{0, 0, 0, 1});
    Theme colours{grey(1), grey(0.09), grey(0.4), theme == "light"};
    if (theme == "dark") colours = {grey(0.04), grey(0.93), grey(0.63), true};
    if (theme == "accent" || theme == "gradient")
        colours = {drawColor(accent), grey(1), grey(1, 0.75), false};
    const bool centered = params["align"] == "center";
    const std::string& author = params["author"];

    // Fit: the first of the sizes f, 0.92 f, 0.92² f … whose text is no taller than the room,
    // tried while the size is above 16; the first size at or below 16 is taken as it is. Text
    // grows with its size, so the first fitting size is found by halving the range of steps:
    // a few layouts instead of one per step (a long text takes long to lay out).
    const double f0 = 0.11 * S;
    int last = 0;
    for (double x = f0; x > 16; x *= 0.92) ++last;
    const auto sizeAt = [&](int k) {
        double x = f0;
        for (int i = 0; i < k; ++i) x *= 0.92;
        return x;
    };
    int lo = 0, hi = last;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (ceilHeight(text, boxWidth, sizeAt(mid), 0.3) <= available)
            hi = mid;
        else
            lo = mid + 1;
    }
    const double f = sizeAt(lo);
    const double T = ceilHeight(text, boxWidth, f, 0.3);
    const double R = author.empty() ? 0 : 0.6 * f;
    // Layout in top-down pixels; the canvas counts from the bottom, so tops become H − y.
    const double yt = (H - T) / 2 - R;

    Canvas canvas(size->width, size->height);
    if (!canvas.valid()) throw ToolError::failed("Couldn\u2019t create the image.");
    {
        Painter painter(canvas);
        if (theme == "gradient") {
            const std::optional<RGB> parsed = RGB::parse(params["accent"]);
            RGB end = accent;
            if (parsed) {
                RGB mixed{accent.r + (0.5 - accent.r) * 0.6, accent.g + (0.0 - accent.g) * 0.6,
                          accent.b + (0.8 - accent.b) * 0.6, 1};
                end = RGB::parse(mixed.hex()).value_or(mixed);
            }
            // From the bottom-left corner to the top-right one.
            painter.fillLinearGradient(0, 0, W, H, drawColor(accent), drawColor(end));
        } else {
            painter.fillRect(0, 0, W, H, colours.background);
        }
    }
    if (colours.bar) {
        const double b = std::max(0.08 * f, 4.0);
        const double left = centered ? W / 2 - f : m;
        Draw::fillRect(canvas, left, H - (yt - 0.5 * f), 2 * f, b, drawColor(accent));
    }
    Draw::paragraph(canvas, text, m, H - (yt - 1), boxWidth, f, colours.text, 0.3, centered);
    if (!author.empty()) {
        const double ya = yt + T + 0.7 * f;
        Draw::paragraph(canvas, author, m, H - (ya - 1), boxWidth, 0.42 * f, colours.byline, 0,
                        centered);
    }
    std::vector<std::uint8_t> png = canvas.png();
    if (png.empty()) throw ToolError::failed("Couldn\u2019t create the image.");
    return ToolResult::makeImage(std::move(png));
}

// One row per size: the sizes are the card's modes.
std::vector<ModeWork> sizeRows() {
    std::vector<ModeWork> rows;
    for (const Size& s : kSizes) rows.push_back({s.id, perform});
    return rows;
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK_ROWS("socialcard", quorvant::sizeRows);
