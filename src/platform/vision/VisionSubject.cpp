// The light half of the subject finder: the work is the vision module's.
#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"
#include "platform/vision/Subject.hpp"

namespace quorvant::vision {

namespace {

using FindSubject = int (*)(const std::uint8_t* rgb, int width, int height, std::uint8_t* mask,
                            bool (*cancelled)(void*), void* state);

bool askCancelled(void* state) {
    return (*static_cast<const std::function<bool()>*>(state))();
}

}  // namespace

std::optional<std::vector<std::uint8_t>> subjectMask(const std::vector<std::uint8_t>& rgb,
                                                     int width, int height,
                                                     const std::function<bool()>& cancelled) {
    if (width < 1 || height < 1 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        return std::nullopt;
    static const auto find =
        ModuleLoader::shared().function<FindSubject>(kVisionModule, "quorvant_vision_subject");
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * height);
    std::function<bool()> ask = cancelled ? cancelled : [] { return false; };
    if (find(rgb.data(), width, height, mask.data(), askCancelled, &ask) != 0) return std::nullopt;
    return mask;
}

}  // namespace quorvant::vision
