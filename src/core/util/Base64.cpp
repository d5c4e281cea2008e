/*
 * Turns bytes into Base64 text and back with two tables built at compile time, one from 12-bit
 * values to character pairs and one from characters to 6-bit digits. Both encode overloads end in
 * encodeTo, which writes into a string sized beforehand by encodedLength. Decoding takes four
 * characters at a time and gives up at the first bad one.
 */
#include "core/util/Base64.hpp"

#include <array>
#include <cstring>

namespace quorvant::base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for each 12-bit half of a three-byte group: one lookup writes two.
constexpr auto kPairs = [] {
    std::array<std::array<char, 2>, 4096> pairs{};
    // The high six bits pick the first character, the low six the second: 65 splits into 1 and 1,
    // giving "BB".
    for (std::size_t v = 0; v < pairs.size(); ++v)
        pairs[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
    return pairs;
}();

constexpr std::uint8_t kNotDigit = 0xFF;

constexpr auto kValues = [] {
    std::array<std::uint8_t, 256> values{};
    // Zero is the digit of 'A', so bytes outside the alphabet need a mark above 63.
    values.fill(kNotDigit);
    for (std::uint8_t i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
    return values;
}();

}  // namespace

// `out` must have room for encodedLength(size) characters; no terminator is written.
char* encodeTo(const unsigned char* bytes, std::size_t size, char* out) {
    const unsigned char* end = bytes + size - size % 3;
    for (; bytes != end; bytes += 3, out += 4) {
        const std::uint32_t v =
            (std::uint32_t{bytes[0]} << 16) | (std::uint32_t{bytes[1]} << 8) | bytes[2];
        std::memcpy(out, kPairs[v >> 12].data(), 2);
        std::memcpy(out + 2, kPairs[v & 0xFFF].data(), 2);
    }
    if (const std::size_t rest = size % 3; rest > 0) {
        // One left-over byte gives two characters and two give three, the missing low bits being
        // zero: 0x4D alone becomes "TQ==".
        std::uint32_t v = std::uint32_t{bytes[0]} << 16;
        if (rest == 2) v |= std::uint32_t{bytes[1]} << 8;
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[3] = '=';
        out += 4;
    }
    return out;
}

std::string encode(std::span<const std::uint8_t> bytes) {
    std::string out(encodedLength(bytes.size()), '\0');
    encodeTo(bytes.data(), bytes.size(), out.data());
    return out;
}

std::string encode(std::string_view bytes) {
    return encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                bytes.size()));
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::uint32_t v = 0;
        int pad = 0;
        for (int j = 0; j < 4; ++j) {
            const unsigned char c = p[i + j];
            // Anywhere but the last two places of the final group, '=' falls through to the table,
            // which holds no digit for it, and the text is refused.
            if (c == '=' && last && j >= 2) {
                v <<= 6;
                ++pad;
                continue;
            }
            if (pad > 0) return std::nullopt;  // data after padding
            const std::uint8_t digit = kValues[c];
            if (digit == kNotDigit) return std::nullopt;
            v = (v << 6) | digit;
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

}  // namespace quorvant::base64
