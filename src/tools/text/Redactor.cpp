// Redaction: finders in a fixed order, findings merged into disjoint ranges (the earlier
// finding keeps its label), then replaced from the last to the first. Names come from the
// language layer's finder over the installed Apertium analysers, run as programs of their own, and
// the place names GeoNames gives.
#include "tools/text/Redactor.hpp"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/language/Names.hpp"
#include "platform/regex/Regex.hpp"
#include "platform/shell/Shell.hpp"
#include "tools/text/DataDetectors.hpp"
#include "tools/text/PostalAddresses.hpp"

namespace quorvant {

namespace {

ToolDeclaration redactorDeclaration() {
    return {
        .id = Redactor::kId,
        .title = "Redact",
        .symbol = "eye.slash",
        .layouts = {{.kind = ResultLayout::Kind::plain}},
        .category = ToolCategory::security,
        .summary = "Hide emails, phone numbers, links, card numbers and names before sharing.",
        .keywords = {"privacy", "pii", "anonymize", "mask", "censor", "names"},
        .modes = {{"block", "\u2588 blocks"}, {"label", "[LABEL]"}},
        .parameters = {ToolParameter::toggle("emails", "Emails", true),
                       ToolParameter::toggle("phones", "Phone numbers", true),
                       ToolParameter::toggle("links", "Links", true),
                       ToolParameter::toggle("cards", "Card numbers", true),
                       ToolParameter::toggle("names", "Names, places, organizations", true),
                       ToolParameter::toggle("addresses", "Addresses", true)},
        .sample =
            "Ana Silva (Northwind Ltd) — ana.silva@example.com, +44 20 7946 0958, card 4242 4242 "
            "4242 4242, 12 "
            "Harbour Street, Bristol BS1 4DJ UK",
        .hints = {{"label", "Replaces matches with labels like [EMAIL] instead of blocks."}}};
}

struct Finding {
    std::size_t begin;  // UTF-8 byte offsets; their order is the order of UTF-16 offsets
    std::size_t end;
    const char* label;
};

// Apertium's analyser and tagger, as the shell layer starts programs.
std::optional<std::string> runApertium(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       std::string input) {
    Shell::Options options;
    options.timeLimit = std::chrono::seconds(30);
    options.input = std::move(input);
    try {
        return Shell::run(program, arguments, options);
    } catch (const ShellLaunchError&) {
        return std::nullopt;
    }
}

const char* nameLabel(names::Kind kind) {
    switch (kind) {
        case names::Kind::person:
            return "NAME";
        case names::Kind::place:
            return "PLACE";
        case names::Kind::organization:
            return "ORG";
    }
    return "NAME";
}

std::size_t utf16Length(std::string_view s) {
    std::size_t units = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

Redactor::Redactor() : TextTool(redactorDeclaration()) {}

std::string Redactor::run(const std::string& text, const std::string& mode,
                          const Params& params) const {
    static const regex::Regex email(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})");
    // 13 to 19 digits, each but the last optionally followed by one space or hyphen: the
    // separator after the last digit belongs to the text around the number.
    static const regex::Regex card(R"(\b(?:\d[ -]?){12,18}\d\b)");

    std::vector<Finding> findings;
    auto addMatches = [&](const regex::Regex& pattern, const char* label) {
        for (const auto& m : pattern.allMatches(text)) {
            if (m.groups[0].end > m.groups[0].begin)
                findings.push_back({m.groups[0].begin, m.groups[0].end, label});
        }
    };
    if (params.flag("emails") && text.find('@') != std::string::npos) addMatches(email, "EMAIL");
    if (params.flag("cards")) addMatches(card, "CARD");
    // Every detection goes to the merge below, overlapping ones too: a phone number that runs on
    // past the end of a link must lengthen the link's range, not be dropped before it is seen.
    if (params.flag("phones") || params.flag("links") || params.flag("addresses")) {
        std::vector<Detection> detected;
        if (params.flag("links")) detected = detectors::links(text);
        if (params.flag("phones")) {
            for (auto& d : detectors::phoneNumbers(text)) detected.push_back(std::move(d));
        }
        if (params.flag("addresses")) {
            for (auto& d : detectors::postalAddresses(text)) detected.push_back(std::move(d));
        }
        // In order of position, the longer first where two start together, as one detector
        // reports them.
        std::stable_sort(detected.begin(), detected.end(),
                         [](const Detection& a, const Detection& b) {
                             if (a.begin != b.begin) return a.begin < b.begin;
                             return a.end > b.end;
                         });
        for (const auto& d : detected) {
            if (d.type == DetectorType::phoneNumber) {
                findings.push_back({d.begin, d.end, "PHONE"});
            } else if (d.type == DetectorType::address) {
                findings.push_back({d.begin, d.end, "ADDRESS"});
            } else if (d.text.find('@') == std::string::npos) {
                findings.push_back({d.begin, d.end, "LINK"});
            }
        }
    }

    // Texts in a language without an installed analyser have no names found, as the platform's
    // own tagger finds none in a language it doesn't know.
    if (params.flag("names")) {
        if (const auto spans = names::inText(text, runApertium)) {
            for (const names::Span& n : *spans)
                findings.push_back({n.begin, n.end, nameLabel(n.kind)});
        }
    }

    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.begin < b.begin; });
    std::vector<Finding> kept;
    for (const auto& f : findings) {
        if (!kept.empty() && f.begin < kept.back().end) {
            kept.back().end = std::max(kept.back().end, f.end);
        } else {
            kept.push_back(f);
        }
    }

    const bool label = mode == "label";
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (const auto& f : kept) {
        out.append(text, pos, f.begin - pos);
        if (label) {
            out += std::string("[") + f.label + "]";
        } else {
            std::size_t n = std::max<std::size_t>(
                3, utf16Length(std::string_view(text).substr(f.begin, f.end - f.begin)));
            for (std::size_t i = 0; i < n; ++i) out += "\u2588";
        }
        pos = f.end;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace quorvant
