// A table-driven subset of compatibility decomposition; see the header for what it covers.
#include "tools/text/CompatibilityFold.hpp"

#include <unordered_map>

#include "platform/unicode/Unicode.hpp"

namespace quorvant::text {

namespace {

using Table = std::unordered_map<char32_t, std::u32string>;

// Built on the first call and kept for the life of the program. Each value has to be a finished
// replacement, since compatibilityFold looks a character up once and never looks up what it puts
// in its place.
const Table& table() {
    static const Table t = [] {
        Table m;
        auto one = [&](char32_t from, char32_t to) { m[from] = std::u32string(1, to); };
        // Letterlike symbols that stand in for styled letters.
        const std::pair<char32_t, char32_t> letterlike[] = {
            {0x2102, 'C'}, {0x210A, 'g'}, {0x210B, 'H'}, {0x210C, 'H'}, {0x210D, 'H'}, {0x210E, 'h'},
            {0x210F, 0x0127}, {0x2110, 'I'}, {0x2111, 'I'}, {0x2112, 'L'}, {0x2113, 'l'}, {0x2115, 'N'},
            {0x2119, 'P'}, {0x211A, 'Q'}, {0x211B, 'R'}, {0x211C, 'R'}, {0x211D, 'R'}, {0x2124, 'Z'},
            {0x2128, 'Z'}, {0x212C, 'B'}, {0x212D, 'C'}, {0x212F, 'e'}, {0x2130, 'E'}, {0x2131, 'F'},
            {0x2133, 'M'}, {0x2134, 'o'}, {0x2139, 'i'}, {0x2145, 'D'}, {0x2146, 'd'}, {0x2147, 'e'},
            {0x2148, 'i'}, {0x2149, 'j'}, {0x00AA, 'a'}, {0x00BA, 'o'}, {0x00B5, 0x03BC}, {0x017F, 's'},
            {0x00B9, '1'}, {0x00B2, '2'}, {0x00B3, '3'}, {0x2070, '0'}, {0x2071, 'i'}, {0x207F, 'n'},
            {0x207A, '+'}, {0x207B, 0x2212}, {0x207C, '='}, {0x207D, '('}, {0x207E, ')'},
            {0x208A, '+'}, {0x208B, 0x2212}, {0x208C, '='}, {0x208D, '('}, {0x208E, ')'},
            {0x00A0, ' '}, {0x2007, ' '}, {0x2008, ' '}, {0x2009, ' '}, {0x200A, ' '}, {0x202F, ' '},
            {0x205F, ' '}, {0x3000, ' '}, {0x24EA, '0'}, {0x1D6A4, 0x0131}, {0x1D6A5, 0x0237},
            {0x1D7CA, 0x03DC}, {0x1D7CB, 0x03DD}};
        for (auto [from, to] : letterlike) one(from, to);
        for (char32_t c = 0x2000; c <= 0x2006; ++c) one(c, ' ');
        // Superscript 4 to 9 sit at 0x2070 + d, but 1, 2 and 3 are Latin-1 characters and 0x2071
        // is a raised i, so 0 to 3 are in the list above.
        for (char32_t d = 4; d <= 9; ++d) one(0x2070 + d, '0' + d);
        for (char32_t d = 0; d <= 9; ++d) one(0x2080 + d, '0' + d);
        // Mathematical Alphanumeric Symbols: thirteen Latin alphabets of 52 letters, five Greek
        // alphabets of 58 characters, five sets of digits.
        for (char32_t c = 0x1D400; c <= 0x1D6A3; ++c) {
            // Each alphabet has its capitals first: 0x1D455 is 85 past the start, 85 % 52 is 33,
            // and 'a' + 7 gives h.
            char32_t i = (c - 0x1D400) % 52;
            one(c, i < 26 ? 'A' + i : 'a' + (i - 26));
        }
        const char32_t greekTail[] = {0x2202, 0x03B5, 0x03B8, 0x03BA, 0x03C6, 0x03C1, 0x03C0};
        for (char32_t c = 0x1D6A8; c <= 0x1D7C9; ++c) {
            char32_t i = (c - 0x1D6A8) % 58;
            // Slots 0 to 24 are capitals, 25 is nabla, 26 to 50 are small letters and 51 to 57
            // index greekTail. Slot 17 is the capital theta symbol; 0x0391 + 17 would give 0x03A2,
            // which has no character.
            char32_t to = i < 25 ? (i == 17 ? 0x0398 : 0x0391 + i)
                          : i == 25 ? 0x2207
                          : i < 51 ? 0x03B1 + (i - 26)
                                   : greekTail[i - 51];
            one(c, to);
        }
        for (char32_t c = 0x1D7CE; c <= 0x1D7FF; ++c) one(c, '0' + (c - 0x1D7CE) % 10);
        // Circled letters and numbers, full-width ASCII.
        for (char32_t i = 0; i < 26; ++i) {
            one(0x24B6 + i, 'A' + i);
            one(0x24D0 + i, 'a' + i);
        }
        for (char32_t n = 1; n <= 20; ++n) {
            std::u32string digits;
            for (char ch : std::to_string(n)) digits.push_back(static_cast<char32_t>(ch));
            // From 10 up the replacement has two characters, which `one` cannot store: n = 12 maps
            // 0x246B to "12".
            m[0x2460 + n - 1] = digits;
        }
        for (char32_t c = 0xFF01; c <= 0xFF5E; ++c) one(c, c - 0xFEE0);
        // Ligatures, fractions and a few more.
        m[0xFB00] = U"ff";
        m[0xFB01] = U"fi";
        m[0xFB02] = U"fl";
        m[0xFB03] = U"ffi";
        m[0xFB04] = U"ffl";
        m[0xFB05] = U"st";
        m[0xFB06] = U"st";
        m[0x00BC] = U"1\u20444";
        m[0x00BD] = U"1\u20442";
        m[0x00BE] = U"3\u20444";
        m[0x2122] = U"TM";
        m[0x2026] = U"...";
        m[0x2025] = U"..";
        m[0x2024] = U".";
        m[0x01C4] = U"D\u017D";
        m[0x01C5] = U"D\u017E";
        m[0x01C6] = U"d\u017E";
        m[0x0132] = U"IJ";
        m[0x0133] = U"ij";
        return m;
    }();
    return t;
}

}  // namespace

std::string compatibilityFold(std::string_view text) {
    const Table& t = table();
    std::string out;
    // Only a starting size, since a replacement can be longer: the two bytes of U+00BD become
    // five.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = unicode::decode(text, pos);
        auto it = t.find(c);
        if (it == t.end()) {
            unicode::appendUtf8(out, c);
        } else {
            for (char32_t d : it->second) unicode::appendUtf8(out, d);
        }
    }
    // Composing comes last because replacements can meet combining marks: a full-width e before
    // U+0301 first becomes a plain e, then é. Text without any table character is normalised too.
    return unicode::nfc(out);
}

}  // namespace quorvant::text
