// Where the erase tool erases: a corner stamp sized in percent of the image, or an area written
// as four percentages.
#include <charconv>
#include <cmath>

#include "tools/intelligence/IntelligenceTools.hpp"

namespace quorvant {

namespace {

// The finite decimal numbers among the pieces of `text` split at commas and spaces.
std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ',' || text[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = text.find_first_of(", ", i);
        if (end == std::string::npos) end = text.size();
        const char* first = text.data() + i;
        const char* last = text.data() + end;
        if (first != last && *first == '+') ++first;
        double v = 0;
        auto [ptr, ec] = std::from_chars(first, last, v);
        // Infinity and not-a-number count as no number at all.
        if (ec == std::errc() && ptr == last && std::isfinite(v)) out.push_back(v);
        i = end;
    }
    return out;
}

}  // namespace

EraseTool::Area EraseTool::area(const std::string& mode, const Params& params, int width,
                                int height) {
    const double W = width, H = height;
    if (mode == "corner") {
        double s = params.number("size") / 100;
        if (!std::isfinite(s)) s = 0;
        const double w = 1.8 * s * W, h = s * H;
        const std::string& corner = params["corner"];
        if (corner == "bl") return {0, H - h, w, h};
        if (corner == "tr") return {W - w, 0, w, h};
        if (corner == "tl") return {0, 0, w, h};
        return {W - w, H - h, w, h};
    }
    const std::vector<double> n = numbers(params["rect"]);
    if (n.size() != 4)
        throw ToolError::invalidInput("Area needs four numbers: x, y, width, height (percent).");
    return {n[0] * W / 100, n[1] * H / 100, n[2] * W / 100, n[3] * H / 100};
}

}  // namespace quorvant
