#include "tools/developer/Encoder.hpp"

#include <cstdint>
#include <optional>

#include "base/Hex.hpp"
#include "base/Utf8.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/Entities.hpp"

namespace quorvant {

namespace {

constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                          (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                          static_cast<unsigned char>(bytes[i + 2]);
        out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], kBase64[v & 63]};
    }
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += {kBase64[v >> 18], kBase64[(v >> 12) & 63]};
        out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict standard Base64: a multiple of four characters, padding only at the very end.
std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pads = 0;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            if (c == '=') {
                if (!last || k < 2) return std::nullopt;
                ++pads;
                v <<= 6;
                continue;
            }
            if (pads > 0) return std::nullopt;
            std::size_t index = kBase64.find(c);
            if (index == std::string_view::npos) return std::nullopt;
            v = (v << 6) | static_cast<std::uint32_t>(index);
        }
        out += static_cast<char>(v >> 16);
        if (pads < 2) out += static_cast<char>((v >> 8) & 0xFF);
        if (pads < 1) out += static_cast<char>(v & 0xFF);
    }
    return out;
}

const char* kHexDigits = "0123456789abcdef";
const char* kUpperHexDigits = "0123456789ABCDEF";

std::string percentEncode(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        char32_t c = unicode::decode(text, i);
        bool malformed = c == 0xFFFD && i - start != 3;
        if (!malformed &&
            (c == '-' || c == '.' || c == '_' || c == '~' || unicode::isAlphanumeric(c))) {
            out.append(text.substr(start, i - start));
            continue;
        }
        for (std::size_t k = start; k < i; ++k) {
            unsigned char b = static_cast<unsigned char>(text[k]);
            out += {'%', kUpperHexDigits[b >> 4], kUpperHexDigits[b & 15]};
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    auto out = hex::percentDecode(text, true);
    if (!out || !utf8::isValid(*out)) return std::nullopt;
    return out;
}

std::string hexEncode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) out += {kHexDigits[b >> 4], kHexDigits[b & 15]};
    return out;
}

// The hex digit a scalar stands for: ASCII and full-width forms alike; -1 for anything else.
int hexDigitOf(char32_t c) {
    if (c < 0x80) return hex::digitValue(static_cast<char>(c));
    if (c >= 0xFF10 && c <= 0xFF19) return static_cast<int>(c - 0xFF10);
    if (c >= 0xFF41 && c <= 0xFF46) return static_cast<int>(c - 0xFF41 + 10);
    if (c >= 0xFF21 && c <= 0xFF26) return static_cast<int>(c - 0xFF21 + 10);
    return -1;
}

std::string hexDecode(std::string_view text) {
    const std::string lower = unicode::toLower(text);
    std::string digits;
    std::size_t i = 0;
    while (i < lower.size()) {
        char32_t c = unicode::decode(lower, i);
        int value = hexDigitOf(c);
        if (value < 0) continue;
        // A digit with a mark on it is a different character, not a digit.
        std::size_t next = i;
        if (next < lower.size() && unicode::extendsCharacter(unicode::decode(lower, next)))
            continue;
        digits += kHexDigits[value];
    }
    if (digits.size() % 2 != 0)
        throw ToolError::invalidInput("Hex needs an even number of digits.");
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t k = 0; k < digits.size(); k += 2) {
        bytes +=
            static_cast<char>(hex::digitValue(digits[k]) * 16 + hex::digitValue(digits[k + 1]));
    }
    if (!utf8::isValid(bytes)) throw ToolError::invalidInput("Decoded bytes aren’t UTF-8 text.");
    return bytes;
}

std::string rot13(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>('A' + (c - 'A' + 13) % 26);
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>('a' + (c - 'a' + 13) % 26);
    }
    return out;
}

}  // namespace

Encoder::Encoder()
    : TextTool(
          {.id = "encode",
           .title = "Encode / decode",
           .category = ToolCategory::developer,
           .summary = "Base64, URL, hex, HTML entities and ROT13.",
           .keywords = {"base64", "url", "percent", "hex", "html", "entities", "rot13", "decode"},
           .modes = {{"b64e", "Base64 encode"},
                     {"b64d", "Base64 decode"},
                     {"urle", "URL encode"},
                     {"urld", "URL decode"},
                     {"hexe", "Hex encode"},
                     {"hexd", "Hex decode"},
                     {"htmle", "HTML entities encode"},
                     {"htmld", "HTML entities decode"},
                     {"rot13", "ROT13"}},
           .modeTitlesStandalone = true}) {}

std::string Encoder::run(const std::string& text, const std::string& mode, const Params&) const {
    if (mode == "b64e") return base64Encode(text);
    if (mode == "b64d") {
        std::string cleaned;
        const std::string_view trimmed = unicode::trim(text);
        std::size_t i = 0;
        while (i < trimmed.size()) {
            std::size_t start = i;
            char32_t c = unicode::decode(trimmed, i);
            if (unicode::isWhiteSpace(c)) continue;
            if (c == '-')
                cleaned += '+';
            else if (c == '_')
                cleaned += '/';
            else
                cleaned.append(trimmed.substr(start, i - start));
        }
        while (cleaned.size() % 4 != 0) cleaned += '=';
        auto bytes = base64Decode(cleaned);
        if (!bytes) throw ToolError::invalidInput("Input isn’t valid Base64.");
        if (!utf8::isValid(*bytes))
            throw ToolError::invalidInput("Decoded bytes aren’t UTF-8 text.");
        return *bytes;
    }
    if (mode == "urle") return percentEncode(text);
    if (mode == "urld") {
        auto decoded = percentDecode(text);
        if (!decoded) throw ToolError::invalidInput("Input has malformed percent escapes.");
        return *decoded;
    }
    if (mode == "hexe") return hexEncode(text);
    if (mode == "hexd") return hexDecode(text);
    if (mode == "htmle") return encodeEntities(text);
    if (mode == "htmld") return decodeEntities(text);
    if (mode == "rot13") return rot13(text);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
