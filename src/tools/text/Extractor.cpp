// Extraction: regular-expression finders for e-mails, numbers, hashtags and mentions, data
// detectors for links, phone numbers and dates; optionally only the first of equal matches.
#include "tools/text/Extractor.hpp"

#include <set>

#include "platform/regex/Regex.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/DataDetectors.hpp"
#include "tools/text/Lines.hpp"

namespace quorvant {

namespace {

ToolDeclaration extractorDeclaration() {
    return {
        .id = "extract",
        .title = "Extract",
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
        .parameters = {ToolParameter::toggle("unique", "Unique only", true)}};
}

std::vector<std::string> find(const std::string& text, const std::string& mode) {
    if (mode == "urls") {
        std::vector<std::string> out;
        for (auto& link : Extractor::detect(text, DetectorType::link)) {
            if (unicode::toLower(link).rfind("mailto:", 0) != 0) out.push_back(std::move(link));
        }
        return out;
    }
    if (mode == "emails") {
        std::vector<std::string> out;
        for (auto& d : detectors::emailAddresses(text)) out.push_back(std::move(d.text));
        return out;
    }
    if (mode == "phones") return Extractor::detect(text, DetectorType::phoneNumber);
    if (mode == "numbers") return Extractor::regex(R"(-?\d+(?:[.,]\d+)*)", text);
    if (mode == "hashtags") return Extractor::regex(R"((?<![\w#])#[\p{L}\p{N}_]+)", text);
    if (mode == "mentions") return Extractor::regex(R"((?<![\w@])@[A-Za-z0-9_.]+)", text);
    if (mode == "dates") return Extractor::detect(text, DetectorType::date);
    throw ToolError::unknownMode(mode);
}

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
    auto add = [&](std::vector<Detection> more) {
        for (auto& d : more) found.push_back(std::move(d));
    };
    if (contains(types, DetectorType::link)) add(detectors::links(text));
    if (contains(types, DetectorType::phoneNumber)) add(detectors::phoneNumbers(text));
    if (contains(types, DetectorType::date)) add(detectors::dates(text));
    return detectors::disjoint(std::move(found));
}

std::vector<std::string> Extractor::detect(std::string_view text, DetectorType types) {
    std::vector<std::string> out;
    for (auto& d : detectItems(text, types)) out.push_back(std::move(d.text));
    return out;
}

std::string Extractor::run(const std::string& text, const std::string& mode,
                           const Params& params) const {
    std::vector<std::string> matches = find(text, mode);
    if (params.flag("unique")) {
        std::set<std::string> seen;
        std::vector<std::string> kept;
        for (auto& m : matches) {
            if (seen.insert(unicode::nfc(m)).second) kept.push_back(std::move(m));
        }
        matches = std::move(kept);
    }
    return text::joinWith(matches, "\n");
}

}  // namespace quorvant
