// The icon maker's work: a favicon folder, an ICNS file or an app icon set, every icon cut from
// the image's centred square. ICO and ICNS files are our own writers' (PNG entries).
#include <string_view>

#include "core/json/Json.hpp"
#include "core/module/ModuleWork.hpp"
#include "tools/images/FolderOutput.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

// The two icon paths must match names in the favicons table below. They start at the site's root,
// so the files have to be served from there.
constexpr std::string_view kManifest =
    R"({"name":"","short_name":"","icons":[{"src":"/android-chrome-192x192.png","sizes":"192x192","type":"image/png"},{"src":"/android-chrome-512x512.png","sizes":"512x512","type":"image/png"}],"theme_color":"#ffffff","background_color":"#ffffff","display":"standalone"})";

// Each href names a file that favicons writes, so renaming one there means changing it here too.
// The 48-pixel PNG has no link of its own.
constexpr std::string_view kHeadSnippet =
    "<link rel=\"icon\" href=\"/favicon.ico\" sizes=\"any\">\n"
    "<link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" href=\"/favicon-32x32.png\">\n"
    "<link rel=\"icon\" type=\"image/png\" sizes=\"16x16\" href=\"/favicon-16x16.png\">\n"
    "<link rel=\"apple-touch-icon\" href=\"/apple-touch-icon.png\">\n"
    "<link rel=\"manifest\" href=\"/site.webmanifest\">";

// The centred square of the image, its offsets rounded down.
Image sourceSquare(const Image& image) {
    const std::int64_t W = image.width(), H = image.height();
    // The shorter side sets the square, so at least one offset is zero. A 301 × 200 picture gives
    // side 200, x = 101 / 2 = 50 and y = 0.
    const std::int64_t side = std::min(W, H);
    std::optional<Image> square = Img::crop(image, (W - side) / 2, (H - side) / 2, side, side);
    return square ? *square : image;
}

// The square scaled to n × n; the unscaled square when it cannot be made.
Image render(const Image& square, int n) {
    std::optional<Image> scaled = Img::resize(square, n, n);
    return scaled ? *scaled : square;
}

// An icon's PNG keeps the picture's colour profile; its ICO and ICNS entries, which hold none,
// are written in sRGB.
void writePng(const Image& image, const ColourProfile& profile,
              const imagework::TemporaryFolder& folder, const std::string& name,
              const ToolContext& context) {
    // Checked before each PNG, so a cancelled job stops between icons instead of finishing the
    // set.
    context.checkCancelled();
    Img::write(Img::inProfile(image, profile), folder.path() / name, Img::type("png"), std::nullopt,
               false, context.stop, name);
}

// Fills a temporary folder with the PNGs, the ICO, the manifest and the HTML snippet, then places
// it as a whole. Placing comes last, so an error or a cancel on the way throws before the folder
// reaches its destination.
Path favicons(const Path& file, const Image& square, const ToolContext& context) {
    static const std::vector<std::pair<const char*, int>> pngs = {
        {"favicon-16x16.png", 16},           {"favicon-32x32.png", 32},
        {"favicon-48x48.png", 48},           {"apple-touch-icon.png", 180},
        {"android-chrome-192x192.png", 192}, {"android-chrome-512x512.png", 512}};
    imagework::TemporaryFolder folder(file, context);
    // Read once from the file and shared by the PNGs. The ICO entries below are rendered afresh
    // without it.
    const ColourProfile profile = Img::profileOf(file);
    for (const auto& [name, size] : pngs)
        writePng(render(square, size), profile, folder, name, context);
    // A favicon set without its ICO is not a favicon set: a failure fails the file.
    std::vector<std::uint8_t> ico =
        Img::icoData({render(square, 16), render(square, 32), render(square, 48)});
    if (ico.empty()) throw ToolError::failed("Couldn\u2019t write favicon.ico.");
    // The view only borrows the bytes, so ico must live until the write returns. Its length is
    // passed explicitly because binary data can hold zero bytes, at which a plain C string would
    // end.
    folder.writeFile("favicon.ico",
                     std::string_view(reinterpret_cast<const char*>(ico.data()), ico.size()));
    folder.writeFile("site.webmanifest", kManifest);
    folder.writeFile("head-snippet.html", kHeadSnippet);
    // The last chance to stop: the ICO and text steps above have no check of their own.
    context.checkCancelled();
    return folder.place("favicons", std::string());
}

// Builds the icon file wholly in memory and writes it as a single output, so it needs no temporary
// folder, unlike the two modes that deliver several files.
Path icns(const Path& file, const Image& square, const ToolContext& context) {
    std::vector<Image> sizes;
    // Each size is drawn from the full square rather than from the previous size, so scaling
    // losses do not add up. These seven are also the distinct pixel sizes that appIconSet
    // produces.
    for (int n : {16, 32, 64, 128, 256, 512, 1024}) sizes.push_back(render(square, n));
    std::vector<std::uint8_t> bytes = Img::icnsData(sizes);
    // An empty result means that encoding failed; it must not reach the disk as an empty file.
    if (bytes.empty()) throw ToolError::failed("Couldn\u2019t write ICNS.");
    return imagework::writeBytesOutput(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file, "icon",
        "icns", context);
}

// Writes ten Mac icons and one iOS icon, collecting a JSON entry for each, then writes
// Contents.json from those entries. The JSON has to come after the loop because it lists the file
// names made there.
Path appIconSet(const Path& file, const Image& square, const ToolContext& context) {
    imagework::TemporaryFolder folder(file, context);
    const ColourProfile profile = Img::profileOf(file);
    Json::Array images;
    for (auto [size, scale] : std::vector<std::pair<int, int>>{{16, 1},
                                                               {16, 2},
                                                               {32, 1},
                                                               {32, 2},
                                                               {128, 1},
                                                               {128, 2},
                                                               {256, 1},
                                                               {256, 2},
                                                               {512, 1},
                                                               {512, 2}}) {
        const std::string points = std::to_string(size) + "x" + std::to_string(size);
        const std::string name = "icon_" + points + (scale == 2 ? "@2x" : "") + ".png";
        writePng(render(square, size * scale), profile, folder, name, context);
        // The size stays in points, and the scale tells how many pixels stand for one. The file
        // name must be the very one just written, or the catalogue would point at nothing.
        images.push_back(Json(Json::Object{{"idiom", "mac"},
                                           {"size", points},
                                           {"scale", std::to_string(scale) + "x"},
                                           {"filename", name}}));
    }
    writePng(render(square, 1024), profile, folder, "icon_1024.png", context);
    images.push_back(Json(Json::Object{{"idiom", "universal"},
                                       {"platform", "ios"},
                                       {"size", "1024x1024"},
                                       {"filename", "icon_1024.png"}}));
    const Json contents(
        Json::Object{{"images", Json(std::move(images))},
                     {"info", Json(Json::Object{{"version", Json(1)}, {"author", "quorvant"}})}});
    Json::WriteOptions options;
    options.pretty = true;
    // Sorted keys keep the text the same from run to run, whatever order the objects above are
    // built in.
    options.sortedKeys = true;
    std::optional<std::string> text = contents.write(options);
    if (!text) throw ToolError::failed("Couldn\u2019t write Contents.json.");
    folder.writeFile("Contents.json", *text);
    context.checkCancelled();
    return folder.place("AppIcon", "appiconset");
}

// Serves all three modes: it loads one picture, cuts the square once and hands it to the builder
// for the mode. The path goes along because the builders still need it for their output, and two
// of them for the colour profile. The mode is compared only after decoding, so an unreadable
// picture is reported before an unknown mode.
ToolResult makeIcons(const ToolInput& input, const std::string& mode, const Params&,
                     const ToolContext& context) {
    const Path& file = imagework::oneFile(input);
    // Decoded once into memory: every size is drawn from it without going back to the file
    // (JPEG 2000's reader can't begin again).
    const Image square = sourceSquare(Img::decoded(Img::load(file), file));
    if (mode == "favicon") return ToolResult::makeFiles({favicons(file, square, context)});
    if (mode == "icns") return ToolResult::makeFiles({icns(file, square, context)});
    if (mode == "appiconset") return ToolResult::makeFiles({appIconSet(file, square, context)});
    throw ToolError::unknownMode(mode);
}

}  // namespace

}  // namespace quorvant

// The mode names must match the strings compared in makeIcons; one registered only here would end
// in the unknown mode error.
QUORVANT_MODULE_WORK("icons", {"favicon", quorvant::makeIcons}, {"icns", quorvant::makeIcons},
                     {"appiconset", quorvant::makeIcons});
