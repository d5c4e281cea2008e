// Where a window goes for each layout: pure arithmetic on rectangles. Frames of windows are in
// window coordinates (origin at the top-left of the primary display, y downwards); display frames
// are in screen coordinates (origin at the bottom-left of the primary display, y upwards).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvant {

struct LayoutRect {
    double x = 0, y = 0, width = 0, height = 0;
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool contains(double px, double py) const {
        return px >= x && px < maxX() && py >= y && py < maxY();
    }
    bool operator==(const LayoutRect&) const = default;
};

struct LayoutScreen {
    LayoutRect frame;    // screen coordinates
    LayoutRect visible;  // screen coordinates, without panels
};

struct WindowLayout {
    // The layout table: the mode's share of the visible frame, in window coordinates, made
    // integral (origin rounded down, far edges up). Unknown modes centre the window.
    static LayoutRect rect(const std::string& mode, const LayoutRect& visible, double primaryHeight,
                           const LayoutRect& current);
    // The whole placement for a window frame on a list of displays (the primary first, which is
    // also the main one); "next" moves it to the following display, keeping its relative place.
    // Nothing when there is no display.
    static std::optional<LayoutRect> place(const std::string& mode,
                                           const std::vector<LayoutScreen>& screens,
                                           const LayoutRect& window);
};

}  // namespace quorvant
