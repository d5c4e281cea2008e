// What both sides of the module seam (ModuleAbi.h) share: counted bytes to and from C++ texts, and
// an exception turned into how a run ended and back again.
#pragma once

#include <string>
#include <string_view>

#include "core/module/ModuleAbi.h"

namespace quorvant::seam {

inline QuorvantBytes bytes(std::string_view text) {
    return {text.data(), text.size()};
}
inline std::string_view view(QuorvantBytes bytes) {
    return bytes.size == 0 ? std::string_view() : std::string_view(bytes.data, bytes.size);
}

// Inside a catch block: how the exception being handled ends a run, its message kept in `message`
// (a tool error's payload, else what()). Never throws: keeping a message can itself run out of
// memory, which then is the ending.
QuorvantEnded caught(std::string& message) noexcept;

// Throws this side's exception for an ending other than QUORVANT_DONE.
[[noreturn]] void rethrow(int ended, std::string message);

}  // namespace quorvant::seam
