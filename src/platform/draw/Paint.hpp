// Filling shapes and gradients on a Canvas. Coordinates count from the bottom-left corner with y
// upwards, as the tools describe their pictures; the flip to cairo's top-left origin is made here.
#pragma once

#include <memory>
#include <vector>

#include "platform/draw/Draw.hpp"

namespace quorvant {

struct DrawPoint {
    double x = 0, y = 0;
};

class Painter {
  public:
    explicit Painter(Canvas& canvas);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Whether drawing still works (cairo turns every later call into nothing after a failure).
    bool ok() const;
    // Shapes on whole pixels need no smoothing: with it off, edges stay crisp.
    void setSmoothing(bool on);

    // Later shapes are drawn about the point (x, y) turned by `degrees`, counter-clockwise as the
    // picture is seen; both add to what was set before.
    void translate(double x, double y);
    void rotate(double degrees);

    void fillRect(double x, double y, double width, double height, DrawColor color);
    // The ellipse inscribed in the rectangle.
    void fillEllipse(double x, double y, double width, double height, DrawColor color);
    // A linear gradient from `from` at (x0, y0) to `to` at (x1, y1), continued with the end colours
    // beyond both ends, over the whole canvas.
    void fillLinearGradient(double x0, double y0, double x1, double y1, DrawColor from,
                            DrawColor to);
    // A radial gradient centred at (cx, cy) from `centre` at radius 0 to `edge` at `radius`,
    // nothing beyond it, drawn over what is there.
    void fillRadialGradient(double cx, double cy, double radius, DrawColor centre, DrawColor edge);
    // `tile` repeated without end in the current coordinates (turned and moved as set above), one
    // copy with its bottom-left corner at (x, y), painted over the whole canvas. The cost does not
    // grow with the number of copies.
    void fillRepeating(const Canvas& tile, double x, double y);

    // A line through the points in order, `lineWidth` wide, with round joins and ends.
    void strokePolyline(const std::vector<DrawPoint>& points, double lineWidth, DrawColor color);
    // The polygon the points outline, closed back to the first.
    void fillPolygon(const std::vector<DrawPoint>& points, DrawColor color);
    // The part of the ring about (cx, cy) between radii `inner` and `outer`, from angle `from` to
    // `to` in radians, counter-clockwise from the x axis as the picture is seen.
    void fillRingSector(double cx, double cy, double inner, double outer, double from, double to,
                        DrawColor color);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvant
