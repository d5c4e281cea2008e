// Extraction: regular-expression finders for e-mails, numbers, hashtags and mentions, data
// detectors for links, phone numbers and dates; optionally only the first of equal matches.
#include "tools/text/Extractor.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <unordered_set>

#include "base/ResultLimit.hpp"
#include "platform/regex/Regex.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/DataDetectors.hpp"

namespace quorvant {

namespace {

// Pulls items of one kind out of a text and returns them one per line. run gives findItems a sink;
// findItems picks the finder for the mode and pushes each item into that sink, which drops repeats
// when asked, checks the size and appends. Items travel as views, and the duplicate set keeps
// looking back at them, so their characters must stay in place until findItems has finished. The
// static functions regex, detect and detectItems return owned results instead, and the link, phone
// and date modes of run go through detect.
ToolDeclaration extractorDeclaration() {
    return {
        .id = Extractor::kId,
        .title = "Extract",
        .symbol = "text.magnifyingglass",
        .layouts = {{.kind = ResultLayout::Kind::list}},
        .category = ToolCategory::text,
        .summary = "Pull URLs, emails, phone numbers, numbers, hashtags or mentions out of text.",
        .keywords = {"find", "links", "emails", "phones", "hashtags", "mentions", "numbers"},
        .modes = {{"urls", "URLs"},
                  {"emails", "Emails"},
                  {"phones", "Phone numbers"},
                  {"numbers", "Numbers"},
                  {"hashtags", "Hashtags"},
                  {"mentions", "Mentions"},
                  {"dates", "Dates"}},
        .parameters = {ToolParameter::toggle("unique", "Unique only", true)},
        .sample =
            "Mail ana@example.com, call +1 415 555 0132, docs https://example.com/docs/start "
            "#launch @quorvant "
            "2026-03-14 due 1,299.50"};
}

using Sink = std::function<void(std::string_view)>;

// Every match of one of the tool's own patterns, handed on as it is found and never kept.
void eachMatch(const regex::Regex& pattern, std::string_view text, const Sink& sink) {
    pattern.forEachMatch(
        text,
        [&](const regex::Match& m) {
            // The first group is the whole match. Only offsets are asked for, so the characters
            // are cut from the caller's text and the view stays valid as long as that text does.
            const auto& whole = m.groups.front();
            sink(text.substr(whole.begin, whole.end - whole.begin));
            return true;
        },
        regex::GroupText::offsetsOnly);
}

void findItems(const std::string& text, const std::string& mode, const Sink& sink) {
    if (mode == "urls") {
        // The returned vector lives until the loop ends, which keeps earlier items readable while
        // the sink compares later ones with them.
        for (auto& link : Extractor::detect(text, DetectorType::link)) {
            if (unicode::toLower(link).rfind("mailto:", 0) != 0) sink(link);
        }
        return;
    }
    if (mode == "emails") {
        for (auto& d : detectors::emailAddresses(text)) sink(d.text);
        return;
    }
    if (mode == "phones") {
        for (auto& d : Extractor::detect(text, DetectorType::phoneNumber)) sink(d);
        return;
    }
    static const regex::Options builtIn{.timeOutMessage = regex::builtInTimeOutMessage};
    // Separators count only between digits: "1,299.50" is one match, while the full stop in "costs
    // 5." stays outside. The three patterns are static, so they are compiled once and reused by
    // later calls.
    static const regex::Regex numbers(R"(-?\d+(?:[.,]\d+)*)", builtIn);
    // The lookbehind wants a tag to start afresh: "a#b" and "##b" give nothing, "(#b" gives "#b".
    static const regex::Regex hashtags(R"((?<![\w#])#[\p{L}\p{N}_]+)", builtIn);
    // The same guard keeps the "@example.com" of a mail address from being read as a mention.
    static const regex::Regex mentions(R"((?<![\w@])@[A-Za-z0-9_.]+)", builtIn);
    if (mode == "numbers") return eachMatch(numbers, text, sink);
    if (mode == "hashtags") return eachMatch(hashtags, text, sink);
    if (mode == "mentions") return eachMatch(mentions, text, sink);
    if (mode == "dates") {
        for (auto& d : Extractor::detect(text, DetectorType::date)) sink(d);
        return;
    }
    throw ToolError::unknownMode(mode);
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr std::size_t maxResultBytes = kMaxResultBytes;

}  // namespace

Extractor::Extractor() : TextTool(extractorDeclaration()) {}

std::vector<std::string> Extractor::regex(std::string_view pattern, std::string_view text) {
    auto compiled =
        regex::Regex::tryCompile(pattern, {.timeOutMessage = regex::builtInTimeOutMessage});
    if (!compiled) return {};
    std::vector<std::string> out;
    compiled->forEachMatch(
        text,
        [&](const regex::Match& m) {
            const auto& whole = m.groups.front();
            out.emplace_back(text.substr(whole.begin, whole.end - whole.begin));
            return true;
        },
        regex::GroupText::offsetsOnly);
    return out;
}

std::vector<Detection> Extractor::detectItems(std::string_view text, DetectorType types) {
    std::vector<Detection> found;
    // Takes its list by value so the texts can be moved out of it rather than copied.
    auto add = [&](std::vector<Detection> more) {
        for (auto& d : more) found.push_back(std::move(d));
    };
    if (contains(types, DetectorType::link)) add(detectors::links(text));
    if (contains(types, DetectorType::phoneNumber)) add(detectors::phoneNumbers(text));
    if (contains(types, DetectorType::date)) add(detectors::dates(text));
    // The lists were joined kind by kind, so up to here they may overlap and are not in order of
    // position; what callers are promised about both rests on this step.
    return detectors::disjoint(std::move(found));
}

std::vector<std::string> Extractor::detect(std::string_view text, DetectorType types) {
    std::vector<std::string> out;
    for (auto& d : detectItems(text, types)) out.push_back(std::move(d.text));
    return out;
}

std::string Extractor::run(const std::string& text, const std::string& mode,
                           const Params& params) const {
    const bool unique = params.flag("unique");
    // Items are written out as they are found. The first of equal items (equal once composed)
    // is kept: the set holds views of the items themselves, or of their composed form where
    // that differs, kept aside.
    std::unordered_set<std::string_view> seen;
    std::deque<std::string> composed;
    std::string out;
    bool first = true;
    findItems(text, mode, [&](std::string_view item) {
        if (unique) {
            std::string_view key = item;
            // Composition leaves ASCII as it is, so such items skip the work and are their own
            // key.
            if (!isAscii(item)) {
                std::string c = unicode::nfc(item);
                // A deque keeps its elements in place as it grows at the end, so views already in
                // the set stay valid; a vector of strings could move them.
                if (c != item) key = composed.emplace_back(std::move(c));
            }
            if (!seen.insert(key).second) {
                // A key that points elsewhere than the item is the string just added to composed.
                // The set did not take it, so it can go; views of the earlier entries are
                // untouched.
                if (key.data() != item.data()) composed.pop_back();
                return;
            }
        }
        // The extra byte is for the line feed, counted for the first item as well. Checking before
        // appending means the result never grows past the limit.
        if (out.size() + item.size() + 1 > maxResultBytes)
            throw ToolError::invalidInput("The result would be larger than 512 MB.");
        if (!first) out += '\n';
        first = false;
        out += item;
    });
    return out;
}

}  // namespace quorvant
