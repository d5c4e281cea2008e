// The light half of the subject finder: the work is the vision module's.
#include <exception>

#include "base/LayerTable.hpp"
#include "platform/vision/Subject.hpp"
#include "platform/vision/VisionModuleTable.hpp"

namespace quorvant::vision {

namespace {

// The caller's question, asked from inside the module: what it throws waits here until the
// module has returned.
struct Asking {
    const std::function<bool()>& cancelled;
    std::exception_ptr thrown;
};

int askCancelled(void* state) {
    auto* asking = static_cast<Asking*>(state);
    if (asking->thrown) return 1;
    try {
        return asking->cancelled() ? 1 : 0;
    } catch (...) {
        asking->thrown = std::current_exception();
        return 1;
    }
}

int never(void*) {
    return 0;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> subjectMask(const std::vector<std::uint8_t>& rgba,
                                                     int width, int height,
                                                     const std::function<bool()>& cancelled) {
    if (width < 1 || height < 1 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return std::nullopt;
    const QuorvantVisionTable& t = moduleTable();
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * height);
    Asking asking{cancelled, nullptr};
    layer::Buffer message(t.header);
    int outcome = 1;
    const int status =
        t.subject(rgba.data(), width, height, mask.data(), cancelled ? askCancelled : never,
                  &asking, &outcome, message.out());
    if (asking.thrown) std::rethrow_exception(asking.thrown);
    layer::check(status, message);
    if (outcome != 0) return std::nullopt;
    return mask;
}

}  // namespace quorvant::vision
