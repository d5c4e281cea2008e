// Drawing on bitmaps over cairo, pango and fontconfig: a canvas and one line of text. Positions
// are given as the tools describe them, from the bottom-left corner with y upwards; the flip to
// the library's top-left origin happens here, once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// cairo's drawing context, for lines drawn on pages that another layer makes.
struct _cairo;

namespace quorvant {

// A colour with straight channels 0…1.
struct DrawColor {
    double r = 0, g = 0, b = 0, a = 1;
};

// An 8-bit RGBA bitmap, transparent at first, each side at least 1 pixel.
class Canvas {
  public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const;
    int height() const;
    // Whether the bitmap could be made (the library refuses sides past 32767 pixels).
    bool valid() const;

    // Later drawing is moved by (dx, dy), or turned counter-clockwise by `radians` about the
    // current origin, on top of what is set already; `resetTransform` goes back to none.
    void translate(double dx, double dy);
    void rotate(double radians);
    void resetTransform();
    // Straight RGBA bytes, top row first.
    std::vector<std::uint8_t> rgba() const;
    // The picture as a PNG file's bytes, in the smallest lossless form `encodePng` chooses; empty
    // when encoding fails.
    std::vector<std::uint8_t> png() const;

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

struct TextSize {
    double width = 0;
    double height = 0;  // ascent + descent
    double descent = 0;
};

// The face a line is set in: a fontconfig family with a weight trait from −1 to 1 (0 regular, 0.3
// semibold, 0.5 bold, 0.6 heavy), oblique or upright. A character the family lacks is drawn from
// the first installed font fontconfig finds that has it.
struct DrawFace {
    std::string family = "sans-serif";
    double weight = 0;
    bool oblique = false;
};

class Draw {
  public:
    // One line of `text` in the interface font (fontconfig's sans-serif) at `size` pixels, with a
    // weight trait from −1 to 1 (0 regular, 0.3 semibold, 0.5 bold, 0.6 heavy), its box's
    // lower-left corner at (x, y). Returns the line's size; with `measureOnly` draws nothing.
    static TextSize text(Canvas& canvas, const std::string& text, double x, double y, double size,
                         DrawColor color, double weight, bool measureOnly);
    // The line drawn with its box's lower-left corner at each point `next` gives, until it
    // returns false; laid out once for all of them.
    static void textRepeated(Canvas& canvas, const std::string& text, double size, DrawColor color,
                             double weight, const std::function<bool(double& x, double& y)>& next);
    // The same line's outline stroked `lineWidth` pixels wide (half of it outside the letters).
    static void textOutline(Canvas& canvas, const std::string& text, double x, double y,
                            double size, DrawColor color, double weight, double lineWidth);
    // A picture of width × height from premultiplied RGBA bytes (top row first), its lower-left
    // corner at (x, y), blended over what is there.
    static void image(Canvas& canvas, const std::vector<std::uint8_t>& premultipliedRgba, int width,
                      int height, double x, double y);
    static void fillRect(Canvas& canvas, double x, double y, double width, double height,
                         DrawColor color);

    // `text` wrapped at `boxWidth` in the interface font at `size` pixels and `weight`, each line
    // aligned left or centred in the box (line breaks in the text start new lines): the height of
    // its lines.
    static double paragraphHeight(const std::string& text, double boxWidth, double size,
                                  double weight);
    // Draws that paragraph with its box's upper-left corner at (x, top); text past the box's
    // height or the canvas is drawn as far as the canvas goes.
    static void paragraph(Canvas& canvas, const std::string& text, double x, double top,
                          double boxWidth, double size, DrawColor color, double weight,
                          bool centered);

    // The same line on a drawing context whose coordinates run from the bottom-left corner, y
    // upwards (a PDF page's overlay): its size as `textOn` would draw it there.
    static TextSize measureOn(_cairo* context, const std::string& text, double size, double weight);
    // Draws it with its box's lower-left corner at (x, y), measured from an origin moved to
    // (originX, originY) and turned counter-clockwise by `radians`; the context is left as it
    // was.
    static TextSize textOn(_cairo* context, const std::string& text, double x, double y,
                           double size, DrawColor color, double weight, double originX = 0,
                           double originY = 0, double radians = 0);
    // The same in a chosen face.
    static TextSize measureOn(_cairo* context, const std::string& text, double size,
                              const DrawFace& face);
    static TextSize textOn(_cairo* context, const std::string& text, double x, double y,
                           double size, DrawColor color, const DrawFace& face);

    // The largest size up to `size` at which a line is at most `width` wide, as `widthAt` measures
    // it at a size (the faces drawn, fallback faces and shaping included); `size` when it fits.
    static double fittingSize(const std::function<double(double size)>& widthAt, double size,
                              double width);

    // The characters of `text` that no installed font can draw in `face` or in any font it falls
    // back to, each once, in the order they come; empty when the whole text can be drawn. Such a
    // character would be drawn as an empty box.
    static std::string undrawable(const std::string& text, const DrawFace& face = {});
};

}  // namespace quorvant
