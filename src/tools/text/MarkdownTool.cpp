// The Markdown tool's five conversions over the shared renderer, extractor and slug tool.
#include "tools/text/MarkdownTool.hpp"

#include "core/tool/ResultWriter.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/regex/Regex.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/Entities.hpp"
#include "tools/text/Extractor.hpp"
#include "tools/text/Lines.hpp"
#include "tools/text/Markdown.hpp"
#include "tools/text/SlugTool.hpp"

namespace quorvant {

namespace {

ToolDeclaration markdownDeclaration() {
    return {
        .id = MarkdownTool::kId,
        .title = "Markdown",
        .symbol = "doc.richtext",
        .layouts = {{.kind = ResultLayout::Kind::markdownInput, .except = {"stripHTML"}},
                    {.kind = ResultLayout::Kind::plain}},
        .category = ToolCategory::text,
        .summary = "Markdown to HTML, HTML to text, table of contents and link list.",
        .keywords = {"md", "html", "convert", "toc", "strip tags"},
        .modes = {{"toHTML", "Markdown \u2192 HTML"},
                  {"stripHTML", "HTML \u2192 plain text"},
                  {"toc", "Table of contents"},
                  {"links", "Extract links"},
                  {"toText", "Markdown \u2192 plain text"}},
        .sample =
            "# Release notes\n\n## New\n- **Faster** search\n- "
            "[Docs](https://example.com/docs)\n\n## Fixed\n- Crash on "
            "launch",
        .modeSamples = {
            {"stripHTML", R"(<h1>Hi</h1><p>This is <b>bold</b> and <a href="#">a link</a>.</p>)"}}};
}

// White space and line breaks off both ends.
std::string trimUnicode(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        if (!unicode::isWhiteSpace(unicode::decode(s, next))) break;
        begin = next;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t probe = start;
        if (!unicode::isWhiteSpace(unicode::decode(s, probe))) break;
        end = start;
    }
    return std::string(s.substr(begin, end - begin));
}

// The patterns here are the tool's own: a search that runs out of time never asks the user for
// a simpler one.
const regex::Options builtIn{.timeOutMessage = regex::builtInTimeOutMessage};

std::string stripHTML(const std::string& text) {
    static const regex::Regex scripts(R"((?is)<(script|style)[^>]*>.*?</\1>)", builtIn);
    static const regex::Regex breaks(R"((?i)<br\s*/?>|</p>|</div>|</h[1-6]>|</li>)", builtIn);
    static const regex::Regex tags("<[^>]+>", builtIn);
    static const regex::Regex blankRuns(R"(\n{3,})", builtIn);
    std::string s = scripts.replaceAll(text, "");
    s = breaks.replaceAll(s, "\n");
    s = tags.replaceAll(s, "");
    s = decodeEntities(s);
    s = blankRuns.replaceAll(s, "\n\n");
    return trimUnicode(s);
}

std::string tableOfContents(const std::string& text) {
    static const regex::Regex headingPattern(R"(^(#{1,6})\s+(.+)$)", builtIn);
    regex::Regex::Searcher heading(headingPattern);
    static const SlugTool slug;
    std::vector<std::string> lines;
    for (std::string_view line : text::splitLines(text)) {
        if (line.empty() || line.front() != '#') continue;
        auto m = heading.firstMatch(line);
        if (!m) continue;
        std::size_t level = m->groups[1].end - m->groups[1].begin;
        std::string title(whitespace::trim(line.substr(level)));
        std::string entry(2 * (level - 1), ' ');
        entry += "- [" + title + "](#" + slug.run(title, "dash", Params{}) + ")";
        lines.push_back(std::move(entry));
    }
    return text::joinWith(lines, "\n");
}

std::string markdownToText(const std::string& text) {
    static const regex::Regex headingMarkers(R"((?m)^#{1,6}\s+)", builtIn);
    return headingMarkers.replaceAll(Markdown::inlineText(text), "");
}

}  // namespace

MarkdownTool::MarkdownTool() : TextTool(markdownDeclaration()) {}

std::string MarkdownTool::run(const std::string& text, const std::string& mode,
                              const Params&) const {
    if (mode == "toHTML") {
        // Passed on as it is made where the front end takes it so: HTML is longer than its
        // Markdown, and a large document's would otherwise be held whole beside it.
        textrun::ResultWriter out(textrun::resultSinkFor(*this));
        Markdown::writeHtml(text, out);
        return std::move(out).finish();
    }
    if (mode == "stripHTML") return stripHTML(text);
    if (mode == "toc") return tableOfContents(text);
    if (mode == "links") {
        // Without "](" the bracket form cannot match; leaving it out spares a long run of
        // brackets a search from every one of them.
        if (text.find("](") == std::string::npos)
            return text::joinWith(Extractor::regex(R"(https?://[^\s)>\]]+)", text), "\n");
        return text::joinWith(Extractor::regex(R"(\[[^\]]*\]\([^)]+\)|https?://[^\s)>\]]+)", text),
                              "\n");
    }
    if (mode == "toText") return markdownToText(text);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
