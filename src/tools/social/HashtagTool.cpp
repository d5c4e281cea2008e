/*
 * Turns phrases into hashtags or reworks the hashtags and blank lines of a finished caption, one
 * function per mode. Making tags and keeping line breaks both cut the text at separators and
 * rebuild it piece by piece. Removing repeats and stripping share one pattern instead: they copy
 * the text between matches and decide what to do with each match. The functions keep nothing
 * between runs except that compiled pattern.
 */
#include "tools/social/HashtagTool.hpp"

#include <set>
#include <string>
#include <vector>

#include "platform/regex/Regex.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/CaseConversion.hpp"

namespace quorvant {

HashtagTool::HashtagTool()
    : TextTool({.id = HashtagTool::kId,
                .title = "Hashtags and captions",
                .symbol = "number",
                .layouts = {{.kind = ResultLayout::Kind::plain}},
                .category = ToolCategory::social,
                .summary =
                    "Format hashtags, add line breaks that survive Instagram, and clean captions.",
                .keywords = {"hashtag", "caption", "instagram", "line break", "format"},
                .modes = {{"tags", "Words → hashtags"},
                          {"linebreaks", "Instagram line breaks"},
                          {"dedupe", "Dedupe hashtags"},
                          {"strip", "Remove hashtags"}},
                .sample = "mac productivity menu bar apps",
                .modeSamples = {{"dedupe", "#mac #Mac #tools #productivity #tools"},
                                {"strip", "Shipping today! #mac #indiedev #launch"},
                                {"linebreaks",
                                 "First line.\n\nSecond paragraph keeps its gap on Instagram."}}}) {
}

namespace {

// Unicode doesn't class this character as white space, so a line holding it no longer counts as
// blank, here or on a second run.
constexpr std::string_view blankLine = "\u2800";  // BRAILLE PATTERN BLANK

std::string_view trimSpacesTabs(std::string_view s) {
    const std::size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

// Compiled on the first call and then shared. A match ends at the first character that isn't a
// letter, number or underscore, so "#mac-app" matches as "#mac" and a lone "#" doesn't match.
const regex::Regex& hashtagPattern() {
    static const regex::Regex pattern("#[\\p{L}\\p{N}_]+",
                                      {.timeOutMessage = regex::builtInTimeOutMessage});
    return pattern;
}

// Pieces of text between separators, empty ones included.
template <typename F>
void forEachPiece(std::string_view text, std::string_view separators, F&& f) {
    // The number of pieces is one more than the number of separators: "a\n" gives "a" and an empty
    // piece, and empty text gives one empty piece. lineBreaks needs this to put back every line
    // feed.
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find_first_of(separators, from);
        f(text.substr(from, (at == std::string_view::npos ? text.size() : at) - from));
        if (at == std::string_view::npos) return;
        from = at + 1;
    }
}

// Only commas and line feeds part one tag from the next; spaces join words inside a tag. "menu
// bar, mac" becomes "#MenuBar #Mac". A "#" already typed is dropped by the word splitting, so it
// isn't doubled.
std::string tags(std::string_view text) {
    std::set<std::string> seen;
    std::string out;
    // A line break written as CR LF cuts like a bare LF; the CR is dropped with the other spaces.
    forEachPiece(text, ",\n", [&](std::string_view raw) {
        std::string_view piece = trimSpacesTabs(raw);
        // Trimming again after each CR also removes spaces that stood before it, as in "tools \r".
        while (!piece.empty() && piece.back() == '\r')
            piece = trimSpacesTabs(piece.substr(0, piece.size() - 1));
        if (piece.empty()) return;
        std::string tag;
        try {
            tag = convertCase(piece, "pascal");
        } catch (const ToolError&) {
            tag = std::string(piece);
        }
        // The lower-cased tag is the key, and the first spelling wins: "iphone, iPhone" gives just
        // "#Iphone". A piece made of symbols alone has no words, so its tag is empty and is
        // skipped.
        if (tag.empty() || !seen.insert(unicode::toLower(tag)).second) return;
        if (!out.empty()) out += ' ';
        out += '#' + tag;
    });
    return out;
}

std::string lineBreaks(std::string_view text) {
    std::string out;
    bool first = true;
    forEachPiece(text, "\n", [&](std::string_view line) {
        // A CR LF line keeps its CR, so Windows text keeps its line ends.
        const bool cr = !line.empty() && line.back() == '\r';
        // The CR comes off before the trim, or a blank CR LF line would not look empty and would
        // miss its filler.
        if (cr) line.remove_suffix(1);
        const std::string_view trimmed = trimSpacesTabs(line);
        if (!first) out += '\n';
        first = false;
        out += trimmed.empty() ? blankLine : trimmed;
        if (cr) out += '\r';
    });
    return out;
}

std::string collapseSpaces(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Only runs of the plain space shrink, to one; tabs and line breaks stay as they are.
    for (const char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

std::string dedupe(std::string_view text) {
    std::set<std::string> seen;
    std::string out;
    std::size_t from = 0;
    for (const auto& match : hashtagPattern().allMatches(text)) {
        const auto& whole = match.groups.front();
        out.append(text.substr(from, whole.begin - from));
        // A repeat is left out while the spaces on both sides of it remain: "a #x #X b" becomes "a
        // #x  b", and the collapse at the end closes the gap. That collapse covers the whole
        // caption, including double spaces that were there before.
        if (seen.insert(unicode::toLower(whole.text)).second) out += whole.text;
        from = whole.end;
    }
    out.append(text.substr(from));
    return collapseSpaces(out);
}

// White space as the pattern "\s" knows it: tab, line feed, form feed, carriage return and
// the space separators.
bool patternSpace(char32_t c) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r') return true;
    // Vertical tab and next line are white space to Unicode but not to this pattern, so they are
    // ruled out first.
    return c != 0x0B && c != 0x85 && unicode::isWhiteSpace(c);
}

std::string strip(std::string_view text) {
    std::string out;
    std::size_t from = 0;
    for (const auto& match : hashtagPattern().allMatches(text)) {
        const auto& whole = match.groups.front();
        // The white space before a tag goes with it, back to where the last removal ended.
        std::size_t begin = whole.begin;
        while (begin > from) {
            std::size_t start = begin - 1;
            // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so wide spaces
            // such as U+3000 are read whole.
            while (start > from && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
                --start;
            std::size_t pos = start;
            const char32_t c = unicode::decode(text, pos);
            // The decoded character must end exactly where the gap begins; malformed bytes that
            // don't are kept as text.
            if (pos != begin || !patternSpace(c)) break;
            begin = start;
        }
        out.append(text.substr(from, begin - from));
        from = whole.end;
    }
    // White space after a tag stays, so "a  #x b" gives "a b".
    out.append(text.substr(from));
    return out;
}

}  // namespace

std::string HashtagTool::run(const std::string& text, const std::string& mode,
                             const Params&) const {
    if (mode == "tags") return tags(text);
    if (mode == "linebreaks") return lineBreaks(text);
    if (mode == "dedupe") return dedupe(text);
    if (mode == "strip") return strip(text);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
