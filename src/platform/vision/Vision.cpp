// The vision layer's light half: the work is the vision module's, loaded on first use.
#include "platform/vision/Vision.hpp"

#include <cstring>

#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"
#include "platform/vision/VisionAbi.h"
#include "platform/vision/VisionModuleTable.hpp"

namespace quorvant::vision {

namespace {

// Hands a grey picture to the vision module through its table of C functions and turns the answer
// back into C++ values. Both finders fetch the table before they check the picture, so a module
// that cannot be loaded throws even when the picture is invalid. An invalid picture then gives an
// empty result without reaching the module.
bool valid(const Gray& picture) {
    return picture.width >= 1 && picture.height >= 1 &&
           picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height;
}

// Borrows the pixels without a copy, so the result is good only while `picture` lives unchanged.
QuorvantVisionGray view(const Gray& picture) {
    return {picture.width, picture.height, picture.pixels.data()};
}

}  // namespace

const QuorvantVisionTable& moduleTable() {
    // If the load throws, the static stays unset and the next call tries again.
    static const auto& t = layer::table<QuorvantVisionTable>(kVisionModule, QUORVANT_VISION_ABI);
    return t;
}

std::vector<Face> faces(const Gray& picture) {
    const QuorvantVisionTable& t = moduleTable();
    std::vector<Face> out;
    if (!valid(picture)) return out;
    const QuorvantVisionGray gray = view(picture);
    layer::Buffer found(t.header), message(t.header);
    int models = 0;
    layer::check(t.faces(&gray, &models, found.out(), message.out()), message);
    if (!models)
        throw ToolError::unavailable(
            "Finding faces needs the face models of the package opencv-data. Install it with "
            "apt.");
    const std::string_view bytes = found.view();
    // Stops when less than one whole record is left. Records are copied out because the byte
    // buffer promises no alignment for their doubles.
    for (std::size_t at = 0; at + sizeof(QuorvantVisionFace) <= bytes.size();
         at += sizeof(QuorvantVisionFace)) {
        QuorvantVisionFace f;
        std::memcpy(&f, bytes.data() + at, sizeof f);
        Face face{f.x, f.y, f.width, f.height, std::nullopt};
        if (f.has_roll) face.roll = f.roll;
        out.push_back(face);
    }
    return out;
}

std::optional<double> horizon(const Gray& picture) {
    const QuorvantVisionTable& t = moduleTable();
    if (!valid(picture)) return std::nullopt;
    const QuorvantVisionGray gray = view(picture);
    layer::Buffer message(t.header);
    int found = 0;
    double angle = 0;
    layer::check(t.horizon(&gray, &found, &angle, message.out()), message);
    if (!found) return std::nullopt;
    return angle;
}

}  // namespace quorvant::vision
