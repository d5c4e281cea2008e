// Drawing chart points as a picture: the palette, the themes, nice axis steps and the five kinds
// of chart, on a canvas twice the size in points.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/Draw.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

namespace quorvant::chart {

// The series colours, taken in order of first appearance and repeated past the sixth.
inline constexpr std::array<DrawColor, 6> kPalette = {{{0.0, 0.44, 0.95, 1},
                                                       {0.47, 0.16, 0.79, 1},
                                                       {0.96, 0.28, 0.46, 1},
                                                       {0.96, 0.62, 0.05, 1},
                                                       {0.09, 0.64, 0.29, 1},
                                                       {0.4, 0.4, 0.4, 1}}};

DrawColor textColor(bool dark);
DrawColor backgroundColor(bool dark);

// Axis marks from about `target` steps of 1, 2, 2.5 or 5 times a power of ten covering lo…hi,
// the first at or below lo and the last at or above hi.
std::vector<double> niceTicks(double lo, double hi, int target);

// The chart of `points` drawn on a (2 × width) × (2 × height) canvas. `kind` is a mode id; any
// other id draws bars. None when the size leaves nothing to draw on or the canvas cannot be
// made; callers check the size against the pixel budget first.
std::unique_ptr<Canvas> render(const std::vector<ChartTool::Point>& points, const std::string& kind,
                               const std::string& title, bool dark, double width, double height);

}  // namespace quorvant::chart
