// The SVG minifier: a fixed list of regular-expression rewrites, applied in order to the whole
// text. Compiled into the catalogue and the module alike.
#include <array>

#include "platform/regex/Regex.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/extras/ExtraTools.hpp"

namespace quorvant {

namespace {

struct Rewrite {
    const char* pattern;
    const char* replacement;
};

constexpr std::array<Rewrite, 10> kRewrites = {{
    {R"(<\?xml[^>]*\?>)", ""},
    {R"(<!--[\s\S]*?-->)", ""},
    // Only a declaration without an internal subset goes: the entities a subset declares may
    // be used in the drawing, and half of one left behind would not parse.
    {R"(<!DOCTYPE[^>\[]*>)", ""},
    {R"(<metadata[\s\S]*?</metadata>)", ""},
    {R"(<sodipodi:[^>]*/>)", ""},
    {R"(\s(inkscape|sodipodi):[\w-]+="[^"]*")", ""},
    {R"(\sxmlns:(inkscape|sodipodi|dc|cc|rdf)="[^"]*")", ""},
    {R"(>\s+<)", "><"},
    {R"(\s{2,})", " "},
    {R"((\d+\.\d{3})\d+)", "$1"},
}};

const std::vector<regex::Regex>& compiled() {
    static const std::vector<regex::Regex> all = [] {
        std::vector<regex::Regex> out;
        regex::Options options;
        options.timeOutMessage = regex::builtInTimeOutMessage;
        for (const Rewrite& r : kRewrites) out.push_back(regex::Regex(r.pattern, options));
        return out;
    }();
    return all;
}

}  // namespace

std::string SVGTool::minify(std::string_view text) {
    std::string out(text);
    const auto& patterns = compiled();
    for (std::size_t i = 0; i < kRewrites.size(); ++i)
        out = patterns[i].replaceAll(out, kRewrites[i].replacement);
    return std::string(unicode::trim(out));
}

}  // namespace quorvant
