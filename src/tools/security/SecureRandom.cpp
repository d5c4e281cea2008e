/*
 * Draws random values through the crypto layer and turns an empty result into a thrown ToolError,
 * so callers get a value or an exception.
 */
#include "tools/security/SecureRandom.hpp"

#include "core/tool/ToolValues.hpp"

namespace quorvant {

namespace {

[[noreturn]] void randomFailed() {
    throw ToolError::failed("The system’s secure random source failed.");
}

}  // namespace

crypto::Bytes secureRandomBytes(std::size_t n) {
    auto bytes = crypto::randomBytes(n);
    if (!bytes) randomFailed();
    return std::move(*bytes);
}

std::uint32_t secureRandomBelow(std::uint32_t n) {
    // Below 2 the only possible answer is 0.
    if (n < 2) return 0;
    auto v = crypto::randomBelow(n);
    if (!v) randomFailed();
    return *v;
}

char secureRandomChar(std::string_view set) {
    return set[secureRandomBelow(static_cast<std::uint32_t>(set.size()))];
}

}  // namespace quorvant
