/*
 * Turns character references into the characters they name, and markup characters into references.
 * Decoding works inside one buffer: entityLength measures a candidate at each ampersand, entityFor
 * finds its character, and decodeEntitiesInPlace closes the gaps as it goes. It makes a single
 * pass, so "&amp;lt;" becomes "&lt;" and no further. Encoding shares no code with this, but
 * decoding its output gives back the input.
 */
#include "tools/text/Entities.hpp"

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "base/Hex.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// The digits must already be valid for the base, as entityLength ensures. Checking after each
// digit keeps the 64-bit value from wrapping, however long the run.
std::optional<std::uint32_t> readUnsigned32(std::string_view digits, int base) {
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * base + static_cast<std::uint64_t>(hex::digitValue(c));
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Takes the text between the ampersand and the semicolon. Names match by exact case, and on
// nullopt the caller keeps the reference as written.
std::optional<std::string> entityFor(std::string_view body) {
    constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
        {"amp", "&"},         {"lt", "<"},         {"gt", ">"},         {"quot", "\""},
        {"apos", "'"},        {"nbsp", "\u00A0"},  {"copy", "\u00A9"},  {"reg", "\u00AE"},
        {"hellip", "\u2026"}, {"mdash", "\u2014"}, {"ndash", "\u2013"},
    };
    std::optional<std::uint32_t> code;
    if (body.substr(0, 2) == "#x") {
        code = readUnsigned32(body.substr(2), 16);
    } else if (body.substr(0, 1) == "#") {
        code = readUnsigned32(body.substr(1), 10);
    } else {
        for (const auto& [name, character] : kNamed) {
            if (body == name) return std::string(character);
        }
        return std::nullopt;
    }
    // Surrogates and values past 0x10FFFF are not characters UTF-8 can carry.
    if (!code || *code >= 0x110000 || (*code >= 0xD800 && *code <= 0xDFFF)) return std::nullopt;
    std::string out;
    unicode::appendUtf8(out, *code);
    return out;
}

// Length of "&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);" at `at`, or 0.
std::size_t entityLength(std::string_view text, std::size_t at) {
    auto run = [&](std::size_t from, auto accepts) {
        std::size_t i = from;
        while (i < text.size() && accepts(text[i])) ++i;
        return i;
    };
    auto isHex = [](char c) { return hex::digitValue(c) >= 0; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // Needs at least one accepted character and then a semicolon; "&lt;" gives 4, both ends
    // counted.
    auto closes = [&](std::size_t from, std::size_t end) {
        return end > from && end < text.size() && text[end] == ';' ? end + 1 - at : 0;
    };
    // With the ampersand last in the text, i equals the size, where substr still returns an empty
    // view instead of throwing.
    std::size_t i = at + 1;
    if (text.substr(i, 2) == "#x") {
        if (std::size_t n = closes(i + 2, run(i + 2, isHex))) return n;
    }
    if (text.substr(i, 1) == "#") return closes(i + 1, run(i + 1, isDigit));
    return closes(i, run(i, isLetter));
}

}  // namespace

void decodeEntitiesInPlace(std::string& text) {
    std::size_t at = text.find('&');
    if (at == std::string::npos) return;
    // Each reference is at least as long as what it stands for: what is written never passes
    // what is still to be read.
    std::size_t written = at;
    std::size_t copied = at;
    auto put = [&](std::size_t from, std::size_t length) {
        std::memmove(text.data() + written, text.data() + from, length);
        written += length;
    };
    while (at != std::string::npos) {
        const std::size_t length = entityLength(text, at);
        if (length == 0) {
            // `copied` stays put, so this ampersand moves with the plain text before the next
            // reference.
            at = text.find('&', at + 1);
            continue;
        }
        put(copied, at - copied);
        if (const auto replacement = entityFor(std::string_view(text).substr(at + 1, length - 2))) {
            std::memcpy(text.data() + written, replacement->data(), replacement->size());
            written += replacement->size();
        } else {
            put(at, length);
        }
        copied = at + length;
        at = text.find('&', copied);
    }
    // For "a&lt;b", `written` is 2 and `copied` 5 here: b moves to index 2 and the text shrinks to
    // 3 bytes.
    put(copied, text.size() - copied);
    text.resize(written);
}

std::string decodeEntities(std::string_view text) {
    std::string out(text);
    decodeEntitiesInPlace(out);
    return out;
}

// Existing references are encoded again, "&lt;" to "&amp;lt;", so apply this once per level of
// markup.
std::string encodeEntities(std::string_view text) {
    // Every one of the five bytes is replaced, even where a combining mark follows it: markup
    // readers see the byte, not the character it starts.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace quorvant
