/*
 * Turns a typed page selection into page indexes and looks up paper sizes by name. The selection
 * is trimmed and lower-cased once, then cut at commas, and each non-empty piece stands for the odd
 * pages, the even pages, a span or a single page. Numbers are read as 1…N and stored from 0, in
 * the order asked for, with a repeated page kept only where it first appears. A piece that names
 * no page of the document throws instead of being skipped.
 */
#include "tools/pdf/PdfUtil.hpp"

#include <set>

#include "base/ToolError.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

std::string trimmed(std::string_view s) {
    return std::string(whitespace::trim(s));
}

[[noreturn]] void outside(const std::string& token, int count) {
    throw ToolError::invalidInput("Page \u201c" + token + "\u201d is outside 1\u2013" +
                                  std::to_string(count) + ".");
}

// One page number: "last", "end" or a decimal integer with an optional sign, within 1…N. A
// document without pages has no last page, so nothing names one there.
int pageNumber(std::string_view text, int count) {
    const std::string t = trimmed(text);
    if ((t == "last" || t == "end") && count > 0) return count;
    std::size_t i = 0;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) i = 1;
    // Catches empty text and a sign without digits, which also makes reading t[0] further down
    // valid.
    if (i >= t.size()) outside(t, count);
    long long value = 0;
    for (std::size_t k = i; k < t.size(); ++k) {
        if (t[k] < '0' || t[k] > '9') outside(t, count);
        value = value * 10 + (t[k] - '0');
        // Stopping as soon as the value passes count keeps a long run of digits from overflowing.
        if (value > count) outside(t, count);
    }
    if (t[0] == '-') value = -value;
    if (value < 1 || value > count) outside(t, count);
    return static_cast<int>(value);
}

}  // namespace

std::vector<int> PDFUtil::ranges(const std::string& text, int count) {
    const std::string whole = unicode::toLower(trimmed(text));
    std::vector<int> result;
    if (whole.empty() || whole == "all") {
        for (int i = 0; i < count; ++i) result.push_back(i);
        return result;
    }
    std::set<int> taken;
    auto add = [&](int page) {
        if (taken.insert(page - 1).second) result.push_back(page - 1);
    };
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t comma = whole.find(',', start);
        if (comma == std::string::npos) comma = whole.size();
        const std::string_view raw(whole.data() + start, comma - start);
        start = comma + 1;
        // "1,,3" is accepted but "1, ,3" is not: a blank piece is trimmed to nothing and
        // pageNumber rejects it.
        if (raw.empty()) continue;
        const std::string piece = trimmed(raw);
        if (piece == "odd") {
            for (int p = 1; p <= count; p += 2) add(p);
        } else if (piece == "even") {
            for (int p = 2; p <= count; p += 2) add(p);
        } else if (std::size_t dash = piece.find('-'); dash != std::string::npos) {
            const std::string left = piece.substr(0, dash);
            const std::string right = piece.substr(dash + 1);
            // A side left out stands for the first or the last page; a document without pages
            // has neither.
            if ((left.empty() || right.empty()) && count == 0) outside(piece, count);
            const int a = left.empty() ? 1 : pageNumber(left, count);
            const int b = right.empty() ? count : pageNumber(right, count);
            const int step = a <= b ? 1 : -1;
            // Both ends lie within 1…count, so stepping from a must reach b, and testing after add
            // includes b. With 5 pages, "4-2" gives 3, 2, 1 and "3-" gives 2, 3, 4.
            for (int p = a;; p += step) {
                add(p);
                if (p == b) break;
            }
        } else {
            add(pageNumber(piece, count));
        }
    }
    return result;
}

std::optional<PdfSize> PDFUtil::pageSize(const std::string& name) {
    if (name == "a4") return PdfSize{595.28, 841.89};
    if (name == "a5") return PdfSize{419.53, 595.28};
    if (name == "a3") return PdfSize{841.89, 1190.55};
    if (name == "letter") return PdfSize{612, 792};
    if (name == "legal") return PdfSize{612, 1008};
    return std::nullopt;
}

}  // namespace quorvant
