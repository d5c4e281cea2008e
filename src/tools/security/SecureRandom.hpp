// Secure random values for the security tools; a failing generator fails the run rather than
// letting a weak or partial secret through.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/crypto/Crypto.hpp"

namespace quorvant {

// Throw ToolError failed "The system’s secure random source failed." when the generator does.
crypto::Bytes secureRandomBytes(std::size_t n);
std::uint32_t secureRandomBelow(std::uint32_t n);

// One character of the set, uniformly; a set of one character is taken without drawing.
char secureRandomChar(std::string_view set);

}  // namespace quorvant
