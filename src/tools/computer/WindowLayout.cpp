/*
 * Computes the target rectangle of a window from a mode, the displays and the window's present
 * frame. place finds the display holding the window's centre and passes its visible area to rect,
 * or handles "next" itself by carrying the window's relative position to another display. Display
 * rectangles are flipped into window coordinates before any share is taken, so the y axis points
 * down in all results.
 */
#include "tools/computer/WindowLayout.hpp"

#include <algorithm>
#include <cmath>

namespace quorvant {

namespace {

LayoutRect toWindowCoordinates(const LayoutRect& r, double primaryHeight) {
    // The top edge becomes the origin: with a primary height of 1080, a rectangle at y 0 and 1040
    // high lands at y 40.
    return {r.x, primaryHeight - r.maxY(), r.width, r.height};
}

LayoutRect integral(const LayoutRect& r) {
    // Rounding outwards leaves no gap between neighbours, though they may overlap by a pixel: on a
    // width of 1366 the first third spans 0 to 456 and the second 455 to 911.
    double x0 = std::floor(r.x), y0 = std::floor(r.y);
    double x1 = std::ceil(r.maxX()), y1 = std::ceil(r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

LayoutRect WindowLayout::rect(const std::string& mode, const LayoutRect& visible,
                              double primaryHeight, const LayoutRect& current) {
    const LayoutRect v = toWindowCoordinates(visible, primaryHeight);
    const double x = v.x, y = v.y, w = v.width, h = v.height;
    const double half = 0.5, third = 1.0 / 3.0, twoThirds = 2.0 / 3.0;
    LayoutRect r;
    if (mode == "left")
        r = {x, y, w * half, h};
    else if (mode == "right")
        r = {x + w * half, y, w * half, h};
    else if (mode == "top")
        r = {x, y, w, h * half};
    else if (mode == "bottom")
        r = {x, y + h * half, w, h * half};
    else if (mode == "tl")
        r = {x, y, w * half, h * half};
    else if (mode == "tr")
        r = {x + w * half, y, w * half, h * half};
    else if (mode == "bl")
        r = {x, y + h * half, w * half, h * half};
    else if (mode == "br")
        r = {x + w * half, y + h * half, w * half, h * half};
    else if (mode == "third1")
        r = {x, y, w * third, h};
    else if (mode == "third2")
        r = {x + w * third, y, w * third, h};
    else if (mode == "third3")
        r = {x + w * twoThirds, y, w * third, h};
    else if (mode == "twothirds")
        r = {x, y, w * twoThirds, h};
    else if (mode == "max")
        r = {x, y, w, h};
    else if (mode == "almost")
        r = {x + w * 0.05, y + h * 0.05, w * 0.9, h * 0.9};
    else {
        // The window keeps its size unless it exceeds the visible area: 800 wide on a display 1920
        // wide, it starts 560 in.
        const double cw = std::min(w, current.width), ch = std::min(h, current.height);
        r = {v.midX() - cw / 2, v.midY() - ch / 2, cw, ch};
    }
    return integral(r);
}

std::optional<LayoutRect> WindowLayout::place(const std::string& mode,
                                              const std::vector<LayoutScreen>& screens,
                                              const LayoutRect& window) {
    if (screens.empty()) return std::nullopt;
    const double primaryHeight = screens.front().frame.height;
    // The centre is flipped the other way, into screen coordinates, because the display frames it
    // is tested against are still in those.
    const double cx = window.midX(), cy = primaryHeight - window.midY();
    std::size_t chosen = 0;  // the main display when the centre is on none
    std::optional<std::size_t> containing;
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].frame.contains(cx, cy)) {
            containing = i;
            break;
        }
    if (containing) chosen = *containing;
    if (mode != "next") return rect(mode, screens[chosen].visible, primaryHeight, window);

    // Wraps round after the last display: of three, index 2 leads to (2 + 1) % 3 = 0. A single
    // display is its own target.
    const std::size_t target = screens.size() < 2 ? chosen : (chosen + 1) % screens.size();
    const std::size_t source = containing.value_or(target);
    const LayoutRect s = toWindowCoordinates(screens[source].visible, primaryHeight);
    const LayoutRect d = toWindowCoordinates(screens[target].visible, primaryHeight);
    // The offset is kept as a fraction of the visible area: 480 in on a width of 1920 is 0.25,
    // which becomes 640 on a width of 2560. An empty area gives 0 instead of a division by zero.
    const double rx = s.width > 0 ? (window.x - s.x) / s.width : 0;
    const double ry = s.height > 0 ? (window.y - s.y) / s.height : 0;
    // The size is capped to the new display but not scaled, and unlike the results of rect this
    // one is not made integral.
    return LayoutRect{d.x + rx * d.width, d.y + ry * d.height, std::min(d.width, window.width),
                      std::min(d.height, window.height)};
}

}  // namespace quorvant
