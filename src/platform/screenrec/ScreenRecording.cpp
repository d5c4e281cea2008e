/*
 * Reports screen recording as unavailable: unavailableReason gives a reason on every call, and
 * start throws before a Recording exists, so a caller that asks first can avoid the exception.
 */
#include "platform/screenrec/ScreenRecording.hpp"

namespace quorvant::screenrec {

class Recording::Impl {
  public:
    std::filesystem::path file;
};

std::optional<std::string> unavailableReason() {
    return "Screen recording isn’t built yet.";
}

std::unique_ptr<Recording> Recording::start(const Options&) {
    throw Error("Screen recording isn’t built yet");
}

Recording::~Recording() = default;

void Recording::onFailure(std::function<void(const std::string&)>) {}

void Recording::stop() {}

const std::filesystem::path& Recording::file() const {
    return impl_->file;
}

}  // namespace quorvant::screenrec
