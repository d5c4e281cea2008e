// What the image module's work shares: the one file of a per-file call, the output type of a
// redrawn image, safe number reading, animations redrawn frame by frame and writing an output
// without overwriting anything.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/ToolError.hpp"
#include "core/tool/ToolValues.hpp"
#include "platform/img/Img.hpp"

namespace quorvant::imagework {

// The single file the per-file loop hands the module for one call.
const Path& oneFile(const ToolInput& input);

// A parameter's number, 0 when it is not finite, kept within ±10^12 so products with pixel
// sizes stay exact.
double number(const Params& params, const std::string& id);

// A mode used as a file extension must be a plain word: never a path.
void checkExtensionMode(const std::string& mode);

// The input's own type when it can be written (the type its extension names in the image
// layer's table), else PNG.
ImageType redrawType(const Path& input);
// The extension an output of `type` made from `input` is named with: the input's own, as it is
// spelled, when it names that type, else the type's own. A name never says another format.
std::string redrawExtension(const Path& input, const ImageType& type);

// Refuses a new image of width × height past the pixel budget, naming the size. Inline so the
// codes module, which draws without libvips, checks the same budget.
inline void checkCanvas(std::int64_t width, std::int64_t height) {
    const bool fits = width >= 1 && height >= 1 && width <= Img::kPixelBudget &&
                      height <= Img::kPixelBudget / width;
    if (!fits)
        throw ToolError::invalidInput("A new image of " + std::to_string(width) + " \u00d7 " +
                                      std::to_string(height) +
                                      " pixels is more than the 256 megapixels allowed.");
}

// Makes an empty file under a temporary name in the output folder (or beside the input), runs
// `write` onto it (given that path and the name the output is planned to have), then renames it
// onto the first free name "<base>-<suffix>[ n].<extension>" without replacing anything. A failed
// or cancelled write leaves nothing behind.
Path placeFile(const Path& source, const std::string& suffix, const std::string& extension,
               const ToolContext& context,
               const std::function<void(const Path& temp, const std::string& planned)>& write);

// Writes `image` under a temporary name in the output folder (or beside the input) and renames it
// onto the first free name "<base>-<suffix>[ n].<extension>" without replacing anything. A failed
// or cancelled write leaves nothing behind. `quick` as for `Img::write`.
Path writeOutput(const Image& image, const Path& source, const std::string& suffix,
                 const std::string& extension, const ImageType& type, std::optional<double> quality,
                 bool keepMetadata, const ToolContext& context, bool quick = false);
// The same for every frame of an animation.
Path writeOutput(const Animation& animation, const Path& source, const std::string& suffix,
                 const std::string& extension, const ImageType& type, std::optional<double> quality,
                 bool keepMetadata, const ToolContext& context);

// Refuses `count` new frames of width × height that together pass the pixel budget.
void checkFrames(std::size_t count, std::int64_t width, std::int64_t height);

// Every frame redrawn the same way, delays and loop kept; a frame that cannot be redrawn fails
// the whole with ToolError.failed `failure`.
Animation redrawFrames(const Animation& animation,
                       const std::function<std::optional<Image>(const Image&)>& redraw,
                       const std::string& failure);

}  // namespace quorvant::imagework
