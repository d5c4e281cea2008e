// The vision module's one export: its table, over the faces, horizon, denoiser and subject
// finders, with everything they throw kept inside.
#include <opencv2/core/utils/logger.hpp>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/LayerModule.hpp"
#include "platform/vision/Vision.hpp"
#include "platform/vision/VisionAbi.h"

namespace quorvant::vision {
// Puts the module's C++ finders behind plain C functions and gathers those in one constant table.
// Each entry silences OpenCV, then does its work inside layer::guard, which gets the caller's
// message buffer and a fallback text; results travel through out parameters, the caller's memory
// or a byte buffer. The finders are declared here by hand, so a changed signature must be changed
// here too.
bool findFaces(const Gray* picture, std::vector<Face>* out);
bool findHorizon(const Gray* picture, double* angle);
void smoothColours(std::uint8_t* rgba, int width, int height, double level);
int findSubjectMask(const std::uint8_t* rgba, int width, int height, std::uint8_t* mask,
                    int (*cancelled)(void*), void* state);
}  // namespace quorvant::vision

namespace {

using namespace quorvant;

constexpr const char* kFailed = "The picture couldn\u2019t be analysed.";

// OpenCV writes its own warnings to standard error; every entry silences them before its first
// call into the library.
void quiet() noexcept {
    static std::once_flag once;
    // The entries call this outside layer::guard, and an exception leaving a noexcept function
    // would end the process. After a throw the flag stays unset, so the next entry tries again.
    try {
        std::call_once(
            once, [] { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT); });
    } catch (...) {
    }
}

vision::Gray copyOf(const QuorvantVisionGray& picture) {
    // Widened before multiplying: 50000 by 50000 is 2,500,000,000, too large for a 32-bit int.
    // Neither side may be negative, and `pixels` must hold this many bytes.
    const std::size_t size = static_cast<std::size_t>(picture.width) * picture.height;
    return {picture.width, picture.height,
            std::vector<std::uint8_t>(picture.pixels, picture.pixels + size)};
}

int facesEntry(const QuorvantVisionGray* picture, int* models, QuorvantBuffer* faces,
               QuorvantBuffer* message) {
    quiet();
    *models = 0;
    return layer::guard(message, kFailed, [&] {
        const vision::Gray gray = copyOf(*picture);
        std::vector<vision::Face> found;
        *models = vision::findFaces(&gray, &found);
        std::vector<QuorvantVisionFace> records;
        // A missing roll becomes 0 with has_roll 0, which keeps it apart from a level face, 0 with
        // has_roll 1.
        for (const vision::Face& f : found)
            records.push_back(
                {f.x, f.y, f.width, f.height, f.roll.value_or(0), f.roll.has_value() ? 1 : 0});
        layer::put(faces, {reinterpret_cast<const char*>(records.data()),
                           records.size() * sizeof(QuorvantVisionFace)});
        return QUORVANT_STATUS_OK;
    });
}

// `angle` is written only when an edge is found; otherwise it keeps the caller's value.
int horizonEntry(const QuorvantVisionGray* picture, int* found, double* angle,
                 QuorvantBuffer* message) {
    quiet();
    *found = 0;
    return layer::guard(message, kFailed, [&] {
        const vision::Gray gray = copyOf(*picture);
        *found = vision::findHorizon(&gray, angle);
        return QUORVANT_STATUS_OK;
    });
}

int denoiseEntry(std::uint8_t* rgba, int width, int height, double level, QuorvantBuffer* message) {
    quiet();
    return layer::guard(message, kFailed, [&] {
        vision::smoothColours(rgba, width, height, level);
        return QUORVANT_STATUS_OK;
    });
}

// The outcome starts at 1, none, so a throw cannot leave a 0 that would pass an unfinished mask
// off as found.
int subjectEntry(const std::uint8_t* rgba, int width, int height, std::uint8_t* mask,
                 int (*cancelled)(void*), void* state, int* outcome, QuorvantBuffer* message) {
    quiet();
    *outcome = 1;
    return layer::guard(message, kFailed, [&] {
        *outcome = vision::findSubjectMask(rgba, width, height, mask, cancelled, state);
        return QUORVANT_STATUS_OK;
    });
}

const QuorvantVisionTable kTable = {
    {QUORVANT_VISION_ABI, sizeof(QuorvantVisionTable), layer::freeBuffer},
    facesEntry,
    horizonEntry,
    denoiseEntry,
    subjectEntry,
};

}  // namespace

QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    // The header is the table's first member, so its address is also that of the whole table.
    return &kTable.header;
}
