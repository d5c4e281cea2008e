// Standard Base64 (RFC 4648 alphabet, "=" padding, one line) and its strict reading.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant::base64 {

std::string encode(std::span<const std::uint8_t> bytes);
std::string encode(std::string_view bytes);

// Strict: only alphabet characters, length a multiple of four, padding required and only at
// the end. No white space anywhere.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace quorvant::base64
