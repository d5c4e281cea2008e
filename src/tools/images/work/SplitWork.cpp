// The split tool's work: an image cut into a grid of PNG tiles, or every frame of an animation as
// PNG files, in a new folder per image. The image is read before any folder exists, and the
// folder appears only when it is complete.
#include <cstdio>

#include "core/module/ModuleWork.hpp"
#include "tools/images/FolderOutput.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

std::string counted(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void writePng(const Image& image, const Path& to, const ToolContext& context) {
    Img::write(image, to, Img::type("png"), std::nullopt, false, context.stop);
    context.checkCancelled();
}

Path splitFrames(const Path& file, const ToolContext& context) {
    const ImageSource source = Img::source(file);
    imagework::TemporaryFolder folder(file, context);
    int written = 0;
    // An animated PNG's frames are drawn one over another: they are read together, as they show.
    if (Img::mimeType(source) == "image/png" && Img::isAnimated(source)) {
        // Each frame in the picture's own colours, as its pages below.
        const Animation animation = Img::inProfileOf(file, Img::loadAnimation(source));
        for (std::size_t i = 0; i < animation.frames.size(); ++i) {
            context.checkCancelled();
            char name[32];
            std::snprintf(name, sizeof name, "frame-%03zu.png", i + 1);
            writePng(animation.frames[i], folder.path() / name, context);
        }
        return folder.place("frames", std::string());
    }
    for (int i = 0; i < source.count(); ++i) {
        context.checkCancelled();
        char name[32];
        std::snprintf(name, sizeof name, "frame-%03d.png", i + 1);
        try {
            // Fully decoded first: a frame is decoded only as it is written, and a damaged one
            // would otherwise look like a file that cannot be written.
            Img::checkDecodes(source, i);
        } catch (const ToolError&) {
            continue;  // a frame that cannot be decoded leaves its number out
        }
        // Each page keeps its own colours and profile.
        writePng(Img::loadStored(source, i), folder.path() / name, context);
        ++written;
    }
    // An empty folder would look like success.
    if (written == 0)
        throw ToolError::invalidInput("Couldn\u2019t read any frame of \u201c" +
                                      file.filename().string() + "\u201d.");
    return folder.place("frames", std::string());
}

Path splitGrid(const Path& file, const std::string& suffix, const Params& params,
               const ToolContext& context) {
    // Decoded once into memory: every tile is cut from it without going back to the file (JPEG
    // 2000's reader can't begin again).
    const Image image = Img::decoded(Img::load(file), file);
    const std::int64_t W = image.width(), H = image.height();
    // At least one row and column, and at most the declared numbers of them.
    static const ImageSplit tool;
    const std::int64_t rows = tool.raisedInteger(params, "rows");
    const std::int64_t cols = tool.raisedInteger(params, "cols");
    const auto most = [&](const char* id) {
        return static_cast<std::int64_t>(tool.numberRange(id).max);
    };
    if (rows > most("rows") || cols > most("cols"))
        throw ToolError::invalidInput("An image can be cut into at most " +
                                      std::to_string(most("rows")) + " rows and " +
                                      std::to_string(most("cols")) + " columns.");
    // A tile of no pixels cannot be cut: an empty folder would look like success.
    if (W < cols || H < rows)
        throw ToolError::invalidInput("A " + std::to_string(W) + " \u00d7 " + std::to_string(H) +
                                      " image is too small for " + counted(rows, "row", "rows") +
                                      " and " + counted(cols, "column", "columns") + ".");
    imagework::TemporaryFolder folder(file, context);
    // The tiles are in the picture's own colours, with its profile.
    const ColourProfile profile = Img::profileOf(file);
    // Every pixel lands in exactly one tile: where the size does not divide, the tiles differ by
    // one pixel at most, the wider ones spread along the row as the edges fall.
    auto edge = [](std::int64_t size, std::int64_t parts, std::int64_t i) {
        return size * i / parts;
    };
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::int64_t top = edge(H, rows, r), bottom = edge(H, rows, r + 1);
        for (std::int64_t c = 0; c < cols; ++c) {
            context.checkCancelled();
            const std::int64_t left = edge(W, cols, c), right = edge(W, cols, c + 1);
            std::optional<Image> tile = Img::crop(image, left, top, right - left, bottom - top);
            if (!tile) continue;
            const std::int64_t n = r * cols + c + 1;
            writePng(Img::inProfile(*tile, profile),
                     folder.path() / ("tile-" + std::to_string(n) + ".png"), context);
        }
    }
    return folder.place(suffix, std::string());
}

ToolResult splitImage(const ToolInput& input, const std::string& mode, const Params& params,
                      const ToolContext& context) {
    const Path& file = imagework::oneFile(input);
    if (mode == "frames") return ToolResult::makeFiles({splitFrames(file, context)});
    return ToolResult::makeFiles(
        {splitGrid(file, mode == "grid" ? "tiles" : "frames", params, context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("imgsplit", {"grid", quorvant::splitImage}, {"frames", quorvant::splitImage});
