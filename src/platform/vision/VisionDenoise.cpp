// The light half of the denoiser: the work is the vision module's.
#include "base/LayerTable.hpp"
#include "platform/vision/Denoise.hpp"
#include "platform/vision/VisionModuleTable.hpp"

namespace quorvant::vision {

void denoise(std::vector<std::uint8_t>& rgba, int width, int height, double level) {
    if (!(level > 0) || width < 1 || height < 1 ||
        rgba.size() != static_cast<std::size_t>(width) * height * 4)
        return;
    const QuorvantVisionTable& t = moduleTable();
    layer::Buffer message(t.header);
    layer::check(t.denoise(rgba.data(), width, height, level, message.out()), message);
}

}  // namespace quorvant::vision
