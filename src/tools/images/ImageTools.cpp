/*
 * Declares the image tools and joins them to the modules that do the pixel work. A constructor
 * here fills a declaration with modes, parameters, hints, a preview line and slider tunings, and
 * those parts are tied together only by their string keys. When a tool runs, ImagePlainTool fills
 * in default parameters and hands the whole input to its module, while ImageFileTool sends one
 * file at a time and takes one path back. The converter and the compressor work out their modes
 * from the format table at each call, through a set of writable types that a test can replace
 * under a lock. Retail barcodes made of plain ASCII text skip the module and are built directly.
 */
#include "tools/images/ImageTools.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/ModuleNames.hpp"
#include "core/examples/PreviewText.hpp"
#include "core/guide/ParamTune.hpp"
#include "core/module/ToolModules.hpp"
#include "platform/img/ImageFormats.hpp"
#include "tools/images/RetailWork.hpp"

namespace quorvant {

namespace {

using P = ToolParameter;

// Accepts several files unless told otherwise; ImageInspect passes false to take a single one.
InputKind imageFiles(bool multiple = true) {
    return InputKind::files({FileType::image()}, multiple);
}

// Every format of the table with a writer.
std::set<std::string> own() {
    // Collects identifiers, not choices, because writableModes looks formats up by identifier. A
    // std::set drops duplicates, so two rows of the table that share an identifier count once.
    std::set<std::string> ids;
    for (const ImageFormat& f : imgformats::all())
        if (f.writer != ImageWriter::none) ids.insert(f.identifier);
    return ids;
}

// A static inside a function is built on the first call, and C++ makes that safe between threads.
// The lock therefore exists whenever a caller asks for it, even while other globals are still
// being set up.
std::mutex& overrideLock() {
    static std::mutex lock;
    return lock;
}

// Hold overrideLock while touching this value, as both callers do. No value means that the table
// decides; a present but empty set is different and means that no type can be written, which
// leaves writableModes with nothing to offer.
std::optional<std::set<std::string>>& overridden() {
    static std::optional<std::set<std::string>> types;
    return types;
}

// The formats of the table that tools offer and `chosen` picks, in the table's order, each under
// its choice and title, kept when its type can be written; the set is asked afresh each time.
std::vector<ToolMode> writableModes(bool (*chosen)(const ImageFormat&)) {
    // One copy is taken before the loop, so the whole list is judged against the same set even if
    // a test swaps the override meanwhile. The lock is already released here, and the loop works
    // on its own data.
    const std::set<std::string> writable = ImageFormats::writableTypes();
    std::vector<ToolMode> kept;
    // A format must pass three tests: it has a choice, the caller's filter picks it, and its
    // identifier is in the writable set. The choice becomes the mode id, which the workers later
    // use as the file extension.
    for (const ImageFormat& f : imgformats::all())
        if (!f.choice.empty() && chosen(f) && writable.count(f.identifier))
            kept.push_back({f.choice, f.title});
    return kept;
}

// What the converter says of each format it offers, from the table.
std::vector<ModeText> formatHints() {
    // Writability is not checked here, unlike in writableModes. The converter's constructor calls
    // this once, while its modes are computed per call, so a hint may name a format that modes()
    // leaves out at that moment.
    std::vector<ModeText> hints;
    for (const ImageFormat& f : imgformats::all())
        if (!f.choice.empty() && !f.hint.empty()) hints.push_back({f.choice, f.hint});
    return hints;
}

}  // namespace

// Returns a copy made under the lock, so the caller can keep reading it after another thread
// changes the override. An override replaces the table's answer completely; the two sets are never
// merged.
std::set<std::string> ImageFormats::writableTypes() {
    std::lock_guard guard(overrideLock());
    return overridden() ? *overridden() : own();
}

// Passing no value brings the table's own answer back. The change shows at the next call of
// modes() on the converter or the compressor, because neither keeps its list, so a test that sets
// an override should clear it again afterwards.
void ImageFormats::setWritableForTesting(std::optional<std::set<std::string>> types) {
    std::lock_guard guard(overrideLock());
    overridden() = std::move(types);
}

// The short form for tools whose work lives in the image module. ImageGenerator, QRCodeTool and
// BarcodeTool use the other constructor and name their module themselves.
ImagePlainTool::ImagePlainTool(ToolDeclaration declaration)
    : ImagePlainTool(std::move(declaration), kImageModule) {}

ToolResult ImagePlainTool::perform(const ToolInput& input, const std::string& mode,
                                   const Params& params, const ToolContext& context) const {
    // The storage is declared here, outside the call expression, so that whatever withDefaults
    // places in it lives until the module has finished.
    Params storage;
    return ModuleTool::perform(input, mode, withDefaults(params, storage), context);
}

// Names the module that process() below calls. Keep the two in step: if process() moves to another
// module, this list has to follow.
std::vector<std::string> ImageFileTool::otherWorkModules() const {
    return {kImageModule};
}

// Wraps the single file as an input of its own, so the worker sees exactly one file however many
// the user dropped. This is why workers such as compressImage can start with imagework::oneFile.
Path ImageFileTool::process(const Path& file, const std::string& mode, const Params& params,
                            const ToolContext& context) const {
    ToolResult r = ToolModules::perform(kImageModule, *this, ToolInput::makeFiles({file}), mode,
                                        params, context);
    // The kind is tested first, so files() is asked only of a result that holds files. The empty
    // check matters as well, because front() on an empty list is undefined behaviour.
    if (r.kind() != ToolResult::Kind::files || r.files().empty())
        throw ToolError::failed("The image module returned no file.");
    // Only the first path is passed on. A tool built on this class must therefore put its whole
    // output for one input behind one path, which may be a folder, as the tiles of ImageSplit are.
    return r.files().front();
}

namespace {

// The mode id doubles as the file extension, so "png" gives "IMG_2041.heic →
// IMG_2041-converted.png". The view is copied into a string first because a std::string and a
// string_view can't be joined with + here.
std::string imgconvertPreview(std::string_view mode, const Params&) {
    const std::string m(mode);
    return "IMG_2041.heic → IMG_2041-converted." + m;
}

}  // namespace

// No modes or parameters are listed in this declaration, since both are computed by the overrides
// below. Adding a writable format with a choice to the table is enough to make it appear here.
ImageConvert::ImageConvert()
    : ImageFileTool({.id = ImageConvert::kId,
                     .title = "Convert images",
                     .symbol = "arrow.triangle.2.circlepath",
                     .category = ToolCategory::images,
                     .summary = "PNG, JPEG, HEIC, WebP, TIFF, GIF, BMP and more. One file or "
                                "hundreds.",
                     .keywords = {"heic to jpg", "png to jpg", "webp", "format", "batch convert",
                                  "image converter"},
                     .inputKind = imageFiles(),
                     .hints = formatHints(),
                     .preview = imgconvertPreview,
                     .previewsResult = true,
                     .warnsWhenLarger = true}) {}

// The filter lets everything through, so what remains is decided by the table's choices and by the
// writable set alone.
std::vector<ToolMode> ImageConvert::modes() const {
    return writableModes([](const ImageFormat&) { return true; });
}

// The quality parameter is tied to the modes whose table entry has a quality setting, and that set
// is built from modes(), so a format that can't be written now is not named there either. Keeping
// metadata has no such list and applies to every format.
std::vector<ToolParameter> ImageConvert::parameters() const {
    std::set<std::string> lossy;
    // The lookup result is dereferenced at once, so every choice offered as a mode must also be a
    // suffix that bySuffix finds. Keep this in mind when giving a format a new choice in the
    // table.
    for (const auto& m : modes())
        if (imgformats::bySuffix(m.id)->quality) lossy.insert(m.id);
    return {P::number("quality", "Quality %", 90, 1, 100, 1, lossy),
            P::toggle("keepMeta", "Keep metadata", true)};
}

namespace {

// Shows the output name for a sample photo of 4032 × 3024, a 4:3 picture. The suffix is the new
// size, so the text follows the parameters as they change.
std::string imgresizePreview(std::string_view mode, const Params& p) {
    using namespace preview;
    if (mode == "fit") {
        // The longer side is the width here, and the height follows from the 4:3 shape in whole
        // numbers: 1600 gives 1600 * 3 / 4 = 1200, so the name ends in "1600x1200". The limits
        // repeat those of the "max" parameter.
        long long side = bounded(p, "max", 1, 20000);
        return "photo.jpg (4032 × 3024) → photo-" + std::to_string(side) + "x" +
               std::to_string(side * 3 / 4) + ".jpg";
    }
    if (mode == "percent") {
        double pct = p.number("pct");
        // NaN needs its own test because every comparison with it is false, so std::clamp would
        // hand it back unchanged. It becomes 1, the lowest percentage; other values are held
        // between 1 and 1000. With 50 the name shows 2016x1512.
        pct = std::isnan(pct) ? 1 : std::clamp(pct, 1.0, 1000.0);
        return "photo.jpg (4032 × 3024) → photo-" + guidenum::intText(4032 * pct / 100) + "x" +
               guidenum::intText(3024 * pct / 100) + ".jpg";
    }
    // Reached by exact mode, the only one left. The two numbers are used as given, without the 4:3
    // shape, so the defaults read "photo-1200x630.jpg".
    return "photo.jpg → photo-" + std::to_string(p.integer("w")) + "x" +
           std::to_string(p.integer("h")) + ".jpg";
}

// Each entry pairs parameter ids with a function that sets up their control. The ids must match
// those declared in the constructor below.
std::vector<ParamTuning> imgresizeTuning() {
    using namespace tune;
    return {
        {{"max"},
         [](ParamTune& r) {
             // The slider covers 64 to 4096, a narrower span than the parameter's own 1 to 20000,
             // so that everyday sizes are not squeezed into a small part of the track.
             r.unit("px").slider(64, 4096).presets(edgeSizes()).caption(longestEdge);
         }},
        {{"pct"},
         [](ParamTune& r) {
             // The parameter itself goes up to 1000, but the slider stops at 200, which is also
             // the highest preset.
             r.slider(1, 200)
                 .presets({{"25%", 25}, {"50%", 50}, {"75%", 75}, {"200%", 200}})
                 .caption([](double x) -> R {
                     // The example picture is 4000 × 3000 because its numbers stay round: 33 gives
                     // 1320 × 990. The warning about softness is added only above 100, so at
                     // exactly 100 the size is shown alone.
                     return "e.g. 4000 × 3000 → " + F(std::round(4000 * x / 100), 2) + " × " +
                            F(std::round(3000 * x / 100), 2) +
                            (x > 100 ? " · enlarging softens detail" : "");
                 });
         }},
        {{"w"}, [](ParamTune& r) { r.unit("px").slider(16, 4096).presets(pxWidths()); }},
        {{"h"}, [](ParamTune& r) { r.unit("px").slider(16, 4096).presets(pxHeights()); }},
    };
}

}  // namespace

// The last argument of each parameter names the modes it belongs to: "max" to fit, "pct" to
// percent, and width, height and fill to exact. The fill choice makes sense only there, because
// the other two modes keep the proportions. Renaming a mode means changing it in these sets, in
// the hints and in imgresizePreview together.
ImageResize::ImageResize()
    : ImageFileTool(
          {.id = ImageResize::kId,
           .title = "Resize images",
           .symbol = "arrow.up.left.and.arrow.down.right",
           .category = ToolCategory::images,
           .summary = "Fit within a size, scale by percent, or set exact dimensions.",
           .keywords = {"scale", "shrink", "dimensions", "width", "height", "batch resize",
                        "thumbnail"},
           .modes = {{"fit", "Fit within"}, {"percent", "Percent"}, {"exact", "Exact size"}},
           .parameters =
               {P::number("max", "Longest side (px)", 1600, 1, 20000, 1,
                          std::set<std::string>{"fit"}),
                P::number("pct", "Scale %", 50, 1, 1000, 1, std::set<std::string>{"percent"}),
                P::number("w", "Width", 1200, 1, 20000, 1, std::set<std::string>{"exact"}),
                P::number("h", "Height", 630, 1, 20000, 1, std::set<std::string>{"exact"}),
                P::choice("fill", "When ratio differs",
                          {{"crop", "Crop to fill"}, {"pad", "Pad"}, {"stretch", "Stretch"}},
                          "crop", std::set<std::string>{"exact"})},
           .inputKind = imageFiles(),
           .hints = {{"fit", "Keeps proportions. The longer side shrinks to the size you set."},
                     {"exact", "Forces exact pixels. Choose how to handle a different shape."}},
           .preview = imgresizePreview,
           .tuning = imgresizeTuning(),
           .previewsResult = true}) {}

namespace {

// The two file sizes are fixed sample text and do not react to the quality or the size cap; only
// the extension changes with the mode.
std::string imgcompressPreview(std::string_view mode, const Params&) {
    const std::string m(mode);
    return "photo.png (6.2 MB) → photo-compressed." + m + " (≈ 0.9 MB)";
}

std::vector<ParamTuning> imgcompressTuning() {
    using namespace tune;
    return {
        {{"max"},
         [](ParamTune& r) {
             // The list starts with a "Keep" chip of 0, then takes a copy of the shared sizes, so
             // the shared list itself stays unchanged for the resize tool. Zero works as "keep"
             // because compressImage shrinks only when the cap is at least 1.
             std::vector<Preset> chips = {{"Keep", 0}};
             chips.insert(chips.end(), edgeSizes().begin(), edgeSizes().end());
             // The slider has to begin at 0, unlike the one for resizing, or the "Keep" value
             // could not be reached with it.
             r.unit("px").slider(0, 4096).presets(chips).caption(longestEdge);
         }},
    };
}

}  // namespace

// The size cap never enlarges: with the default 2560, a 4032 × 3024 photo is decoded smaller,
// while a 1920 × 1080 one is loaded as it is. Quality is a percentage that compressImage divides
// by 100, so 72 becomes 0.72. It carries no mode list and so applies to every format offered.
ImageCompress::ImageCompress()
    : ImageFileTool(
          {.id = ImageCompress::kId,
           .title = "Compress images",
           .symbol = "arrow.down.right.and.arrow.up.left",
           .category = ToolCategory::images,
           .summary = "Shrink file size with JPEG, HEIC or WebP quality and an optional size cap.",
           .keywords = {"optimize", "reduce size", "smaller", "quality", "kb"},
           .parameters = {P::number("quality", "Quality %", 72, 1, 100, 1),
                          P::number("max", "Longest side (0 = keep)", 2560, 0, 20000, 1)},
           .inputKind = imageFiles(),
           .hints = {{"jpg", "Re-encodes as JPEG. Transparent areas become white."},
                     {"heic", "Smallest files. Keeps transparency."}},
           .preview = imgcompressPreview,
           .tuning = imgcompressTuning(),
           .previewsResult = true,
           .warnsWhenLarger = true}) {}

// Only formats marked compact in the table are offered, and they must be writable too. The hints
// in the constructor use the ids "jpg" and "heic", so they depend on the table keeping those
// choices.
std::vector<ToolMode> ImageCompress::modes() const {
    return writableModes([](const ImageFormat& f) { return f.compact; });
}

namespace {

// The mode id itself is the suffix, so "flipH" gives "logo-flipH.png". Changing an id would change
// the name shown here.
std::string imgtransformPreview(std::string_view mode, const Params&) {
    const std::string m(mode);
    return "logo.png → logo-" + m + ".png";
}

std::vector<ParamTuning> imgtransformTuning() {
    using namespace tune;
    return {
        {{"radius"},
         [](ParamTune& r) {
             // The radius is a share of the shorter side. At 50 the corner arcs on a side meet in
             // its middle, so a square turns into a circle; that is also the parameter's upper
             // limit. The default of 8 gets the general sentence instead.
             r.presets({{"Subtle", 4}, {"Rounded", 12}, {"Pill", 50}}).caption([](double x) -> R {
                 if (x >= 50) return "50% turns a square into a circle";
                 return "Corner radius is " + F(x, 2) + "% of the shorter side";
             });
         }},
        {{"width"},
         [](ParamTune& r) {
             // The slider ends at 200 pixels, although the parameter takes borders up to 2000.
             r.slider(1, 200).presets({{"Hairline", 2}, {"Thin", 12}, {"Frame", 48}});
         }},
        {{"top", "right", "bottom", "left"},
         [](ParamTune& r) {
             // One entry serves all four edges, which is why the sentence says "this edge" and
             // names none.
             r.caption([](double x) -> R {
                 return "Removes " + F(x, 2) + "% of the image from this edge";
             });
         }},
        {{"tolerance"},
         [](ParamTune& r) {
             // Zero has its own sentence because no difference is allowed then. At the default of
             // 12, the text speaks of pixels within 12 of the edge color.
             r.presets({{"Exact", 0}, {"Normal", 12}, {"Loose", 40}}).caption([](double x) -> R {
                 if (x == 0) return "Only trims pixels that exactly match the edge color";
                 return "Pixels within " + F(x, 2) + " of the edge color count as border";
             });
         }},
    };
}

}  // namespace

// Angles count clockwise, so the choice "270" is titled as 90° to the left. Each crop margin stops
// at 49%, so two opposite edges take at most 98% and some of the picture is always left. The color
// belongs to the border mode alone.
ImageTransform::ImageTransform()
    : ImageFileTool(
          {.id = ImageTransform::kId,
           .title = "Rotate, flip and crop",
           .symbol = "rotate.right",
           .category = ToolCategory::images,
           .summary = "Rotate, flip, square or circle crop, rounded corners, borders and padding.",
           .keywords = {"rotate", "flip", "mirror", "crop", "circle", "round corners", "border",
                        "frame", "square", "profile picture", "trim"},
           .modes = {{"rotate", "Rotate"},
                     {"flipH", "Flip horizontal"},
                     {"flipV", "Flip vertical"},
                     {"square", "Square crop"},
                     {"circle", "Circle crop"},
                     {"rounded", "Rounded corners"},
                     {"border", "Border"},
                     {"crop", "Crop margins"},
                     {"trim", "Trim solid edges"}},
           .parameters =
               {P::choice(
                    "deg", "Angle",
                    {{"90", "90\u00b0 right"}, {"180", "180\u00b0"}, {"270", "90\u00b0 left"}},
                    "90", std::set<std::string>{"rotate"}),
                P::number("radius", "Radius %", 8, 0, 50, 1, std::set<std::string>{"rounded"}),
                P::number("width", "Width (px)", 24, 1, 2000, 1, std::set<std::string>{"border"}),
                P::text("color", "Color", "#FFFFFF", "", std::set<std::string>{"border"}),
                P::number("top", "Top %", 10, 0, 49, 1, std::set<std::string>{"crop"}),
                P::number("right", "Right %", 10, 0, 49, 1, std::set<std::string>{"crop"}),
                P::number("bottom", "Bottom %", 10, 0, 49, 1, std::set<std::string>{"crop"}),
                P::number("left", "Left %", 10, 0, 49, 1, std::set<std::string>{"crop"}),
                P::number("tolerance", "Tolerance", 12, 0, 128, 1, std::set<std::string>{"trim"})},
           .inputKind = imageFiles(),
           .hints = {{"trim", "Removes solid borders, like the white space around a scanned logo."},
                     {"crop", "Cuts a percentage off each edge."}},
           .preview = imgtransformPreview,
           .tuning = imgtransformTuning(),
           .previewsResult = true}) {}

namespace {

std::string imgfilterPreview(std::string_view mode, const Params&) {
    const std::string m(mode);
    return "portrait.jpg → portrait-" + m + ".jpg";
}

std::vector<ParamTuning> imgfilterTuning() {
    using namespace tune;
    return {
        {{"amount"},
         [](ParamTune& r) {
             // The tests run from low to high and the first match wins, so 0 must come before the
             // test for less than 30. The three presets land in different bands: 25 is a light
             // touch, 50 is clearly visible and 80 is strong.
             r.presets({{"Light", 25}, {"Medium", 50}, {"Strong", 80}}).caption([](double x) -> R {
                 if (x == 0) return "No effect";
                 if (x < 30) return "Light touch";
                 if (x < 70) return "Clearly visible";
                 return "Strong";
             });
         }},
        {{"gamma"},
         [](ParamTune& r) {
             // The neutral value is 100, not 0 as in the other adjustments. The equality test
             // comes first, so the last line only has to tell below from above.
             r.caption([](double x) -> R {
                 if (x == 100) return "100 — unchanged";
                 return x < 100 ? "Brightens midtones" : "Darkens midtones";
             });
         }},
        {{"hue"},
         [](ParamTune& r) {
             r.caption([](double x) -> R {
                 if (x == 0) return "No change";
                 // The sign is dropped from the number because the words after it give the
                 // direction: -30 reads "Rotates every color 30° toward red".
                 return "Rotates every color " + F(std::fabs(x), 2) + "° " +
                        (x > 0 ? "toward blue" : "toward red");
             });
         }},
        {{"temperature"},
         [](ParamTune& r) {
             // Zero is handled first, so the second test only has to tell a positive value from a
             // negative one.
             r.caption([](double x) -> R {
                 if (x == 0) return "0 — unchanged";
                 return x > 0 ? "Warmer, more orange" : "Cooler, more blue";
             });
         }},
    };
}

}  // namespace

// The amount slider is shared by the modes in its list; modes such as mono, noir or comic appear
// in no parameter's list and have nothing to set. The adjust group starts at neutral values, 0
// throughout and 100 for gamma. A new mode needs an entry in the mode list and, if it has a
// strength, in the set of "amount".
ImageFilters::ImageFilters()
    : ImageFileTool(
          {.id = ImageFilters::kId,
           .title = "Filters and effects",
           .symbol = "camera.filters",
           .category = ToolCategory::images,
           .summary = "Grayscale, sepia, film looks, blur, sharpen, pixelate, halftone, sketch "
                      "and color adjustments.",
           .keywords = {"grayscale", "black and white", "sepia",          "invert",
                        "posterize", "threshold",       "blur",           "sharpen",
                        "vignette",  "pixelate",        "pixel art",      "halftone",
                        "edges",     "sketch",          "comic",          "duotone",
                        "colorize",  "brightness",      "contrast",       "saturation",
                        "hue",       "exposure",        "gamma",          "noise",
                        "grain",     "emboss",          "color blindness"},
           .modes =
               {{"mono", "Grayscale"},      {"noir", "Noir"},         {"sepia", "Sepia"},
                {"invert", "Invert"},       {"chrome", "Chrome"},     {"fade", "Fade"},
                {"instant", "Instant"},     {"transfer", "Transfer"}, {"posterize", "Posterize"},
                {"threshold", "Threshold"}, {"blur", "Blur"},         {"sharpen", "Sharpen"},
                {"vignette", "Vignette"},   {"pixelate", "Pixelate"}, {"halftone", "Halftone"},
                {"edges", "Edges"},         {"sketch", "Sketch"},     {"comic", "Comic"},
                {"crystal", "Crystallize"}, {"emboss", "Emboss"},     {"duotone", "Duotone"},
                {"colorize", "Colorize"},   {"grain", "Film grain"},  {"adjust", "Adjust"},
                {"cb", "Color blindness"}},
           .parameters =
               {P::number(
                    "amount", "Amount", 50, 0, 100, 1,
                    std::set<std::string>{"sepia", "posterize", "threshold", "blur", "sharpen",
                                          "vignette", "pixelate", "halftone", "crystal", "grain"}),
                P::text("c1", "Shadows", "#1B1B3A", "", std::set<std::string>{"duotone"}),
                P::text("c2", "Highlights", "#FFD166", "", std::set<std::string>{"duotone"}),
                P::text("tint", "Color", "#0070F3", "", std::set<std::string>{"colorize"}),
                P::number("brightness", "Brightness", 0, -100, 100, 1,
                          std::set<std::string>{"adjust"}),
                P::number("contrast", "Contrast", 0, -100, 100, 1, std::set<std::string>{"adjust"}),
                P::number("saturation", "Saturation", 0, -100, 100, 1,
                          std::set<std::string>{"adjust"}),
                P::number("hue", "Hue shift\u00b0", 0, -180, 180, 1,
                          std::set<std::string>{"adjust"}),
                P::number("exposure", "Exposure", 0, -100, 100, 1, std::set<std::string>{"adjust"}),
                P::number("gamma", "Gamma", 100, 10, 300, 1, std::set<std::string>{"adjust"}),
                P::number("temperature", "Warmth", 0, -100, 100, 1,
                          std::set<std::string>{"adjust"}),
                P::choice("cbType", "Type",
                          {{"protan", "Protanopia"},
                           {"deutan", "Deuteranopia"},
                           {"tritan", "Tritanopia"},
                           {"achroma", "Achromatopsia"}},
                          "protan", std::set<std::string>{"cb"})},
           .inputKind = imageFiles(),
           .hints = {{"chrome", "Punchy, high-contrast color like Apple’s Chrome photo filter."},
                     {"fade", "Muted, low-contrast color."},
                     {"instant", "Warm, faded instant-camera look."},
                     {"transfer", "Warm vintage tones with lifted blacks."},
                     {"posterize", "Reduces the number of color levels for a flat, graphic look."},
                     {"threshold", "Pure black and white, no grays."},
                     {"halftone", "Newspaper-style dot pattern."},
                     {"crystal", "Breaks the image into stained-glass cells."},
                     {"duotone", "Maps shadows and highlights to two colors."}},
           .preview = imgfilterPreview,
           .tuning = imgfilterTuning(),
           .previewsResult = true}) {}

namespace {

// Removing metadata yields a new file with a "-clean" suffix, while viewing yields text, so the
// two samples differ in kind and not only in name.
std::string imgmetaPreview(std::string_view mode, const Params&) {
    if (mode == "strip") return "IMG_2041.jpg → IMG_2041-clean.jpg (no GPS, camera or date)";
    return "IMG_2041.jpg → camera, lens, date, GPS and size, as text";
}

}  // namespace

// Built on ImagePlainTool because viewing answers with text, and the process() step of
// ImageFileTool can return nothing but a file path.
ImageMetadata::ImageMetadata()
    : ImagePlainTool({.id = ImageMetadata::kId,
                      .title = "Image metadata",
                      .symbol = "info.circle",
                      .category = ToolCategory::images,
                      .summary = "View EXIF and GPS, or strip all metadata without re-encoding.",
                      .keywords = {"exif", "gps", "location", "remove metadata", "privacy", "strip",
                                   "camera", "viewer"},
                      .modes = {{"view", "View"}, {"strip", "Remove metadata"}},
                      .inputKind = imageFiles(),
                      .preview = imgmetaPreview}) {}

namespace {

// Both arguments are left unnamed because the suffix is the same for every mode and setting.
std::string watermarkPreview(std::string_view, const Params&) {
    return "photo.jpg → photo-watermarked.jpg";
}

std::vector<ParamTuning> watermarkTuning() {
    using namespace tune;
    return {
        {{"size"},
         [](ParamTune& r) {
             // The size is relative to the picture, so a batch of mixed photos gets marks in
             // proportion. For the default of 4, the example computes 4 * 1080 / 100 = 43.2 and
             // rounds it to 43 px.
             r.caption([](double x) -> R {
                 return "Text height is " + F(x, 2) + "% of the image height — e.g. " +
                        F(std::round(x * 1080 / 100), 2) + " px on a 1080 px photo";
             });
         }},
    };
}

}  // namespace

// Four modes share one text, while the meme mode has a top and a bottom line of its own. Size has
// no mode list and applies to all of them. Opacity and color are left out for caption and meme,
// and the corner choice belongs to the corner mode only.
ImageWatermark::ImageWatermark()
    : ImageFileTool(
          {.id = ImageWatermark::kId,
           .title = "Watermark and caption",
           .symbol = "drop",
           .category = ToolCategory::images,
           .summary = "Add text watermarks, tiled marks, caption bars or meme text. Works in "
                      "batches.",
           .keywords = {"watermark", "copyright", "text on image", "caption", "meme", "label"},
           .modes = {{"corner", "Corner mark"},
                     {"center", "Centered"},
                     {"tiled", "Tiled"},
                     {"caption", "Caption bar"},
                     {"meme", "Meme (top and bottom)"}},
           .parameters = {P::text("text", "Text", "\u00a9 Your Name", "",
                                  std::set<std::string>{"corner", "center", "tiled", "caption"}),
                          P::text("top", "Top text", "WHEN THE BUILD PASSES", "",
                                  std::set<std::string>{"meme"}),
                          P::text("bottom", "Bottom text", "ON THE FIRST TRY", "",
                                  std::set<std::string>{"meme"}),
                          P::number("size", "Size %", 4, 1, 30, 1),
                          P::number("opacity", "Opacity %", 70, 5, 100, 1,
                                    std::set<std::string>{"corner", "center", "tiled"}),
                          P::text("color", "Color", "#FFFFFF", "",
                                  std::set<std::string>{"corner", "center", "tiled"}),
                          P::choice("corner", "Corner",
                                    {{"br", "Bottom right"},
                                     {"bl", "Bottom left"},
                                     {"tr", "Top right"},
                                     {"tl", "Top left"}},
                                    "br", std::set<std::string>{"corner"})},
           .inputKind = imageFiles(),
           .preview = watermarkPreview,
           .tuning = watermarkTuning(),
           .previewsResult = true}) {}

namespace {

// The last line serves both stitching modes, side by side and stacked. Only the grid reads a
// parameter: its default of 3 gives "(3 columns)".
std::string imgcombinePreview(std::string_view mode, const Params& p) {
    if (mode == "gif") return "frame1.png, frame2.png, frame3.png → frame1-animated.gif";
    if (mode == "sprite") return "icon1.png … icon9.png → icon1-sprite.png + CSS";
    if (mode == "grid")
        return "a.png + b.png + c.png → a-grid.png (" + std::to_string(p.integer("cols")) +
               " columns)";
    return "a.png + b.png + c.png → a-stitched.png";
}

std::vector<ParamTuning> imgcombineTuning() {
    using namespace tune;
    return {
        {{"gap"},
         [](ParamTune& r) {
             r.slider(0, 100).presets({{"None", 0}, {"Tight", 8}, {"Airy", 32}});
         }},
        {{"cell"},
         [](ParamTune& r) {
             // The slider stops at 2000, half of what the parameter allows. Its lower end, 16,
             // equals the parameter's own minimum.
             r.slider(16, 2000)
                 .presets({{"Icon", 64}, {"Small", 256}, {"Medium", 400}, {"Large", 1024}})
                 .caption([](double x) -> R {
                     return "Each image is fit into a " + F(x, 2) + " × " + F(x, 2) + " px square";
                 });
         }},
        {{"cols"}, [](ParamTune& r) { r.slider(1, 12); }},
    };
}

}  // namespace

ImageCombine::ImageCombine()
    : ImagePlainTool(
          {.id = ImageCombine::kId,
           .title = "Combine images",
           .symbol = "square.grid.2x2",
           .category = ToolCategory::images,
           .summary = "Stitch side by side or stacked, make a grid, contact sheet, sprite sheet "
                      "or animated GIF.",
           .keywords = {"stitch", "merge", "collage", "grid", "contact sheet", "sprite sheet",
                        "gif maker", "animated gif", "combine", "join"},
           .modes = {{"horizontal", "Side by side"},
                     {"vertical", "Stacked"},
                     {"grid", "Grid"},
                     {"sprite", "Sprite sheet + CSS"},
                     {"gif", "Animated GIF"}},
           .parameters = {P::number("gap", "Gap (px)", 0, 0, 500, 1,
                                    std::set<std::string>{"horizontal", "vertical", "grid"}),
                          P::text("bg", "Background", "#FFFFFF", "",
                                  std::set<std::string>{"horizontal", "vertical", "grid"}),
                          P::number("cols", "Columns", 3, 1, 50, 1,
                                    std::set<std::string>{"grid", "sprite"}),
                          P::number("cell", "Cell size (px)", 400, 16, 4000, 1,
                                    std::set<std::string>{"grid", "sprite", "gif"}),
                          P::toggle("labels", "File name labels", false,
                                    std::set<std::string>{"grid"}),
                          P::number("delay", "Frame delay (ms)", 200, 10, 10000, 1,
                                    std::set<std::string>{"gif"})},
           .inputKind = imageFiles(),
           .hints = {{"sprite", "One image plus CSS classes for each icon."}},
           .preview = imgcombinePreview,
           .tuning = imgcombineTuning()}) {}

namespace {

// The row and column limits repeat those of the parameters. With the defaults, the line reads "1 ×
// 3 = 3 tiles"; the largest grid, 20 by 20, makes 400. Frames mode returns before either number is
// read.
std::string imgsplitPreview(std::string_view mode, const Params& p) {
    using namespace preview;
    if (mode == "frames") return "loading.gif → loading-frames/ (one PNG per frame)";
    long long rows = bounded(p, "rows", 1, 20);
    long long cols = bounded(p, "cols", 1, 20);
    return "banner.png → banner-tiles/ (" + std::to_string(rows) + " × " + std::to_string(cols) +
           " = " + std::to_string(rows * cols) + " tiles)";
}

std::vector<ParamTuning> imgsplitTuning() {
    using namespace tune;
    return {
        {{"rows", "cols"},
         [](ParamTune& r) {
             // Rows and columns share these chips, which cover small grids; the parameters
             // themselves go up to 20.
             r.presets({{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}});
         }},
    };
}

}  // namespace

// Many tiles or frames come from one image, yet this is still an ImageFileTool: they are gathered
// in a folder, and its path is the single result that process() hands back.
ImageSplit::ImageSplit()
    : ImageFileTool(
          {.id = ImageSplit::kId,
           .title = "Split image",
           .symbol = "square.split.2x2",
           .category = ToolCategory::images,
           .summary = "Cut an image into a grid of tiles (Instagram carousels, puzzles), or "
                      "extract GIF frames.",
           .keywords = {"split", "grid", "tiles", "slice", "carousel", "panorama", "gif frames",
                        "extract frames"},
           .modes = {{"grid", "Grid tiles"}, {"frames", "GIF frames"}},
           .parameters = {P::number("rows", "Rows", 1, 1, 20, 1, std::set<std::string>{"grid"}),
                          P::number("cols", "Columns", 3, 1, 20, 1, std::set<std::string>{"grid"})},
           .inputKind = imageFiles(),
           .preview = imgsplitPreview,
           .tuning = imgsplitTuning()}) {}

namespace {

// Favicon is the fallback, so a mode added to the tool without a line here would show the favicon
// sample.
std::string iconsPreview(std::string_view mode, const Params&) {
    if (mode == "icns") return "logo.png (1024 px) → logo-icon.icns";
    if (mode == "appiconset") return "logo.png → logo-AppIcon.appiconset (every Xcode size)";
    return "logo.png → logo-favicons/ (favicon.ico, 16–512 px PNGs, HTML snippet)";
}

}  // namespace

// There are no parameters, so the mode alone decides what is made from the image.
IconMaker::IconMaker()
    : ImageFileTool({.id = IconMaker::kId,
                     .title = "Icon maker",
                     .symbol = "app.badge",
                     .category = ToolCategory::images,
                     .summary = "Favicons, ICO, macOS ICNS and Xcode app icon sets from one image.",
                     .keywords = {"favicon", "ico", "icns", "app icon", "xcode", "asset catalog",
                                  "apple touch icon", "pwa"},
                     .modes = {{"favicon", "Favicon set"},
                               {"icns", "macOS .icns"},
                               {"appiconset", "Xcode AppIcon set"}},
                     .inputKind = imageFiles(),
                     .preview = iconsPreview}) {}

namespace {

// Only the ASCII art line reads a parameter, with 80 characters as its default; the other samples
// are fixed text. The info mode falls through to the last line.
std::string imginspectPreview(std::string_view mode, const Params& p) {
    if (mode == "palette") return "sunset.jpg → #F97316  #FDBA74  #1E293B …";
    if (mode == "base64") return "icon.png → data:image/png;base64,iVBORw0KGgo…";
    if (mode == "ascii")
        return "cat.jpg → text art, " + std::to_string(p.integer("width")) + " characters wide";
    return "photo.jpg → size, color space, DPI, alpha, file size";
}

std::vector<ParamTuning> imginspectTuning() {
    using namespace tune;
    return {
        {{"colors"},
         [](ParamTune& r) {
             // The number shown is the count of colors asked for, from 2 to 16.
             r.caption([](double x) -> R {
                 return "The " + F(x, 2) + " most common colors, as hex codes";
             });
         }},
        {{"width"},
         [](ParamTune& r) {
             r.presets({{"Narrow", 40}, {"Terminal", 80}, {"Wide", 160}});
         }},
    };
}

}  // namespace

// Takes a single image, unlike the other tools here that read image files. Both parameters are
// limited to one mode, so the data URI and info modes have nothing to set.
ImageInspect::ImageInspect()
    : ImagePlainTool({.id = ImageInspect::kId,
                      .title = "Image to text",
                      .symbol = "eyedropper",
                      .category = ToolCategory::images,
                      .summary = "Data URI / Base64, dominant colors, ASCII art and dimensions.",
                      .keywords = {"base64", "data uri", "color palette", "extract colors",
                                   "dominant color", "ascii art", "dimensions", "size"},
                      .modes = {{"palette", "Color palette"},
                                {"base64", "Data URI"},
                                {"ascii", "ASCII art"},
                                {"info", "Info"}},
                      .parameters = {P::number("colors", "Colors", 6, 2, 16, 1,
                                               std::set<std::string>{"palette"}),
                                     P::number("width", "Characters wide", 80, 20, 300, 1,
                                               std::set<std::string>{"ascii"})},
                      .inputKind = imageFiles(false),
                      .preview = imginspectPreview,
                      .tuning = imginspectTuning()}) {}

namespace {

std::string imgcomparePreview(std::string_view, const Params&) {
    return "before.png + after.png → before-diff-4.2.png (4.2% of pixels changed, highlighted)";
}

}  // namespace

// The comparison needs two images in one run, so the tool accepts several files and passes them on
// together; handing them over one at a time would leave nothing to compare. The only mode is
// "diff".
ImageCompare::ImageCompare()
    : ImagePlainTool(
          {.id = ImageCompare::kId,
           .title = "Compare images",
           .symbol = "rectangle.split.2x1",
           .category = ToolCategory::images,
           .summary = "Highlight pixel differences between two images and score how "
                      "similar they are.",
           .keywords = {"diff", "difference", "visual diff", "similar", "regression", "compare"},
           .modes = {{"diff", "Difference"}},
           .inputKind = imageFiles(),
           .preview = imgcomparePreview}) {}

namespace {

// The width and height sliders end at 4096, while the parameters go up to 8000. The angle uses a
// ready-made function by name, so its control is defined in one place.
std::vector<ParamTuning> imggenTuning() {
    using namespace tune;
    return {
        {{"w"}, [](ParamTune& r) { r.unit("px").slider(16, 4096).presets(pxWidths()); }},
        {{"h"}, [](ParamTune& r) { r.unit("px").slider(16, 4096).presets(pxHeights()); }},
        {{"scale"}, [](ParamTune& r) { r.unit("px").slider(2, 200); }},
        {{"angle"}, gradientAngle},
    };
}

}  // namespace

// Takes no input, so everything comes from the parameters. The first color has no mode list
// because every mode uses it, while the third and fourth belong to the mesh alone. An empty label
// is a valid default, and its field tells the user that the width and height are shown instead.
// The work goes to the codes module, named at the end.
ImageGenerator::ImageGenerator()
    : ImagePlainTool(
          {.id = ImageGenerator::kId,
           .title = "Image generator",
           .symbol = "photo.badge.plus",
           .category = ToolCategory::design,
           .summary = "Placeholders, gradients, mesh gradients, noise and patterns, any size.",
           .keywords = {"placeholder", "dummy image", "gradient", "mesh gradient", "background",
                        "wallpaper", "noise", "pattern", "stripes", "dots", "checkerboard"},
           .modes = {{"placeholder", "Placeholder"},
                     {"gradient", "Gradient"},
                     {"mesh", "Mesh gradient"},
                     {"noise", "Noise"},
                     {"stripes", "Stripes"},
                     {"dots", "Dots"},
                     {"checker", "Checkerboard"}},
           .parameters = {P::number("w", "Width", 1200, 16, 8000, 1),
                          P::number("h", "Height", 630, 16, 8000, 1),
                          P::text("c1", "Color 1", "#EDEDED"),
                          P::text("c2", "Color 2", "#0070F3", "",
                                  std::set<std::string>{"gradient", "mesh", "stripes", "dots",
                                                        "checker"}),
                          P::text("c3", "Color 3", "#7928CA", "", std::set<std::string>{"mesh"}),
                          P::text("c4", "Color 4", "#FF0080", "", std::set<std::string>{"mesh"}),
                          P::text("label", "Label", "", "Defaults to W \u00d7 H",
                                  std::set<std::string>{"placeholder"}),
                          P::number("angle", "Angle", 135, 0, 360, 1,
                                    std::set<std::string>{"gradient", "stripes"}),
                          P::number("scale", "Pattern size", 40, 2, 1000, 1,
                                    std::set<std::string>{"stripes", "dots", "checker", "noise"})},
           .inputKind = InputKind::none(),
           .hints = {{"mesh", "Soft blend of four colors, like a desktop wallpaper."}},
           .tuning = imggenTuning(),
           .generatesAgain = true},
          kCodesModule) {}

// The tool's own module is the codes module, passed to the constructor; the image module is listed
// here in addition, so a run may need both.
std::vector<std::string> ImageGenerator::otherWorkModules() const {
    return {kImageModule};
}

namespace {

std::vector<ParamTuning> qrTuning() {
    using namespace tune;
    return {
        {{"size"},
         [](ParamTune& r) {
             // The slider ends at the "Poster" preset of 2048, half of the parameter's upper
             // limit.
             r.unit("px").slider(64, 2048).presets(
                 {{"Small", 256}, {"Print", 1024}, {"Poster", 2048}});
         }},
    };
}

}  // namespace

// The text input feeds the text mode, while the other modes build their content from the fields
// below, which qrPayload turns into one string. The email field is shared by contact and email.
// The password is declared as a secret and not as ordinary text, so keep that when changing the
// field. Error correction, size and colors apply to every mode.
QRCodeTool::QRCodeTool()
    : ImagePlainTool(
          {.id = QRCodeTool::kId,
           .title = "QR code",
           .symbol = "qrcode",
           .category = ToolCategory::utilities,
           .summary = "QR codes for links, text, Wi-Fi, contacts and email.",
           .keywords = {"qr", "barcode", "wifi", "vcard", "contact", "generate", "scan"},
           .modes = {{"text", "Text or link"},
                     {"wifi", "Wi-Fi"},
                     {"vcard", "Contact"},
                     {"email", "Email"}},
           .parameters =
               {P::text("ssid", "Network name", "", "", std::set<std::string>{"wifi"}),
                P::secret("pass", "Password", std::set<std::string>{"wifi"}),
                P::choice("sec", "Security",
                          {{"WPA", "WPA/WPA2/WPA3"}, {"WEP", "WEP"}, {"nopass", "None"}}, "WPA",
                          std::set<std::string>{"wifi"}),
                P::text("name", "Name", "", "", std::set<std::string>{"vcard"}),
                P::text("phone", "Phone", "", "", std::set<std::string>{"vcard"}),
                P::text("mail", "Email", "", "", std::set<std::string>{"vcard", "email"}),
                P::text("org", "Company", "", "", std::set<std::string>{"vcard"}),
                P::text("url", "Website", "", "", std::set<std::string>{"vcard"}),
                P::text("subject", "Subject", "", "", std::set<std::string>{"email"}),
                P::choice("ec", "Error correction",
                          {{"M", "Medium"}, {"L", "Low"}, {"Q", "Quartile"}, {"H", "High"}}, "M"),
                P::number("size", "Size (px)", 1024, 64, 4096, 1),
                P::text("fg", "Color", "#000000"), P::text("bg", "Background", "#FFFFFF")},
           .inputKind = InputKind::text(),
           .sample = "https://example.com",
           .tuning = qrTuning()},
          kQrcodeModule) {}

namespace {

std::vector<ParamTuning> barcodeTuning() {
    using namespace tune;
    return {
        {{"size"},
         [](ParamTune& r) {
             // The size is the width of the symbol in pixels. The slider covers 100 to 2000, and
             // the parameter goes on to 4000.
             r.unit("px").slider(100, 2000).presets(
                 {{"Label", 400}, {"Normal", 900}, {"Large", 1600}});
         }},
    };
}

}  // namespace

// The sample text contains letters and a dash, which Code 128 can hold but the EAN and UPC modes
// can't, as they take digits only. It fits the first mode in the list.
BarcodeTool::BarcodeTool()
    : ImagePlainTool(
          {.id = BarcodeTool::kId,
           .title = "Barcode",
           .symbol = "barcode",
           .category = ToolCategory::utilities,
           .summary = "Code 128, EAN-13, EAN-8, UPC-A, PDF417 and Aztec barcodes.",
           .keywords = {"barcode", "ean", "upc", "code 128", "pdf417", "aztec", "product", "label"},
           .modes = {{"code128", "Code 128"},
                     {"ean13", "EAN-13"},
                     {"ean8", "EAN-8"},
                     {"upca", "UPC-A"},
                     {"pdf417", "PDF417"},
                     {"aztec", "Aztec"}},
           .parameters = {P::number("size", "Width (px)", 900, 100, 4000, 1)},
           .inputKind = InputKind::text(),
           .sample = "QUORV-2026",
           .tuning = barcodeTuning()},
          kCodesModule) {}

// Picks between two routes. EAN-13, EAN-8 and UPC-A symbols typed in ASCII are made directly by
// retailBarcode, with no module involved; everything else takes the usual way through the codes
// module.
ToolResult BarcodeTool::perform(const ToolInput& input, const std::string& mode,
                                const Params& params, const ToolContext& context) const {
    const bool retail = mode == "ean13" || mode == "ean8" || mode == "upca";
    // The kind is tested first, so text() is read only from a text input. The cast is needed
    // because char may be signed: the byte 0xC3 would then be -61, count as less than 0x80 and
    // pass as ASCII. An empty text passes too, because all_of is true for an empty range, so in a
    // retail mode it goes to retailBarcode.
    const bool ascii = input.kind() == ToolInput::Kind::text &&
                       std::all_of(input.text().begin(), input.text().end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Digits outside ASCII, such as full-width ones, also take this route. The parameters are
    // passed on as they came, since ImagePlainTool::perform fills in the defaults itself.
    if (!retail || !ascii) return ImagePlainTool::perform(input, mode, params, context);
    Params storage;
    // This route bypasses ImagePlainTool::perform, so the defaults have to be filled in here;
    // otherwise a missing size would not become 900.
    return retailBarcode(input, mode, withDefaults(params, storage));
}

}  // namespace quorvant
