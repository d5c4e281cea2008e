// The filter tool's looks, each a short chain of effects with values derived from the parameters.
// The film looks (noir, chrome, fade, instant, transfer), vignette, halftone, sketch, comic,
// crystallize and grain are small algorithms of our own in the image layer.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/tool/DeclaredParams.hpp"
#include "platform/img/Effects.hpp"
#include "tools/design/RGB.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each value stands for one mode string in the table below and has one case in `apply`. A new look
// needs all three: without its table entry the mode is unknown, and without its case it ends at
// the throw after the switch.
enum class Step {
    mono,
    noir,
    sepia,
    invert,
    chrome,
    fade,
    instant,
    transfer,
    posterize,
    threshold,
    blur,
    sharpen,
    vignette,
    pixelate,
    halftone,
    edges,
    sketch,
    comic,
    crystal,
    emboss,
    duotone,
    colorize,
    grain,
    adjust,
    cb
};

// Built on the first call and kept for the life of the program. The map is ordered by key, so a
// walk over it gives the modes alphabetically, not in the order written here.
const std::map<std::string, Step>& steps() {
    static const std::map<std::string, Step> byMode = {{"mono", Step::mono},
                                                       {"noir", Step::noir},
                                                       {"sepia", Step::sepia},
                                                       {"invert", Step::invert},
                                                       {"chrome", Step::chrome},
                                                       {"fade", Step::fade},
                                                       {"instant", Step::instant},
                                                       {"transfer", Step::transfer},
                                                       {"posterize", Step::posterize},
                                                       {"threshold", Step::threshold},
                                                       {"blur", Step::blur},
                                                       {"sharpen", Step::sharpen},
                                                       {"vignette", Step::vignette},
                                                       {"pixelate", Step::pixelate},
                                                       {"halftone", Step::halftone},
                                                       {"edges", Step::edges},
                                                       {"sketch", Step::sketch},
                                                       {"comic", Step::comic},
                                                       {"crystal", Step::crystal},
                                                       {"emboss", Step::emboss},
                                                       {"duotone", Step::duotone},
                                                       {"colorize", Step::colorize},
                                                       {"grain", Step::grain},
                                                       {"adjust", Step::adjust},
                                                       {"cb", Step::cb}};
    return byMode;
}

// Text that does not parse is no error: the look carries on with the fallback, whose channels the
// callers give in the range 0 to 1.
EffectColor colorOr(const std::string& text, EffectColor fallback) {
    std::optional<RGB> parsed = RGB::parse(text);
    if (!parsed) return fallback;
    return {parsed->r, parsed->g, parsed->b};
}

// Each row holds the weights of the three input channels for one output channel. Every row adds up
// to 1 within 0.001, as in 0.367 + 0.861 - 0.228 = 1, so greys stay grey and white stays white;
// keep that sum when changing a weight.
ImgEffects::Matrix visionMatrix(const std::string& type) {
    if (type == "deutan")
        return {{{0.367, 0.861, -0.228}, {0.280, 0.673, 0.047}, {-0.012, 0.043, 0.969}}};
    if (type == "tritan")
        return {{{1.256, -0.077, -0.179}, {-0.078, 0.931, 0.148}, {0.005, 0.691, 0.304}}};
    // Three equal rows give all channels the same luminance, with the Rec. 709 weights, so the
    // result is grey.
    if (type == "achroma")
        return {{{0.2126, 0.7152, 0.0722}, {0.2126, 0.7152, 0.0722}, {0.2126, 0.7152, 0.0722}}};
    // Any type not named above, an empty one included, ends here instead of failing.
    return {{{0.152, 1.053, -0.205}, {0.115, 0.786, 0.099}, {-0.004, -0.048, 1.052}}};
}

// The corrections run in a fixed order, each on the result of the one before, so swapping two can
// change the picture. The first call always runs; each of the others is skipped at its neutral
// value.
Image adjusted(const Image& image, const Params& params) {
    auto n = [&](const char* id) { return imagework::number(params, id); };
    // Zero is neutral for all three: it gives an offset of 0 and factors of 1. Brightness 50
    // becomes 0.25, contrast 50 becomes 1.5 and saturation -100 becomes 0.
    Image x = ImgEffects::colorControls(image, n("brightness") / 200, 1 + n("contrast") / 100,
                                        1 + n("saturation") / 100);
    if (n("hue") != 0) x = ImgEffects::hueAdjust(x, n("hue") * kPi / 180);
    if (n("exposure") != 0) x = ImgEffects::exposure(x, n("exposure") / 33);
    // Neutral is 100 here, not 0. A value of 200 gives the exponent 0.5; the floor of 10 keeps the
    // exponent at 10 or below and rules out a division by zero.
    if (n("gamma") != 100) x = ImgEffects::gamma(x, 100 / std::max(n("gamma"), 10.0));
    // Each unit moves the second value by 30: a temperature of 50 gives 6500 - 1500 = 5000, and
    // -50 gives 8000.
    if (n("temperature") != 0) x = ImgEffects::temperature(x, 6500, 6500 - 30 * n("temperature"));
    return x;
}

}  // namespace

// Reads the same table as `apply`, so a look listed here is always found there.
std::vector<std::string> ImageFilters::looks() {
    std::vector<std::string> modes;
    for (const auto& [mode, step] : steps()) modes.push_back(mode);
    return modes;
}

// Finds the step for the mode, then runs its one effect chain on the image. A mode outside the
// table throws before any parameter is read.
Image ImageFilters::apply(const std::string& mode, const Image& image, const Params& params) {
    auto found = steps().find(mode);
    if (found == steps().end()) throw ToolError::unknownMode(mode);
    const Step step = found->second;
    // The amount sizes blur, pixel, cell and dot kernels: past the declared 100 % they would grow
    // without end. Read only by the looks that take it, in the modes the declaration shows it in.
    static const ImageFilters tool;
    const auto a = [&] { return declared::checkedNumber(tool, params, mode, "amount") / 100; };
    // Sizes in pixels are taken as a share of the longer side, so a look keeps its proportions at
    // any resolution. At amount 50, blur gets 0.5 * 4000 / 50 = 40 for a 4000 pixel side and 10
    // for a 1000 pixel side.
    const double L = std::max(image.width(), image.height());
    switch (step) {
        case Step::mono:
            return ImgEffects::mono(image);
        case Step::noir:
            return ImgEffects::noir(image);
        case Step::sepia:
            // The floor keeps a trace of the effect at amount 0.
            return ImgEffects::sepia(image, std::max(a(), 0.05));
        case Step::invert:
            return ImgEffects::invert(image);
        case Step::chrome:
            return ImgEffects::look(image, ImgEffects::Look::chrome);
        case Step::fade:
            return ImgEffects::look(image, ImgEffects::Look::fade);
        case Step::instant:
            return ImgEffects::look(image, ImgEffects::Look::instant);
        case Step::transfer:
            return ImgEffects::look(image, ImgEffects::Look::transfer);
        case Step::posterize:
            // More amount means a smaller value: 0 gives 16, 50 gives 9 and 100 gives 2, so it
            // never drops below 2.
            return ImgEffects::posterize(image, (1 - a()) * 14 + 2);
        case Step::threshold:
            return ImgEffects::threshold(image, a());
        case Step::blur:
            return Img::blur(image, a() * L / 50);
        case Step::sharpen:
            return ImgEffects::sharpen(image, 2 * a(), 2.5);
        case Step::vignette:
            return ImgEffects::vignette(image, 2 * a(), 1.5);
        case Step::pixelate:
            // Small pictures or low amounts would give cells too small to show: 0.1 * 400 / 25 =
            // 1.6 is raised to 2. Halftone and crystal have a floor of 3 for the same reason.
            return ImgEffects::pixelate(image, std::max(a() * L / 25, 2.0));
        case Step::halftone:
            return ImgEffects::halftone(image, std::max(a() * L / 60, 3.0), 0.7, 0.4);
        case Step::edges:
            return ImgEffects::edges(image, 5);
        case Step::sketch:
            return ImgEffects::sketch(image, 1.5, 0.1, 50, 0.07);
        case Step::comic:
            return ImgEffects::comic(image);
        case Step::crystal:
            return ImgEffects::crystallize(image, std::max(a() * L / 40, 3.0));
        case Step::emboss:
            // The nine weights add up to 1, so with a bias of 0 flat areas keep their brightness
            // and only edges stand out.
            return ImgEffects::convolveMono(image, {-2, -1, 0, -1, 1, 1, 0, 1, 2}, 0);
        case Step::duotone:
            return ImgEffects::falseColor(image, colorOr(params["c1"], {0, 0, 0}),
                                          colorOr(params["c2"], {1, 1, 1}));
        case Step::colorize:
            return ImgEffects::monochrome(image, colorOr(params["tint"], {0, 0.44, 0.95}), 1);
        case Step::grain:
            return ImgEffects::grain(image, 0.35 * a());
        case Step::adjust:
            return adjusted(image, params);
        case Step::cb:
            return ImgEffects::matrix(image, visionMatrix(params["cbType"]));
    }
    // Every step returns from its case, so this is reached only by a step that has none.
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
