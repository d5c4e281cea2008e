// Slugs: transliterate to Latin, fold away case, accents and width, keep a-z and 0-9.
#include "tools/text/SlugTool.hpp"

#include "platform/unicode/Transform.hpp"
#include "tools/text/Lines.hpp"

namespace quorvant {

namespace {

ToolDeclaration slugDeclaration() {
    return {.id = "slug",
            .title = "Slug",
            .category = ToolCategory::text,
            .summary = "Turn a title into a URL-safe slug.",
            .keywords = {"url", "permalink", "seo"},
            .modes = {{"dash", "Dashes"}, {"underscore", "Underscores"}}};
}

bool isSlugChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string slugLine(std::string_view line, char separator) {
    std::string out;
    bool pendingSeparator = false;
    auto put = [&](char c) {
        if (isSlugChar(c)) {
            // Separators only ever stand between kept characters, never at either end.
            if (pendingSeparator && !out.empty()) out.push_back(separator);
            pendingSeparator = false;
            out.push_back(c);
        } else {
            pendingSeparator = true;
        }
    };
    for (char c : line) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c == '&') {
            for (char a : std::string_view(" and ")) put(a);
        } else {
            put(c);
        }
    }
    return out;
}

}  // namespace

SlugTool::SlugTool() : TextTool(slugDeclaration()) {}

std::string SlugTool::run(const std::string& text, const std::string& mode, const Params&) const {
    const char separator = mode == "underscore" ? '_' : '-';
    bool anyLine = false;
    for (auto line : text::splitLines(text)) anyLine |= !line.empty();
    if (!anyLine) return {};

    std::optional<std::string> latin = unicode::toLatin(text);
    std::string folded = latin ? unicode::fold(*latin) : text;

    std::vector<std::string> slugs;
    for (auto line : text::splitLines(folded)) {
        if (!line.empty()) slugs.push_back(slugLine(line, separator));
    }
    return text::joinWith(slugs, "\n");
}

}  // namespace quorvant
