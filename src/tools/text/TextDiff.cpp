// Myers' greedy O(ND) difference over chunks of text.
#include "tools/text/TextDiff.hpp"

#include <cstdint>
#include <unordered_map>

#include "core/tool/TextRunStop.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

ToolDeclaration diffDeclaration() {
    return {
        .id = TextDiff::kId,
        .title = "Diff",
        .symbol = "plus.forwardslash.minus",
        .layouts = {{.kind = ResultLayout::Kind::diff}},
        .category = ToolCategory::text,
        .summary = "Compare two texts line by line.",
        .keywords = {"compare", "difference", "changes", "checker"},
        .modes = {{"lines", "Lines"}, {"words", "Words"}},
        .parameters = {ToolParameter("other", "Compare with",
                                     ToolParameter::Multiline{"Paste the changed text here"}, "")},
        .sample = "The quick brown fox\njumps over\nthe lazy dog.",
        .sampleValues = {
            {.values = {{"other", "The quick brown fox\njumped over\nthe lazy cat."}}}}};
}

// The trace of every round is kept to walk the path back. Past this many stored positions
// (128 MB, some 5,800 differing chunks) or this much work, the texts are too different for a
// shortest script to be worth its cost, and a coarser one is reported instead.
constexpr std::size_t kTraceBudget = std::size_t{32} << 20;
constexpr std::size_t kWorkBudget = std::size_t{1} << 30;

// Chunks between separator characters, kept as where each ends: a view of every word of a long
// text would take twice the room. The separator is one user-perceived character, so a line
// feed after a carriage return, or a space carrying a combining mark, does not split.
class Chunks {
  public:
    Chunks(std::string_view text, char separator) : text_(text) {
        std::size_t offset = 0;
        unicode::forEachGrapheme(text, [&](std::string_view g) {
            if (g.size() == 1 && g[0] == separator) ends_.push_back(offset);
            offset += g.size();
        });
        ends_.push_back(text.size());
    }
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : ends_[i - 1] + 1;
        return text_.substr(start, ends_[i] - start);
    }

  private:
    std::string_view text_;
    std::vector<std::size_t> ends_;
};

struct Script {
    std::vector<bool> removed;   // by position in the old chunks
    std::vector<bool> inserted;  // by position in the new chunks
};

// Everything between the common start and the common end removed and inserted: a valid script,
// if not the shortest, found in linear time.
Script coarseEdit(const std::vector<int>& a, const std::vector<int>& b) {
    std::size_t head = 0, tail = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        ++tail;
    }
    Script s{std::vector<bool>(a.size()), std::vector<bool>(b.size())};
    for (std::size_t i = head; i < a.size() - tail; ++i) s.removed[i] = true;
    for (std::size_t j = head; j < b.size() - tail; ++j) s.inserted[j] = true;
    return s;
}

Script shortestEdit(const std::vector<int>& a, const std::vector<int>& b) {
    const long n = static_cast<long>(a.size()), m = static_cast<long>(b.size());
    const long max = n + m;
    // The trace budget ends the search long before round n + m on long texts: the diagonals
    // are only ever needed as far as the last round that can run.
    long rounds = 0;
    while (rounds < max &&
           static_cast<std::size_t>(rounds + 1) * static_cast<std::size_t>(rounds + 1) <=
               kTraceBudget)
        ++rounds;
    std::vector<long> v(static_cast<std::size_t>(2 * rounds + 5), 0);
    auto at = [&](long k) -> long& { return v[static_cast<std::size_t>(k + rounds + 2)]; };
    std::vector<std::vector<std::int32_t>> trace;
    std::size_t stored = 0, work = 0;

    long finalD = 0;
    bool found = false;
    for (long d = 0; d <= max && !found; ++d) {
        // Only the diagonals -d..d matter in round d; keep those for the walk back.
        trace.emplace_back(v.begin() + (rounds + 2 - d), v.begin() + (rounds + 2 + d + 1));
        stored += static_cast<std::size_t>(2 * d + 1);
        if (stored > kTraceBudget || work > kWorkBudget) return coarseEdit(a, b);
        // A round can take a moment on long texts: a stopped run ends between two.
        textrun::checkStopped();
        for (long k = -d; k <= d; k += 2) {
            long x;
            if (k == -d || (k != d && at(k - 1) < at(k + 1))) {
                x = at(k + 1);  // insertion
            } else {
                x = at(k - 1) + 1;  // removal
            }
            long y = x - k;
            long startX = x;
            while (x < n && y < m &&
                   a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)])
                ++x, ++y;
            work += static_cast<std::size_t>(x - startX) + 1;
            at(k) = x;
            if (x >= n && y >= m) {
                finalD = d;
                found = true;
                break;
            }
        }
    }

    Script s{std::vector<bool>(static_cast<std::size_t>(n)),
             std::vector<bool>(static_cast<std::size_t>(m))};
    long x = n, y = m;
    for (long d = finalD; d > 0; --d) {
        const std::vector<std::int32_t>& prev =
            trace[static_cast<std::size_t>(d)];  // state before round d
        auto prevAt = [&](long k) -> long { return prev[static_cast<std::size_t>(k + d)]; };
        long k = x - y;
        bool down = k == -d || (k != d && prevAt(k - 1) < prevAt(k + 1));
        long prevK = down ? k + 1 : k - 1;
        long prevX = prevAt(prevK);
        long prevY = prevX - prevK;
        if (down) {
            s.inserted[static_cast<std::size_t>(prevY)] = true;
        } else {
            s.removed[static_cast<std::size_t>(prevX)] = true;
        }
        x = prevX;
        y = prevY;
    }
    return s;
}

}  // namespace

TextDiff::TextDiff() : TextTool(diffDeclaration()) {}

std::string TextDiff::run(const std::string& text, const std::string& mode,
                          const Params& params) const {
    const char separator = mode == "words" ? ' ' : '\n';
    const std::string& other = params["other"];
    const Chunks oldChunks(text, separator);
    const Chunks newChunks(other, separator);

    // Chunks become numbers by their canonical form, so equivalent spellings compare equal.
    std::unordered_map<std::string, int> ids;
    auto number = [&](const Chunks& chunks) {
        std::vector<int> out;
        out.reserve(chunks.size());
        for (std::size_t i = 0; i < chunks.size(); ++i)
            out.push_back(
                ids.emplace(unicode::nfc(chunks[i]), static_cast<int>(ids.size())).first->second);
        return out;
    };
    std::vector<int> a = number(oldChunks), b = number(newChunks);
    Script s = shortestEdit(a, b);

    std::size_t removals = 0, insertions = 0;
    for (bool r : s.removed) removals += r;
    for (bool i : s.inserted) insertions += i;
    if (removals == 0 && insertions == 0) return "No differences.";

    std::string out =
        std::to_string(insertions) + " added, " + std::to_string(removals) + " removed\n";
    std::size_t i = 0, j = 0;
    const std::size_t n = oldChunks.size(), m = newChunks.size();
    for (;;) {
        while (i < n && s.removed[i]) {
            out += "\n- ";
            out.append(oldChunks[i++]);
        }
        if (i >= n && j >= m) break;
        if (j < m && s.inserted[j]) {
            out += "\n+ ";
            out.append(newChunks[j++]);
        } else {
            out += "\n  ";
            out.append(oldChunks[i++]);
            ++j;
        }
    }
    return out;
}

}  // namespace quorvant
