/*
 * Turns hexadecimal text into an opaque colour in one pass: the ends are trimmed, the digits build
 * up one number, and its low three bytes become the channels.
 */
#include "app/design/HexColor.hpp"

#include <cstdint>

namespace quorvant::design {

QColor colorFromHex(std::string_view text) {
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    while (!text.empty() && text.back() == '#') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::uint64_t value = 0;
    bool ok = !text.empty();
    int significant = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) {
            ok = false;
            break;
        }
        // Leading zeros do not count, so "000000001A2B3C" still reads as 0x1A2B3C, while a ninth
        // significant digit is refused.
        if (significant > 0 || digit != 0) ++significant;
        if (significant > 8) {
            ok = false;
            break;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    if (!ok) value = 0;
    // Short forms are not expanded: "FFF" is 0x000FFF, giving red 0, green 15, blue 255.
    return QColor::fromRgb(static_cast<int>((value >> 16) & 0xFF),
                           static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF));
}

}  // namespace quorvant::design
