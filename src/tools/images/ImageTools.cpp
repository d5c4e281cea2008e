#include "tools/images/ImageTools.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/ModuleNames.hpp"
#include "core/module/ToolModules.hpp"
#include "tools/images/RetailWork.hpp"

namespace quorvant {

namespace {

using P = ToolParameter;

InputKind imageFiles(bool multiple = true) {
    return InputKind::files({FileType::image()}, multiple);
}

std::set<std::string> own() {
    return {"image/png",  "image/jpeg", "image/heic",
            "image/webp", "image/tiff", "image/gif",
            "image/bmp",  "image/jp2",  "image/vnd.microsoft.icon"};
}

std::mutex& overrideLock() {
    static std::mutex lock;
    return lock;
}

std::optional<std::set<std::string>>& overridden() {
    static std::optional<std::set<std::string>> types;
    return types;
}

// The candidates kept in their order when their type can be written; the set is asked afresh
// for each one.
std::vector<ToolMode> writableModes(const std::vector<ToolMode>& candidates) {
    const std::set<std::string> writable = ImageFormats::writableTypes();
    std::vector<ToolMode> kept;
    for (const auto& m : candidates)
        if (writable.count(ImageFormats::identifier(m.id))) kept.push_back(m);
    return kept;
}

const std::vector<ToolMode>& convertFormats() {
    static const std::vector<ToolMode> formats = {
        {"png", "PNG"}, {"jpg", "JPEG"}, {"heic", "HEIC"},     {"webp", "WebP"}, {"tiff", "TIFF"},
        {"gif", "GIF"}, {"bmp", "BMP"},  {"jp2", "JPEG 2000"}, {"ico", "ICO"}};
    return formats;
}

const std::vector<ToolMode>& compressFormats() {
    static const std::vector<ToolMode> formats = {
        {"jpg", "JPEG"}, {"heic", "HEIC"}, {"webp", "WebP"}};
    return formats;
}

}  // namespace

std::set<std::string> ImageFormats::writableTypes() {
    std::lock_guard guard(overrideLock());
    return overridden() ? *overridden() : own();
}

std::string ImageFormats::identifier(const std::string& extension) {
    static const std::map<std::string, std::string> ids = {
        {"png", "image/png"},   {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"},
        {"heic", "image/heic"}, {"heif", "image/heic"}, {"webp", "image/webp"},
        {"tif", "image/tiff"},  {"tiff", "image/tiff"}, {"gif", "image/gif"},
        {"bmp", "image/bmp"},   {"jp2", "image/jp2"},   {"ico", "image/vnd.microsoft.icon"}};
    auto it = ids.find(extension);
    return it == ids.end() ? "image/png" : it->second;
}

void ImageFormats::setWritableForTesting(std::optional<std::set<std::string>> types) {
    std::lock_guard guard(overrideLock());
    overridden() = std::move(types);
}

ImagePlainTool::ImagePlainTool(ToolDeclaration declaration)
    : ImagePlainTool(std::move(declaration), kImageModule) {}

ToolResult ImagePlainTool::perform(const ToolInput& input, const std::string& mode,
                                   const Params& params, const ToolContext& context) const {
    Params storage;
    return ModuleTool::perform(input, mode, withDefaults(params, storage), context);
}

Path ImageFileTool::process(const Path& file, const std::string& mode, const Params& params,
                            const ToolContext& context) const {
    ToolResult r = ToolModules::perform(kImageModule, id(), ToolInput::makeFiles({file}), mode,
                                        params, context);
    if (r.kind() != ToolResult::Kind::files || r.files().empty())
        throw ToolError::failed("The image module returned no file.");
    return r.files().front();
}

ImageConvert::ImageConvert()
    : ImageFileTool({.id = "imgconvert",
                     .title = "Convert images",
                     .symbol = "arrow.triangle.2.circlepath",
                     .category = ToolCategory::images,
                     .summary = "PNG, JPEG, HEIC, WebP, TIFF, GIF, BMP and more. One file or "
                                "hundreds.",
                     .keywords = {"heic to jpg", "png to jpg", "webp", "format", "batch convert",
                                  "image converter"},
                     .inputKind = imageFiles()}) {}

std::vector<ToolMode> ImageConvert::modes() const {
    return writableModes(convertFormats());
}

std::vector<ToolParameter> ImageConvert::parameters() const {
    std::set<std::string> lossy;
    for (const auto& m : modes())
        if (m.id == "jpg" || m.id == "heic" || m.id == "webp" || m.id == "jp2") lossy.insert(m.id);
    return {P::number("quality", "Quality %", 90, 1, 100, 1, lossy),
            P::toggle("keepMeta", "Keep metadata", true)};
}

ImageResize::ImageResize()
    : ImageFileTool(
          {.id = "imgresize",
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
           .inputKind = imageFiles()}) {}

ImageCompress::ImageCompress()
    : ImageFileTool(
          {.id = "imgcompress",
           .title = "Compress images",
           .symbol = "arrow.down.right.and.arrow.up.left",
           .category = ToolCategory::images,
           .summary = "Shrink file size with JPEG, HEIC or WebP quality and an optional size cap.",
           .keywords = {"optimize", "reduce size", "smaller", "quality", "kb"},
           .parameters = {P::number("quality", "Quality %", 72, 1, 100, 1),
                          P::number("max", "Longest side (0 = keep)", 2560, 0, 20000, 1)},
           .inputKind = imageFiles()}) {}

std::vector<ToolMode> ImageCompress::modes() const {
    return writableModes(compressFormats());
}

ImageTransform::ImageTransform()
    : ImageFileTool(
          {.id = "imgtransform",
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
           .inputKind = imageFiles()}) {}

ImageFilters::ImageFilters()
    : ImageFileTool(
          {.id = "imgfilter",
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
           .inputKind = imageFiles()}) {}

ImageMetadata::ImageMetadata()
    : ImagePlainTool({.id = "imgmeta",
                      .title = "Image metadata",
                      .symbol = "info.circle",
                      .category = ToolCategory::images,
                      .summary = "View EXIF and GPS, or strip all metadata without re-encoding.",
                      .keywords = {"exif", "gps", "location", "remove metadata", "privacy", "strip",
                                   "camera", "viewer"},
                      .modes = {{"view", "View"}, {"strip", "Remove metadata"}},
                      .inputKind = imageFiles()}) {}

ImageWatermark::ImageWatermark()
    : ImageFileTool(
          {.id = "watermark",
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
           .inputKind = imageFiles()}) {}

ImageCombine::ImageCombine()
    : ImagePlainTool(
          {.id = "imgcombine",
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
           .inputKind = imageFiles()}) {}

ImageSplit::ImageSplit()
    : ImageFileTool(
          {.id = "imgsplit",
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
           .inputKind = imageFiles()}) {}

IconMaker::IconMaker()
    : ImageFileTool({.id = "icons",
                     .title = "Icon maker",
                     .symbol = "app.badge",
                     .category = ToolCategory::images,
                     .summary = "Favicons, ICO, macOS ICNS and Xcode app icon sets from one image.",
                     .keywords = {"favicon", "ico", "icns", "app icon", "xcode", "asset catalog",
                                  "apple touch icon", "pwa"},
                     .modes = {{"favicon", "Favicon set"},
                               {"icns", "macOS .icns"},
                               {"appiconset", "Xcode AppIcon set"}},
                     .inputKind = imageFiles()}) {}

ImageInspect::ImageInspect()
    : ImagePlainTool({.id = "imginspect",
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
                      .inputKind = imageFiles(false)}) {}

ImageCompare::ImageCompare()
    : ImagePlainTool(
          {.id = "imgcompare",
           .title = "Compare images",
           .symbol = "rectangle.split.2x1",
           .category = ToolCategory::images,
           .summary = "Highlight pixel differences between two images and score how "
                      "similar they are.",
           .keywords = {"diff", "difference", "visual diff", "similar", "regression", "compare"},
           .modes = {{"diff", "Difference"}},
           .inputKind = imageFiles()}) {}

ImageGenerator::ImageGenerator()
    : ImagePlainTool(
          {.id = "imggen",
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
           .inputKind = InputKind::none()},
          kCodesModule) {}

std::vector<std::string> ImageGenerator::otherWorkModules() const {
    return {kImageModule};
}

QRCodeTool::QRCodeTool()
    : ImagePlainTool(
          {.id = "qr",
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
           .inputKind = InputKind::text()},
          kQrcodeModule) {}

BarcodeTool::BarcodeTool()
    : ImagePlainTool(
          {.id = "barcode",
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
           .inputKind = InputKind::text()},
          kCodesModule) {}

ToolResult BarcodeTool::perform(const ToolInput& input, const std::string& mode,
                                const Params& params, const ToolContext& context) const {
    const bool retail = mode == "ean13" || mode == "ean8" || mode == "upca";
    const bool ascii = input.kind() == ToolInput::Kind::text &&
                       std::all_of(input.text().begin(), input.text().end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!retail || !ascii) return ImagePlainTool::perform(input, mode, params, context);
    Params storage;
    return retailBarcode(input, mode, withDefaults(params, storage));
}

}  // namespace quorvant
