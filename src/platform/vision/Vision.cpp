// The vision layer's light half: the work is the vision module's, loaded on first use.
#include "platform/vision/Vision.hpp"

#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"

namespace quorvant::vision {

namespace {

using FindFaces = bool (*)(const Gray* picture, std::vector<Face>* out);
using FindHorizon = bool (*)(const Gray* picture, double* angle);

bool valid(const Gray& picture) {
    return picture.width >= 1 && picture.height >= 1 &&
           picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height;
}

}  // namespace

std::vector<Face> faces(const Gray& picture) {
    static const auto find =
        ModuleLoader::shared().function<FindFaces>(kVisionModule, "quorvant_vision_faces");
    std::vector<Face> out;
    if (!valid(picture)) return out;
    if (!find(&picture, &out))
        throw ToolError::unavailable(
            "Finding faces needs the face models of the package opencv-data. Install it with "
            "apt.");
    return out;
}

std::optional<double> horizon(const Gray& picture) {
    static const auto find =
        ModuleLoader::shared().function<FindHorizon>(kVisionModule, "quorvant_vision_horizon");
    double angle = 0;
    if (!valid(picture) || !find(&picture, &angle)) return std::nullopt;
    return angle;
}

}  // namespace quorvant::vision
