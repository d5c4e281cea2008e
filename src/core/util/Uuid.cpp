/*
 * Makes UUIDs from the kernel's random bytes, reads them from text and prints them. Both letter
 * cases share one formatter and differ only in the digits they pass to it.
 */
#include "core/util/Uuid.hpp"

#include <sys/random.h>

#include <random>

#include "base/Hex.hpp"

namespace quorvant {

namespace {

std::string format(const Uuid& id, const char* digits) {
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        // Hyphens before these bytes land at text positions 8, 13, 18 and 23, where `parse`
        // expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[id.bytes[i] >> 4];
        out += digits[id.bytes[i] & 15];
    }
    return out;
}

}  // namespace

Uuid Uuid::random() {
    Uuid id;
    std::size_t got = 0;
    while (got < id.bytes.size()) {
        ssize_t n = ::getrandom(id.bytes.data() + got, id.bytes.size() - got, 0);
        // An error, an interrupted call included, ends the loop; the fallback then fills every
        // byte anew.
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < id.bytes.size()) {
        // Identifiers need to be unique, not secret: the library's generator will do.
        std::random_device device;
        for (auto& b : id.bytes) b = static_cast<std::uint8_t>(device());
    }
    // Sets version 4 and the variant bits 10: 0xF3 would become 0x43 in byte 6 and 0xB3 in byte 8.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid id;
    std::size_t b = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // The last digit pair starts at 34, so `i + 1` stays inside the 36 characters.
        int hi = hex::digitValue(text[i]), lo = hex::digitValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        id.bytes[b++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return id;
}

std::string Uuid::upper() const {
    return format(*this, "0123456789ABCDEF");
}
std::string Uuid::lower() const {
    return format(*this, "0123456789abcdef");
}

}  // namespace quorvant
