#include "platform/icu/IcuModule.hpp"

#include "base/LayerRecord.hpp"
#include "base/ModuleNames.hpp"
#include "base/RunStop.hpp"

namespace quorvant::icu {

namespace {

int runStopped() {
    return runstop::requested() ? 1 : 0;
}

}  // namespace

const QuorvantIcuTable& table() {
    // Kept here, as every call through the table asks for it: some are made once per character.
    // A failed load throws out of the initialiser and is tried again on the next call. The
    // module is told at once how to see a run's stop request.
    static const QuorvantIcuTable& found = []() -> const QuorvantIcuTable& {
        const QuorvantIcuTable& loaded =
            layer::table<QuorvantIcuTable>(kIcuModule, QUORVANT_ICU_ABI);
        loaded.watch_stop(runStopped);
        return loaded;
    }();
    return found;
}

void Call::check(int status) const {
    auto kind = ToolError::Kind::failed;
    switch (status) {
        case QUORVANT_ICU_INVALID_INPUT:
            kind = ToolError::Kind::invalidInput;
            break;
        case QUORVANT_ICU_UNKNOWN_MODE:
            kind = ToolError::Kind::unknownMode;
            break;
        case QUORVANT_ICU_UNAVAILABLE:
            kind = ToolError::Kind::unavailable;
            break;
        case QUORVANT_ICU_BUILD_FAULT:
            kind = ToolError::Kind::buildFault;
            break;
        default:
            layer::check(status, message_);
            return;
    }
    throw ToolError::of(kind, message_.text());
}

std::vector<std::string> Call::texts() const {
    layer::RecordReader record(out_.view());
    const auto count = record.number<std::uint64_t>();
    std::vector<std::string> texts;
    for (std::uint64_t i = 0; i < count && !record.bad(); ++i) texts.push_back(record.text());
    if (!record.ok()) layer::throwMismatch("icu");
    return texts;
}

}  // namespace quorvant::icu
