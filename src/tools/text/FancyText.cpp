// Fancy text: per user-perceived character, ASCII letters and digits moved into a styled
// alphabet or form; composed characters and everything outside ASCII pass unchanged.
#include "tools/text/FancyText.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// Restyles text one user-perceived character at a time, and folds styled text back to plain. run
// sends the letter styles found in bases() to styled and each other mode to its own function.
// styled, circled and fullwidth only supply a rule from one scalar to another; mapCharacters walks
// the text, applies the rule and copies whatever the rule declines. Small caps, upside-down and
// marked text need their own walks, because they lower-case, reverse or add to characters. The
// tables are built on first use and only read afterwards.
ToolDeclaration fancyDeclaration() {
    return {.id = FancyText::kId,
            .title = "Fancy text",
            .symbol = "textformat.alt",
            .category = ToolCategory::text,
            .summary = "Unicode styles for social bios and posts, and back to plain text.",
            .keywords = {"unicode", "font", "bold", "italic", "cursive", "instagram", "bio",
                         "small caps", "upside down"},
            .modes = {{"bold", "Bold"},
                      {"italic", "Italic"},
                      {"bolditalic", "Bold italic"},
                      {"script", "Script"},
                      {"boldscript", "Bold script"},
                      {"fraktur", "Fraktur"},
                      {"double", "Double-struck"},
                      {"sans", "Sans"},
                      {"sansbold", "Sans bold"},
                      {"sansitalic", "Sans italic"},
                      {"mono", "Monospace"},
                      {"circled", "Circled"},
                      {"fullwidth", "Fullwidth"},
                      {"smallcaps", "Small caps"},
                      {"upside", "Upside down"},
                      {"strike", "Strikethrough"},
                      {"underline", "Underline"},
                      {"plain", "Back to plain"}},
            .sample = "Quorvant"};
}

// Where a style's runs of capitals, small letters and digits begin. Each run is in alphabetical or
// numerical order, so a character is found by its distance from 'A', 'a' or '0'. An empty digit
// means the style has none, and digits then pass unchanged.
struct Bases {
    char32_t capital;
    char32_t small;
    std::optional<char32_t> digit;
};

const std::map<std::string, Bases>& bases() {
    static const std::map<std::string, Bases> table = {
        {"bold", {0x1D400, 0x1D41A, 0x1D7CE}},     {"italic", {0x1D434, 0x1D44E, {}}},
        {"bolditalic", {0x1D468, 0x1D482, {}}},    {"script", {0x1D49C, 0x1D4B6, {}}},
        {"boldscript", {0x1D4D0, 0x1D4EA, {}}},    {"fraktur", {0x1D504, 0x1D51E, {}}},
        {"double", {0x1D538, 0x1D552, 0x1D7D8}},   {"sans", {0x1D5A0, 0x1D5BA, 0x1D7E2}},
        {"sansbold", {0x1D5D4, 0x1D5EE, 0x1D7EC}}, {"sansitalic", {0x1D608, 0x1D622, {}}},
        {"mono", {0x1D670, 0x1D68A, 0x1D7F6}}};
    return table;
}

using CharMap = std::map<char32_t, char32_t>;

// Letters whose place in the styled block is unassigned, with the letterlike symbol Unicode
// uses instead.
const std::map<std::string, CharMap>& holes() {
    static const std::map<std::string, CharMap> table = {
        {"italic", {{'h', 0x210E}}},
        {"script",
         {{'B', 0x212C},
          {'E', 0x2130},
          {'F', 0x2131},
          {'H', 0x210B},
          {'I', 0x2110},
          {'L', 0x2112},
          {'M', 0x2133},
          {'R', 0x211B},
          {'e', 0x212F},
          {'g', 0x210A},
          {'o', 0x2134}}},
        {"fraktur", {{'C', 0x212D}, {'H', 0x210C}, {'I', 0x2111}, {'R', 0x211C}, {'Z', 0x2128}}},
        {"double",
         {{'C', 0x2102},
          {'H', 0x210D},
          {'N', 0x2115},
          {'P', 0x2119},
          {'Q', 0x211A},
          {'R', 0x211D},
          {'Z', 0x2124}}}};
    return table;
}

const std::u32string& smallCaps() {
    // One entry per letter in order from a to z, since toSmallCaps indexes by letter and toPlain
    // turns an index back into a letter. The entries for s and x are the plain letters.
    static const std::u32string letters = U"ᴀʙᴄᴅᴇꜰɢʜɪᴊᴋʟᴍɴᴏᴘǫʀsᴛᴜᴠᴡxʏᴢ";
    return letters;
}

const CharMap& upside() {
    static const CharMap table = [] {
        const std::u32string sources =
            U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?'\"()[]{}<>&_;";
        const std::u32string targets =
            U"\u0250q\u0254p\u01DD\u025F\u0183\u0265\u1D09\u027E\u029El\u026Fuodb\u0279s\u0287n"
            U"\u028C\u028Dx\u028Ez"
            U"\u2200\u15FA\u0186\u15E1\u018E\u2132\u2141HI\u017F\uA4D8\u02E5WNO\u0500\u1FF8\u1D1AS"
            U"\u22A5\u2229\u039BMX\u2144Z"
            U"0\u0196\u1105\u0190\u3123\u03DB9\u31258"
            U"6\u02D9'\u00A1\u00BF,\u201E)(][}{><\u214B\u203E\u061B";
        CharMap m;
        // The two strings are read in step, so a character and its turned form must stand at the
        // same index: 'b' goes with 'q' and '6' with '9'. Inserting into one string only would
        // shift every pair after it.
        for (std::size_t i = 0; i < sources.size() && i < targets.size(); ++i)
            m[sources[i]] = targets[i];
        return m;
    }();
    return table;
}

// The single scalar of a character, or nothing when it has several (CR LF included).
std::optional<char32_t> singleScalar(std::string_view ch) {
    std::size_t pos = 0;
    char32_t c = unicode::decode(ch, pos);
    // Decoding moves pos past one scalar; bytes left over mean the character has more, such as a
    // letter followed by a combining accent.
    if (pos != ch.size()) return std::nullopt;
    return c;
}

// Applies f to each character that is a single scalar. When f returns nothing, or the character
// has several scalars, its original bytes are copied, so text the rule does not cover is never
// lost.
template <typename F>
std::string mapCharacters(std::string_view text, F f) {
    std::string out;
    out.reserve(text.size() * 2);
    unicode::forEachGrapheme(text, [&](std::string_view ch) {
        auto c = singleScalar(ch);
        std::optional<char32_t> mapped = c ? f(*c) : std::nullopt;
        if (mapped) {
            unicode::appendUtf8(out, *mapped);
        } else {
            out.append(ch);
        }
    });
    return out;
}

std::string styled(std::string_view text, const std::string& style) {
    const Bases& b = bases().at(style);
    static const CharMap none;
    auto h = holes().find(style);
    // Styles without gaps share one empty static map, so the reference stays valid for the whole
    // walk.
    const CharMap& gaps = h == holes().end() ? none : h->second;
    return mapCharacters(text, [&](char32_t c) -> std::optional<char32_t> {
        // Gaps come first, because the sums below would give an unassigned code point for them:
        // italic 'h' must be 0x210E, not 0x1D44E + 7.
        if (auto it = gaps.find(c); it != gaps.end()) return it->second;
        // For bold 'Q' this is 0x1D400 + 16 = 0x1D410.
        if (c >= 'A' && c <= 'Z') return b.capital + (c - 'A');
        if (c >= 'a' && c <= 'z') return b.small + (c - 'a');
        if (c >= '0' && c <= '9' && b.digit) return *b.digit + (c - '0');
        return std::nullopt;
    });
}

std::string circled(std::string_view text) {
    return mapCharacters(text, [](char32_t c) -> std::optional<char32_t> {
        if (c >= 'A' && c <= 'Z') return 0x24B6 + (c - 'A');
        if (c >= 'a' && c <= 'z') return 0x24D0 + (c - 'a');
        // Circled zero lies apart from the run of one to nine, so it can't be computed with them;
        // '3' becomes 0x2460 + 2 = 0x2462.
        if (c == '0') return 0x24EA;
        if (c >= '1' && c <= '9') return 0x2460 + (c - '1');
        return std::nullopt;
    });
}

std::string fullwidth(std::string_view text) {
    return mapCharacters(text, [](char32_t c) -> std::optional<char32_t> {
        if (c == ' ') return 0x3000;
        // The full-width forms follow ASCII order at a fixed distance: 'A', 0x41, becomes 0xFF21.
        // The space is not part of that run and is handled above.
        if (c >= 0x21 && c <= 0x7E) return c + 0xFEE0;
        return std::nullopt;
    });
}

std::string toSmallCaps(std::string_view text) {
    std::string out;
    unicode::forEachGrapheme(text, [&](std::string_view ch) {
        // Lower-casing first lets 'A' and 'a' share one small capital. It can also change the
        // number of bytes, so the first character is measured again on the result.
        std::string lower = unicode::toLower(ch);
        std::string_view first =
            std::string_view(lower).substr(0, unicode::firstGraphemeLength(lower));
        // A size of one byte means a bare ASCII letter; an accented one is longer and fails here.
        if (first.size() == 1 && first[0] >= 'a' && first[0] <= 'z') {
            unicode::appendUtf8(out, smallCaps()[static_cast<std::size_t>(first[0] - 'a')]);
        } else {
            // The original is copied, not the lowered form, so an accented capital stays a
            // capital.
            out.append(ch);
        }
    });
    return out;
}

// Each character turned, in reverse order. Written back to front into a result measured first,
// so no list of the characters is ever held.
std::string upsideDown(std::string_view text) {
    std::string scratch;
    // The view returned may point into scratch, which the next call overwrites, so use each result
    // before asking for another.
    auto turned = [&](std::string_view ch) -> std::string_view {
        auto c = singleScalar(ch);
        auto found = c ? upside().find(*c) : upside().end();
        if (found == upside().end()) return ch;
        scratch.clear();
        unicode::appendUtf8(scratch, found->second);
        return scratch;
    };
    std::size_t size = 0;
    // The first pass only adds up sizes, as a turned character may take more bytes than its
    // source. Both passes must use the same turned(), or the second would not end exactly at the
    // start of the buffer.
    unicode::forEachGrapheme(text, [&](std::string_view ch) { size += turned(ch).size(); });
    std::string out(size, '\0');
    std::size_t end = size;
    unicode::forEachGrapheme(text, [&](std::string_view ch) {
        const std::string_view to = turned(ch);
        // For "ab" the size is 3: the two bytes of the turned 'a' go to 1 and 2, then 'q' to 0.
        // Bytes within a character keep their order.
        end -= to.size();
        std::copy(to.begin(), to.end(), out.begin() + static_cast<std::ptrdiff_t>(end));
    });
    return out;
}

std::string withMarks(std::string_view text, bool strike) {
    std::string out;
    // Enough for ASCII, where each character takes one byte and its mark two.
    out.reserve(text.size() * 3);
    unicode::forEachGrapheme(text, [&](std::string_view ch) {
        // A combining mark applies to what stands before it, so it follows the whole character,
        // accents included.
        out.append(ch);
        // Striking leaves white space bare, while underlining runs on beneath spaces to join the
        // words.
        bool skip = strike ? unicode::isWhiteSpace(unicode::firstScalar(ch)) : ch == "\n";
        if (!skip) unicode::appendUtf8(out, strike ? 0x0336 : 0x0332);
    });
    return out;
}

std::string toPlain(std::string_view text) {
    // Compatibility folding turns the mathematical, circled and full-width forms back into
    // ordinary letters and digits. The marks and small capitals have no such folding and are dealt
    // with in the loop.
    std::string folded = unicode::nfkc(text);
    std::string out;
    out.reserve(folded.size());
    std::size_t pos = 0;
    while (pos < folded.size()) {
        char32_t c = unicode::decode(folded, pos);
        if (c == 0x0332 || c == 0x0336) continue;
        auto at = smallCaps().find(c);
        // The table is searched in reverse: the small capital r is found at index 17 and gives 'a'
        // + 17 = 'r'.
        unicode::appendUtf8(out, at == std::u32string::npos ? c : static_cast<char32_t>('a' + at));
    }
    return out;
}

}  // namespace

FancyText::FancyText() : TextTool(fancyDeclaration()) {}

std::string FancyText::run(const std::string& text, const std::string& mode, const Params&) const {
    // Only names found in the table reach styled, so its at() always finds an entry.
    if (bases().count(mode)) return styled(text, mode);
    if (mode == "circled") return circled(text);
    if (mode == "fullwidth") return fullwidth(text);
    if (mode == "smallcaps") return toSmallCaps(text);
    if (mode == "upside") return upsideDown(text);
    if (mode == "strike") return withMarks(text, true);
    if (mode == "underline") return withMarks(text, false);
    if (mode == "plain") return toPlain(text);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
