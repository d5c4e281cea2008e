// The light half of the denoiser: the work is the vision module's.
#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"
#include "platform/vision/Denoise.hpp"

namespace quorvant::vision {

namespace {
using Smooth = void (*)(std::uint8_t* rgba, int width, int height, double level);
}  // namespace

void denoise(std::vector<std::uint8_t>& rgba, int width, int height, double level) {
    if (!(level > 0) || width < 1 || height < 1 ||
        rgba.size() != static_cast<std::size_t>(width) * height * 4)
        return;
    static const auto smooth =
        ModuleLoader::shared().function<Smooth>(kVisionModule, "quorvant_vision_denoise");
    smooth(rgba.data(), width, height, level);
}

}  // namespace quorvant::vision
