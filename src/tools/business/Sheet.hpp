// The one typography of the documents the tools draw themselves: near-black text, grey labels,
// light grey hairlines and the interface font at a size and weight.
#pragma once

namespace quorvant {

// A colour with straight channels 0…1.
struct SheetColor {
    double r = 0, g = 0, b = 0, a = 1;
    static constexpr SheetColor grey(double level, double alpha = 1) {
        return {level, level, level, alpha};
    }
};

// A font request: the interface font (fontconfig's sans-serif) at `size` points with a weight
// trait from −1 to 1 (0 regular, 0.3 for headings, labels and emphasised totals).
struct SheetFont {
    double size = 10;
    double weight = 0;
};

struct Sheet {
    static constexpr SheetColor ink = SheetColor::grey(0.09);
    static constexpr SheetColor muted = SheetColor::grey(0.42);
    static constexpr SheetColor rule = SheetColor::grey(0.88);
    static constexpr SheetFont font(double size, double weight) { return {size, weight}; }
};

}  // namespace quorvant
