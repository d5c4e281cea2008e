// Standard Base64 (RFC 4648 alphabet, "=" padding, one line) and its strict reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant::base64 {

std::string encode(std::span<const std::uint8_t> bytes);
std::string encode(std::string_view bytes);

// Length of the encoding of `bytes` bytes, padding included.
constexpr std::size_t encodedLength(std::size_t bytes) {
    return (bytes + 2) / 3 * 4;
}
// Writes the encoding of `size` bytes at `out` and returns its end. Text encoded in pieces
// whose sizes are multiples of three, joined, is the encoding of the whole.
char* encodeTo(const unsigned char* bytes, std::size_t size, char* out);

// Strict: only alphabet characters, length a multiple of four, padding required and only at
// the end. No white space anywhere.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace quorvant::base64
