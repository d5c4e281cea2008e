// Operations on the lines of a text.
#include "tools/text/LineTools.hpp"

#include <algorithm>

#include "base/ResultLimit.hpp"
#include "core/guide/ParamTune.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/random/Random.hpp"
#include "platform/unicode/Segments.hpp"
#include "tools/text/Lines.hpp"

namespace quorvant {

namespace {

// Rearranges, joins, splits, decorates and wraps the lines of a text. run first turns away unknown
// modes, then handles split, unwrap and reverseText on the whole text; the other modes work on a
// list of lines. Those lines are views into the input, so reordering them copies no characters,
// and text is copied only when the result is built. shuffle and sortLength just reorder the list
// and share the final join, while the other modes return their own result.
std::vector<ParamTuning> linesTuning() {
    using namespace tune;
    return {
        {{"width"},
         [](ParamTune& r) {
             r.presets({{"Email", 72}, {"Code", 80}, {"Wide", 120}}).caption([](double x) -> R {
                 return "Lines break before " + F(x, 2) + " characters";
             });
         }},
    };
}

ToolDeclaration lineToolsDeclaration() {
    return {
        .id = LineTools::kId,
        .title = "Lines",
        .symbol = "list.bullet",
        .layouts = {{.kind = ResultLayout::Kind::list,
                     .modes = {"shuffle", "split", "sortLength", "reverseText"}},
                    {.kind = ResultLayout::Kind::plain}},
        .category = ToolCategory::text,
        .summary = "Shuffle, wrap, join, split, prefix and suffix lines.",
        .keywords = {"shuffle", "join", "split", "prefix", "suffix", "wrap", "random"},
        .modes = {{"shuffle", "Shuffle"},
                  {"join", "Join lines"},
                  {"split", "Split into lines"},
                  {"affix", "Add prefix / suffix"},
                  {"wrap", "Wrap at width"},
                  {"unwrap", "Unwrap paragraphs"},
                  {"reverseText", "Reverse text"},
                  {"sortLength", "Sort by length"}},
        .parameters = {ToolParameter::text("sep", "Separator", ", ", "",
                                           std::set<std::string>{"join", "split"}),
                       ToolParameter::text("prefix", "Prefix", "", "",
                                           std::set<std::string>{"affix"}),
                       ToolParameter::text("suffix", "Suffix", "", "",
                                           std::set<std::string>{"affix"}),
                       ToolParameter::number("width", "Width", 80, 10, 500, 1,
                                             std::set<std::string>{"wrap"})},
        .sample = "banana\napple\ncherry\ndate",
        .modeSamples =
            {{"split", "apple, banana, cherry, date"},
             {"unwrap",
              "This paragraph was\nhard-wrapped at a narrow\nwidth in an email.\n\nSecond "
              "paragraph\nhere."},
             {"wrap",
              "This is a long line of text that keeps going well past a comfortable reading width "
              "so it needs wrapping "
              "to fit."}},
        .tuning = linesTuning()};
}

// Decorated output grows with every line; past this size the run is refused rather than
// exhausting memory.
constexpr std::size_t kMaxOutputBytes = kMaxResultBytes;

// Call it with the expected size before building the result, so that an oversized one is refused
// before its memory is taken.
void checkOutputSize(std::size_t bytes) {
    if (bytes > kMaxOutputBytes) {
        throw ToolError::invalidInput(
            "The result would be larger than 512 MB. Use a shorter prefix, suffix or separator.");
    }
}

// Greedy fill of one line into `out`, each wrapped chunk followed by a line feed.
void wrapLine(std::string_view line, std::size_t width, std::string& out) {
    // Holds the chunk being filled. Its length is kept apart in user-perceived characters, since
    // width counts those and not bytes.
    std::string current;
    std::size_t currentLength = 0;
    auto finish = [&] {
        out += current;
        out.push_back('\n');
        current.clear();
        currentLength = 0;
    };
    for (auto word : text::splitAll(line, " ")) {
        // A run of spaces yields empty words; skipping them leaves one space between words and
        // none at the start of a chunk.
        if (word.empty()) continue;
        std::size_t length = unicode::graphemeCount(word);
        // The 1 is the space that would join the word on. With width 10, "aaaa" and "bbbbb" fit
        // together as 4 + 1 + 5 = 10, and a following "cc" starts a new chunk. A word longer than
        // the width is not cut: it gets a chunk to itself, and the test for an empty chunk avoids
        // a blank line before it.
        if (!current.empty() && currentLength + 1 + length > width) finish();
        // Tested again because finish may just have emptied the chunk, and a new one must not
        // begin with a space.
        if (!current.empty()) {
            current.push_back(' ');
            ++currentLength;
        }
        current.append(word);
        currentLength += length;
    }
    // Runs even when the line had no words, so blank lines survive wrapping and each call adds at
    // least one line feed.
    finish();
}

}  // namespace

LineTools::LineTools() : TextTool(lineToolsDeclaration()) {}

std::string LineTools::run(const std::string& text, const std::string& mode,
                           const Params& params) const {
    // The chain of modes below has no final else, so a name it does not know would otherwise
    // return the lines unchanged.
    if (!hasMode(mode)) throw ToolError::unknownMode(mode);

    if (mode == "split") {
        // An empty separator would give the whole text back as one chunk, so a comma takes its
        // place.
        std::string sep = params["sep"].empty() ? "," : params["sep"];
        std::vector<std::string_view> chunks = text::splitAll(text, sep);
        // Trimming narrows the views and leaves the text alone; "a , b" split at the comma gives
        // "a" and "b".
        for (auto& p : chunks) p = whitespace::trim(p);
        return text::joinWith(chunks, "\n");
    }
    if (mode == "unwrap") {
        std::vector<std::string> paragraphs;
        // Paragraphs are separated before single line feeds become spaces; the other way round,
        // the blank lines between them would be lost.
        for (auto p : text::splitAll(text, "\n\n")) {
            std::string joined(p);
            std::replace(joined.begin(), joined.end(), '\n', ' ');
            paragraphs.push_back(std::move(joined));
        }
        return text::joinWith(paragraphs, "\n\n");
    }
    if (mode == "reverseText") {
        // Each character lands where its mirror place is, so no list of them is held.
        std::string out(text.size(), '\0');
        unicode::forEachGrapheme(text, [&](std::string_view ch) {
            const auto offset = static_cast<std::size_t>(ch.data() - text.data());
            // A character's distance from the start becomes its distance from the end: in "abc",
            // 'a' at offset 0 fills the last byte. Its own bytes keep their order, so accents stay
            // with their letter and CR LF stays whole.
            std::copy(ch.begin(), ch.end(),
                      out.end() - static_cast<std::ptrdiff_t>(offset + ch.size()));
        });
        return out;
    }

    std::vector<std::string_view> lines = text::splitLines(text);
    if (mode == "shuffle") {
        try {
            random::shuffle(lines);
        } catch (const random::Unavailable& e) {
            // A missing random source is reported as a tool failure rather than returning the
            // lines in their old order.
            throw ToolError::failed(e.what());
        }
    } else if (mode == "join") {
        // Empty lines go first so that no two separators meet. A line of spaces is not empty and
        // stays.
        std::erase_if(lines, [](std::string_view l) { return l.empty(); });
        const std::string& sep = params["sep"];
        // An upper bound: the text's size still includes its line feeds, and one separator more
        // than the join writes is counted.
        checkOutputSize(text.size() + lines.size() * sep.size());
        return text::joinWith(lines, sep);
    } else if (mode == "affix") {
        const std::string& prefix = params["prefix"];
        const std::string& suffix = params["suffix"];
        // This is the exact size, as the line feeds written between lines are those already
        // counted in the text. "a\nb" with the prefix "- " takes 3 + 2 * 2 = 7 bytes. The reserve
        // below uses the same sum, so nothing is regrown.
        checkOutputSize(text.size() + lines.size() * (prefix.size() + suffix.size()));
        std::string out;
        out.reserve(text.size() + lines.size() * (prefix.size() + suffix.size()));
        // A text ending in a line feed has an empty last line, and that too gets the prefix and
        // suffix.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i) out.push_back('\n');
            out += prefix;
            out.append(lines[i]);
            out += suffix;
        }
        return out;
    } else if (mode == "wrap") {
        const std::int64_t width = raisedInteger(params, "width");
        std::string out;
        for (auto line : lines) wrapLine(line, static_cast<std::size_t>(width), out);
        // There is always one to remove: splitting gives at least one line even for an empty text,
        // and wrapLine ends each with a line feed.
        out.pop_back();  // the line feed after the last wrapped chunk
        return out;
    } else if (mode == "sortLength") {
        std::vector<std::pair<std::size_t, std::string_view>> keyed;
        keyed.reserve(lines.size());
        // Lengths are measured once per line here, not again in each comparison of the sort.
        for (auto l : lines) keyed.emplace_back(unicode::graphemeCount(l), l);
        // Stable, so lines of equal length keep their order: banana, apple, cherry, date becomes
        // date, apple, banana, cherry.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = keyed[i].second;
    }
    return text::joinWith(lines, "\n");
}

}  // namespace quorvant
