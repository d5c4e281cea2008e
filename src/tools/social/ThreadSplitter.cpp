/*
 * Packs sentences into posts greedily, in reading order, and joins the finished posts with a
 * divider. A sentence joins the open post if it fits, or else starts a new one; one too long for
 * any post is dealt out word by word. Lengths are counted in graphemes and carried along as a
 * running sum, so the open post is never measured again. Numbers are added last, because each
 * shows the total.
 */
#include "tools/social/ThreadSplitter.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

// The mode ids are the limits themselves: run reads the id as a number, so a new platform needs
// only a new entry with a numeric id.
ThreadSplitter::ThreadSplitter()
    : TextTool(
          {.id = ThreadSplitter::kId,
           .title = "Thread splitter",
           .symbol = "text.bubble",
           .layouts = {{.kind = ResultLayout::Kind::plain}},
           .category = ToolCategory::social,
           .summary = "Split long text into numbered posts for X, Threads, Bluesky or Mastodon.",
           .keywords = {"thread", "tweetstorm", "split", "posts", "numbering"},
           .modes = {{"280", "X (280)"},
                     {"500", "Threads / Mastodon (500)"},
                     {"300", "Bluesky (300)"}},
           .parameters = {ToolParameter::toggle("number", "Add 1/n numbering", true)},
           .sample =
               "Quorvant started as a weekend fix for a simple annoyance: every small task on a "
               "computer needed a "
               "different website or app. I kept a folder of bookmarks for converting, resizing "
               "and "
               "formatting, and it "
               "grew each month. So I built one small toolbox where each tool runs locally and "
               "nothing leaves the "
               "machine. Today it holds over a hundred tools. Here is what I learned building "
               "it."}) {}

namespace {

// An optional sign and ASCII digits within the 64-bit range, nothing else.
std::optional<std::int64_t> readWhole(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Digits beyond the unsigned 64-bit range fail here; the checks below narrow the rest to the
    // signed range.
    if (result.ec != std::errc()) return std::nullopt;
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative && magnitude > most) return std::nullopt;
    if (negative && magnitude > most + 1) return std::nullopt;
    // The lowest value has a magnitude one above the highest, so it can't be negated as a signed
    // number. Subtracting in unsigned arithmetic wraps to the right bits instead.
    return negative ? static_cast<std::int64_t>(0 - magnitude)
                    : static_cast<std::int64_t>(magnitude);
}

std::string_view trimWhiteSpace(std::string_view s) {
    // Starting with begin at the end of the text marks that nothing has been found yet. Text of
    // white space alone leaves it there with end at 0, which gives an empty view.
    std::size_t pos = 0, begin = s.size(), end = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        const char32_t c = unicode::decode(s, pos);
        if (!unicode::isWhiteSpace(c)) {
            if (begin == s.size()) begin = start;
            end = pos;
        }
    }
    return begin < end ? s.substr(begin, end - begin) : std::string_view();
}

std::int64_t length(std::string_view s) {
    return static_cast<std::int64_t>(unicode::graphemeCount(s));
}

// The finished posts and the one still open. An empty open post means that none is open, so
// callers must not add empty pieces.
class Posts {
  public:
    bool empty() const { return current_.empty(); }
    std::int64_t currentLength() const { return currentLength_; }
    void add(std::string_view piece, std::int64_t pieceLength) {
        if (current_.empty()) {
            current_ = piece;
            currentLength_ = pieceLength;
        } else {
            current_ += ' ';
            current_ += piece;
            // The extra 1 is the joining space; it must match the space appended above for the sum
            // to stay true.
            currentLength_ += 1 + pieceLength;
        }
    }
    void close() {
        if (current_.empty()) return;
        posts_.push_back(std::move(current_));
        // A moved-from string has no promised content, so it is cleared before empty() is asked
        // again.
        current_.clear();
        currentLength_ = 0;
    }
    std::vector<std::string>& all() { return posts_; }

  private:
    std::vector<std::string> posts_;
    std::string current_;
    std::int64_t currentLength_ = 0;
};

}  // namespace

std::string ThreadSplitter::run(const std::string& text, const std::string& mode,
                                const Params& params) const {
    // An id that isn't a whole number falls back to 280 rather than raising an error.
    const std::int64_t limit = readWhole(mode).value_or(280);
    const bool numbered = params.flag("number");
    // Room for the " 12/34" numbering; saturates rather than wrapping at the bottom of the range.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    // Eight characters hold a suffix up to " 999/999", so the 280 mode fills posts to 272. The
    // room is kept back before the number of posts is known, even if a single unnumbered post
    // results.
    const std::int64_t budget = numbered ? (limit < lowest + 8 ? lowest : limit - 8) : limit;

    Posts posts;
    unicode::forEachSentence(text, [&](std::string_view raw) {
        const std::string_view sentence = trimWhiteSpace(raw);
        if (sentence.empty()) return;
        const std::int64_t sentenceLength = length(sentence);
        // With a budget of 272 and 200 characters in the open post, a sentence of 71 fits (200 + 1
        // + 71 = 272) and one of 72 starts a new post. Trimmed sentences are rejoined by one
        // space, so line breaks between them are not kept.
        const std::int64_t needed =
            (posts.empty() ? 0 : posts.currentLength() + 1) + sentenceLength;
        if (needed <= budget) {
            posts.add(sentence, sentenceLength);
            return;
        }
        posts.close();
        if (sentenceLength <= budget) {
            posts.add(sentence, sentenceLength);
            return;
        }
        // Too long for one post: fill posts word by word; a single overlong word stays whole.
        std::size_t from = 0;
        while (from <= sentence.size()) {
            std::size_t space = sentence.find(' ', from);
            if (space == std::string_view::npos) space = sentence.size();
            // A run of spaces gives empty words, which are skipped. Other white space, such as a
            // line feed, doesn't split and stays inside its word.
            if (space > from) {
                const std::string_view word = sentence.substr(from, space - from);
                const std::int64_t wordLength = length(word);
                // The post is closed only if it holds something, so an overlong word gets a post
                // to itself. The last post stays open after the loop, and the next sentence may
                // join it.
                if (!posts.empty() && posts.currentLength() + wordLength + 1 > budget)
                    posts.close();
                posts.add(word, wordLength);
            }
            from = space + 1;
        }
    });
    // Without this the last open post would be missing from the result and from the total.
    posts.close();

    auto& all = posts.all();
    if (numbered && all.size() >= 2) {
        const std::string total = std::to_string(all.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            // Appended apart: GCC 12 misreports " " + std::string (-Wrestrict).
            (all[i] += ' ') += std::to_string(i + 1) + "/" + total;
    }
    std::string out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) out += "\n\n———\n\n";
        out += all[i];
    }
    return out;
}

}  // namespace quorvant
