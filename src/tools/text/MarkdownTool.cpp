// The Markdown tool's five conversions over the shared renderer, extractor and slug tool.
#include "tools/text/MarkdownTool.hpp"

#include <algorithm>
#include <cstring>

#include "base/Utf8.hpp"
#include "core/tool/ResultWriter.hpp"
#include "core/tool/TextRunStop.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/regex/Regex.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/Entities.hpp"
#include "tools/text/Extractor.hpp"
#include "tools/text/Lines.hpp"
#include "tools/text/Markdown.hpp"
#include "tools/text/PatternWindows.hpp"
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
std::string_view trimUnicode(std::string_view s) {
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
    return s.substr(begin, end - begin);
}

// The patterns here are the tool's own: a search that runs out of time never asks the user for
// a simpler one.
const regex::Options builtIn{.timeOutMessage = regex::builtInTimeOutMessage};

// The text as the patterns read it: each malformed UTF-8 sequence as U+FFFD. A pattern that never
// matches, run over the text a window at a time, gives the match engine's own reading.
std::string asPatternsRead(const std::string& text) {
    // Checked a megabyte at a time, so that a stop is seen within a long text.
    utf8::Validator validator;
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    bool valid = true;
    for (std::size_t at = 0; at < text.size() && valid; at += kPiece) {
        textrun::checkStopped();
        valid = validator.feed(std::string_view(text).substr(at, kPiece));
    }
    if (valid && validator.finish()) return text;
    static const regex::Regex nothing("(?!)", builtIn);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    patternwindows::replaceAll(
        text, nothing, "",
        [](std::string_view s, std::size_t at) {
            return static_cast<unsigned char>(s[at - 1]) < 0x80;
        },
        [&](std::string_view piece) { out.append(piece); });
    return out;
}

// Whether the bytes from `at` spell `word` (lower-case ASCII letters) in any letter case.
bool spellsAt(std::string_view s, std::size_t at, std::string_view word) {
    if (s.size() - std::min(at, s.size()) < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        char c = s[at + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[k]) return false;
    }
    return true;
}

// Whether the bytes from `at` up to `at + n` (or the end) are all ASCII.
bool asciiAt(std::string_view s, std::size_t at, std::size_t n) {
    for (std::size_t k = at; k < std::min(s.size(), at + n); ++k) {
        if (static_cast<unsigned char>(s[k]) >= 0x80) return false;
    }
    return true;
}

// Where `pattern`, a tag of a few characters, ends when it matches at `at`; npos when it doesn't.
// Over ASCII the tag is compared here, `spelled` telling whether it matches; a text beyond ASCII
// there is left to the pattern's own case folding, over the few bytes the tag can take up.
std::size_t tagEndAt(std::string_view s, std::size_t at, std::size_t asciiLength, bool spelled,
                     regex::Regex::Searcher& pattern) {
    if (asciiAt(s, at, asciiLength)) return spelled ? at + asciiLength : std::string_view::npos;
    constexpr std::size_t kReach = 48;  // far more than the longest tag folded from any characters
    const auto match = pattern.firstMatch(s.substr(at, kReach));
    if (!match || match->groups[0].begin != 0) return std::string_view::npos;
    return at + match->groups[0].end;
}

// Removes script and style elements with their content, as "(?is)<(script|style)[^>]*>.*?</\1>"
// finds them: "<script" or "<style" in any letter case, everything up to the next ">", and then
// up to the first closing tag of that name. Once a name's closing tag is missing from some place
// on, no later element of that name is looked for there again, so a page of many unclosed scripts
// takes one pass. The text is well-formed UTF-8 and is written over.
void removeScriptsAndStyles(std::string& s) {
    struct Element {
        std::string_view name;
        regex::Regex::Searcher opening;
        regex::Regex::Searcher closing;
        std::size_t noClosingFrom = std::string::npos;
    };
    static const regex::Regex openingScript("(?i)<script", builtIn);
    static const regex::Regex closingScript("(?i)</script>", builtIn);
    static const regex::Regex openingStyle("(?i)<style", builtIn);
    static const regex::Regex closingStyle("(?i)</style>", builtIn);
    Element elements[] = {
        {"script", regex::Regex::Searcher(openingScript), regex::Regex::Searcher(closingScript)},
        {"style", regex::Regex::Searcher(openingStyle), regex::Regex::Searcher(closingStyle)}};
    textrun::Pace pace;
    // The end of the first closing tag of the element at or after `from`, or npos.
    auto closingEnd = [&](Element& e, std::size_t from) {
        if (from >= e.noClosingFrom) return std::string::npos;
        for (std::size_t r = s.find("</", from); r != std::string::npos; r = s.find("</", r + 1)) {
            pace.check();
            const bool spelled = spellsAt(s, r + 2, e.name) && r + 2 + e.name.size() < s.size() &&
                                 s[r + 2 + e.name.size()] == '>';
            if (const std::size_t end = tagEndAt(s, r, e.name.size() + 3, spelled, e.closing);
                end != std::string::npos)
                return end;
        }
        e.noClosingFrom = from;
        return std::string::npos;
    };
    std::size_t written = 0;
    std::size_t copied = 0;
    for (std::size_t p = s.find('<'); p != std::string::npos;) {
        pace.check();
        Element* element = nullptr;
        std::size_t nameEnd = std::string::npos;
        for (Element& e : elements) {
            nameEnd = tagEndAt(s, p, e.name.size() + 1, spellsAt(s, p + 1, e.name), e.opening);
            if (nameEnd != std::string::npos) {
                element = &e;
                break;
            }
        }
        if (!element) {
            p = s.find('<', p + 1);
            continue;
        }
        const std::size_t openEnd = s.find('>', nameEnd);
        if (openEnd == std::string::npos) break;  // no element can open anywhere on
        const std::size_t end = closingEnd(*element, openEnd + 1);
        if (end == std::string::npos) {
            p = s.find('<', p + 1);
            continue;
        }
        std::memmove(s.data() + written, s.data() + copied, p - copied);
        written += p - copied;
        copied = end;
        p = s.find('<', end);
    }
    std::memmove(s.data() + written, s.data() + copied, s.size() - copied);
    s.resize(written + s.size() - copied);
}

// Removes every tag as "<[^>]+>" finds it: from a "<" not directly followed by ">" up to the
// next ">".
void removeTags(std::string& s) {
    std::size_t written = 0;
    std::size_t copied = 0;
    textrun::Pace pace;
    for (std::size_t p = s.find('<'); p != std::string::npos && p + 1 < s.size();) {
        pace.check();
        if (s[p + 1] == '>') {
            p = s.find('<', p + 1);
            continue;
        }
        const std::size_t end = s.find('>', p + 2);
        if (end == std::string::npos) break;  // no tag can end anywhere on
        std::memmove(s.data() + written, s.data() + copied, p - copied);
        written += p - copied;
        copied = end + 1;
        p = s.find('<', copied);
    }
    std::memmove(s.data() + written, s.data() + copied, s.size() - copied);
    s.resize(written + s.size() - copied);
}

// Every run of three or more line feeds as two.
void collapseBlankRuns(std::string& s) {
    std::size_t written = 0;
    textrun::Pace pace(1 << 16);
    for (std::size_t i = 0; i < s.size();) {
        pace.check();
        if (s[i] != '\n') {
            s[written++] = s[i++];
            continue;
        }
        std::size_t run = i;
        while (run < s.size() && s[run] == '\n') ++run;
        const std::size_t keep = run - i >= 3 ? 2 : run - i;
        for (std::size_t k = 0; k < keep; ++k) s[written++] = '\n';
        i = run;
    }
    s.resize(written);
}

// HTML to plain text by five passes over one copy of the text, each written over it: scripts and
// styles go, the ends of lines and blocks become line feeds, the other tags go, references are
// decoded and runs of blank lines collapse. Each does what a replacement of its pattern over the
// whole does; the line ends' pattern is searched a window at a time.
std::string stripHTML(const std::string& text) {
    static const regex::Regex breaks(R"((?i)<br\s*/?>|</p>|</div>|</h[1-6]>|</li>)", builtIn);
    std::string s = asPatternsRead(text);
    removeScriptsAndStyles(s);
    // Cut between two letters or digits that no line end holds.
    auto outside = [](char c) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        return alnum &&
               std::string_view("bBrRpPdDiIvVhHlL123456").find(c) == std::string_view::npos;
    };
    patternwindows::replaceAllInPlace(s, breaks, "\n", [&](std::string_view t, std::size_t at) {
        return outside(t[at - 1]) && outside(t[at]);
    });
    removeTags(s);
    textrun::checkStopped();
    decodeEntitiesInPlace(s);
    collapseBlankRuns(s);
    const std::string_view kept = trimUnicode(s);
    const std::size_t begin = static_cast<std::size_t>(kept.data() - s.data());
    s.resize(begin + kept.size());
    s.erase(0, begin);
    return s;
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

// The heading markers are taken off the plain text a window at a time, passed on as they go
// where the front end takes the result so.
std::string markdownToText(const std::string& text, TextSink* sink) {
    static const regex::Regex headingMarkers(R"((?m)^#{1,6}\s+)", builtIn);
    const std::string plain = Markdown::inlineText(text);
    textrun::ResultWriter out(sink);
    out.reserve(plain.size());
    // Cut after a letter or digit, before anything but "#": no marker holds either, and none can
    // begin at the cut, where the window's own start would count as a line's.
    patternwindows::replaceAll(
        plain, headingMarkers, "",
        [](std::string_view s, std::size_t at) {
            const char c = s[at - 1];
            return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) &&
                   s[at] != '#';
        },
        [&](std::string_view piece) { out.append(piece); });
    return std::move(out).finish();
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
    if (mode == "toText") return markdownToText(text, textrun::resultSinkFor(*this));
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
