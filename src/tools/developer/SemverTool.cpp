/*
 * Turns loosely typed version numbers into values and bumps, sorts or compares them, answering as
 * text. run() cuts the input into pieces, V::parse reads each one, and the mode then decides what
 * happens to the list. One unreadable piece fails the whole run, and this comes before the mode is
 * even looked at. Sorting and comparing rest on operator<, which hands two pre-release texts to
 * compareNumeric. Results are written by V::string(), so they come out in normal form rather than
 * as typed.
 */
#include "tools/developer/SemverTool.hpp"

#include <algorithm>
#include <vector>

#include "core/util/Quote.hpp"
#include "core/util/Split.hpp"
#include "core/util/Whitespace.hpp"

namespace quorvant {

namespace {

// The mode ids and the "part" choices here are the same strings that run() compares against, so a
// renamed id must change in both places.
ToolDeclaration makeDeclaration() {
    return {.id = SemverTool::kId,
            .title = "Semver",
            .symbol = "tag",
            .layouts = {{.kind = ResultLayout::Kind::list, .modes = {"sort"}}},
            .category = ToolCategory::developer,
            .summary = "Bump, sort and compare semantic versions.",
            .keywords = {"version", "bump", "compare", "major", "minor", "patch"},
            .modes = {{"bump", "Bump"}, {"sort", "Sort list"}, {"compare", "Compare two"}},
            .parameters = {ToolParameter::choice(
                "part", "Part", {{"patch", "Patch"}, {"minor", "Minor"}, {"major", "Major"}},
                "patch", std::set<std::string>{"bump"})},
            .sample = "1.4.2",
            .modeSamples = {{"sort", "1.10.0\n1.2.0\n2.0.0-beta\n1.2.10\n2.0.0"},
                            {"compare", "1.4.2\n1.10.0"}},
            .hints = {{"bump", "1.4.2 → 1.4.3 (patch), 1.5.0 (minor) or 2.0.0 (major)."}}};
}

// Gives nothing for an empty piece, a character other than 0-9, or a value above INT64_MAX.
// Leading zeros are accepted: "007" is 7.
std::optional<std::int64_t> readNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        int d = c - '0';
        // Tested before multiplying, because signed overflow is undefined. At 922337203685477580 a
        // next digit of 7 still fits, as the limit is then that same number; a next digit of 8
        // lowers the limit by one and is refused.
        if (value > (INT64_MAX - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Text comparison in which runs of ASCII digits compare by value ("alpha.2" < "alpha.10");
// other characters compare by code point, so letter case matters.
int compareNumeric(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Only when both sides stand at a digit are whole runs compared; a digit against another
        // character falls through to the byte comparison below.
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            auto ra = a.substr(i, ei - i);
            auto rb = b.substr(j, ej - j);
            // Leading zeros carry no value; then the longer run is the larger number.
            while (ra.size() > 1 && ra.front() == '0') ra.remove_prefix(1);
            while (rb.size() > 1 && rb.front() == '0') rb.remove_prefix(1);
            // The runs are compared as text and not converted, so their length has no limit. For
            // "2" and "10" the sizes 1 and 2 already decide; with equal sizes, text order is
            // numeric order.
            if (ra.size() != rb.size()) return ra.size() < rb.size() ? -1 : 1;
            if (int c = ra.compare(rb)) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Plain char may be signed, which would put UTF-8 bytes above 0x7F before ASCII. As
        // unsigned bytes they sort in code point order.
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One text ran out first and so sorts first: "beta" comes before "beta.1".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool isSeparator(char c) {
    return c == '\n' || c == ',' || c == ' ';
}

std::string inQuotes(std::string_view piece) {
    return quote::input(piece);
}

}  // namespace

std::optional<SemverTool::V> SemverTool::V::parse(std::string_view text) {
    text = whitespace::trim(text);
    auto vee = [](char c) { return c == 'v' || c == 'V' || c == '='; };
    while (!text.empty() && vee(text.front())) text.remove_prefix(1);
    while (!text.empty() && vee(text.back())) text.remove_suffix(1);

    // What follows the "+" is dropped here: "1.4.2+build.5" goes on as "1.4.2".
    auto builds = splitNonEmpty(text, '+');
    if (builds.empty()) return std::nullopt;
    std::string_view version = builds.front();

    // Split at the first hyphen that follows something: a leading hyphen is an empty piece and
    // is dropped, and the pre-release keeps any later hyphens.
    std::string_view core;
    std::string_view pre;
    std::size_t start = 0;
    // With "1.2.3-rc-1" the hyphen at index 5 ends the core "1.2.3", and "rc-1" is kept whole as
    // the pre-release.
    for (std::size_t i = 0; i < version.size(); ++i) {
        if (version[i] != '-') continue;
        if (i > start) {
            core = version.substr(start, i - start);
            pre = version.substr(i + 1);
            start = version.size();
            break;
        }
        start = i + 1;
    }
    // No hyphen split the text, so the core is whatever follows any leading hyphens: "-1.2" leaves
    // "1.2". A lone "-" leaves nothing and is refused.
    if (core.empty()) core = version.substr(std::min(start, version.size()));
    if (core.empty()) return std::nullopt;

    auto numbers = splitNonEmpty(core, '.');
    // One to three numbers are accepted and those left out stay 0, so "1.4" means 1.4.0; a fourth
    // number makes the text unreadable.
    if (numbers.empty() || numbers.size() > 3) return std::nullopt;
    std::int64_t values[3] = {0, 0, 0};
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        auto n = readNumber(numbers[k]);
        if (!n) return std::nullopt;
        values[k] = *n;
    }
    return V{values[0], values[1], values[2], std::string(pre)};
}

// Writes three numbers even when fewer were typed: "v1.4" comes back as "1.4.0".
std::string SemverTool::V::string() const {
    std::string out =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty()) out += "-" + pre;
    return out;
}

bool operator<(const SemverTool::V& a, const SemverTool::V& b) {
    if (a.major != b.major) return a.major < b.major;
    if (a.minor != b.minor) return a.minor < b.minor;
    if (a.patch != b.patch) return a.patch < b.patch;
    // With at least one side released, a is smaller only if it alone has a pre-release. Two
    // releases give false, which the sort needs: no value may be less than itself.
    if (a.pre.empty() || b.pre.empty()) return !a.pre.empty() && b.pre.empty();
    return compareNumeric(a.pre, b.pre) < 0;
}

SemverTool::SemverTool() : TextTool(makeDeclaration()) {}

std::string SemverTool::run(const std::string& text, const std::string& mode,
                            const Params& params) const {
    std::vector<V> versions;
    std::size_t start = 0;
    // Runs one step past the end, so that the last piece is closed without a trailing separator.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSeparator(text[i])) continue;
        // Neighbouring separators, as in "1.0.0, 2.0.0", leave empty pieces, which are skipped.
        if (i > start) {
            std::string_view piece(text.data() + start, i - start);
            auto v = V::parse(piece);
            if (!v) throw ToolError::invalidInput(inQuotes(piece) + " isn’t a semantic version.");
            versions.push_back(std::move(*v));
        }
        start = i + 1;
    }

    // A version's text is never empty, so an empty `out` means the first entry and gets no line
    // break. An empty list gives empty text.
    auto joined = [](const std::vector<V>& list) {
        std::string out;
        // Appended apart: GCC 12 misreports "\n" + std::string (-Wrestrict).
        for (const auto& v : list) (out += out.empty() ? "" : "\n") += v.string();
        return out;
    };

    if (mode == "bump") {
        const std::string& part = params.string("part");
        std::vector<V> bumped;
        for (const auto& v : versions) {
            // Starts without the pre-release, so every kind of bump drops it.
            V next{v.major, v.minor, v.patch, {}};
            // Stays null for a patch bump of a pre-release: 2.0.0-beta becomes 2.0.0, since losing
            // the suffix is already the step up. A minor bump of 1.4.2 raises 4 to 5 and clears
            // the patch, giving 1.5.0.
            std::int64_t* raised = nullptr;
            if (part == "major") {
                raised = &next.major;
                next.minor = next.patch = 0;
            } else if (part == "minor") {
                raised = &next.minor;
                next.patch = 0;
            } else if (v.pre.empty()) {
                raised = &next.patch;
            }
            if (raised) {
                // Incrementing the largest value would be signed overflow, so it is refused first.
                if (*raised == INT64_MAX) {
                    throw ToolError::invalidInput(inQuotes(v.string()) +
                                                  " can’t be bumped: the number is too large.");
                }
                ++*raised;
            }
            bumped.push_back(next);
        }
        return joined(bumped);
    }
    if (mode == "sort") {
        // Stable, so versions that rank alike keep their input order; duplicates are kept.
        std::stable_sort(versions.begin(), versions.end());
        return joined(versions);
    }
    if (mode == "compare") {
        if (versions.size() != 2) throw ToolError::invalidInput("Enter exactly two versions.");
        const V& a = versions[0];
        const V& b = versions[1];
        // For 1.4.2 and 1.10.0 the minor numbers decide, 4 against 10, and the answer is "1.4.2 <
        // 1.10.0".
        const char* relation = a == b ? " = " : a < b ? " < " : " > ";
        return a.string() + relation + b.string();
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
