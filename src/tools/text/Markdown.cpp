// Markdown rendering: a block pass over lines, then an inline pass per block. Link and image
// targets are written into double-quoted attributes, so quotation marks in them are escaped
// and script addresses are never made into links.
#include "tools/text/Markdown.hpp"

#include <optional>
#include <vector>

#include "core/tool/TextRunStop.hpp"
#include "core/tool/ToolValues.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/regex/Regex.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

constexpr std::string_view replacementChar = "\xEF\xBF\xBD";

// NUL and U+0001 delimit code spans and their markers while a block is rendered; taken from
// the input they would be read as such, so they become U+FFFD.
std::string withoutDelimiters(std::string text) {
    if (text.find_first_of(std::string_view("\0\x01", 2)) == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\0' || c == '\x01') {
            out.append(replacementChar);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void replaceAllPlain(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, pos)) {
        out.append(s, pos, at - pos);
        out.append(to);
        pos = at + from.size();
    }
    if (pos == 0) return;
    out.append(s, pos, std::string::npos);
    s = std::move(out);
}

// The white space of the pattern dialect's "\s": tab, line feed, form feed, carriage return
// and the separators (Z).
bool isPatternSpace(char32_t c) {
    return c != 0x0B && c != 0x85 && unicode::isWhiteSpace(c);
}

// Calls f(index) for every "\x01<index>\x01" marker and copies everything else.
template <typename F>
std::string expandMarkers(std::string_view s, const std::vector<std::string>& spans, F f) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '\x01') {
            std::size_t j = i + 1;
            std::size_t index = 0;
            bool digits = false;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9' && index < spans.size()) {
                index = index * 10 + static_cast<std::size_t>(s[j] - '0');
                digits = true;
                ++j;
            }
            if (digits && j < s.size() && s[j] == '\x01' && index < spans.size()) {
                out.append(f(index));
                i = j + 1;
                continue;
            }
        }
        out.push_back(s[i]);
        ++i;
    }
    return out;
}

struct InlineState {
    std::vector<std::string> spans;  // code span contents, unescaped

    // An attribute value: a code span inside it stands for what was written, and a quotation
    // mark cannot end the value early.
    std::string attribute(std::string_view value) const {
        std::string out = expandMarkers(
            value, spans, [&](std::size_t i) { return "`" + Markdown::escape(spans[i]) + "`"; });
        replaceAllPlain(out, "\"", "&quot;");
        // Brackets left in an image's attributes would let the link pass start a link inside
        // them; as references they mean the same to a browser and nothing to that pass.
        replaceAllPlain(out, "[", "&#91;");
        replaceAllPlain(out, "]", "&#93;");
        return out;
    }
};

// Whether a browser would run the address as script: its scheme, read the way browsers read
// it (control characters and spaces ignored, any letter case), is javascript, vbscript or
// livescript, or data other than an image for an image source.
bool isScriptAddress(std::string_view value, bool imageSource) {
    std::string plain;
    for (char c : value) {
        if (static_cast<unsigned char>(c) <= 0x20) continue;
        plain.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        if (plain.size() > 16) break;
    }
    for (std::string_view scheme : {"javascript:", "vbscript:", "livescript:"}) {
        if (plain.rfind(scheme, 0) == 0) return true;
    }
    if (plain.rfind("data:", 0) == 0) return !(imageSource && plain.rfind("data:image/", 0) == 0);
    return false;
}

// "[text](target)", after "!" for images, replaced from left to right. Equivalent to the
// patterns "!\[([^\]]*)\]\(([^)\s]+)\)" and "\[([^\]]+)\]\(([^)\s]+)\)", but the next "]" and
// the end of each target are each found once, so long runs of brackets stay linear.
template <typename Make>
std::string replaceBracketed(const std::string& s, bool image, Make make) {
    std::string out;
    std::size_t copied = 0;
    std::size_t i = 0;
    std::optional<std::size_t> closeAt;  // the next "]" at or after the last question
    std::optional<std::size_t> stopAt;   // the next ")" or space at or after the last question
    auto nextClose = [&](std::size_t from) {
        if (!closeAt || (*closeAt != std::string::npos && *closeAt < from))
            closeAt = s.find(']', from);
        return *closeAt;
    };
    auto nextStop = [&](std::size_t from) {
        if (stopAt && (*stopAt == std::string::npos || *stopAt >= from)) return *stopAt;
        std::size_t pos = from;
        stopAt = std::string::npos;
        while (pos < s.size()) {
            std::size_t at = pos;
            char32_t c = unicode::decode(s, pos);
            if (c == ')' || isPatternSpace(c)) {
                stopAt = at;
                break;
            }
        }
        return *stopAt;
    };
    while (i < s.size()) {
        std::size_t open = image ? s.find("![", i) : s.find('[', i);
        if (open == std::string::npos) break;
        std::size_t textStart = open + (image ? 2 : 1);
        std::size_t close = nextClose(textStart);
        if (close == std::string::npos) break;  // no later bracket can close either
        bool ok = (image || close > textStart) && close + 1 < s.size() && s[close + 1] == '(';
        std::size_t target = close + 2;
        std::size_t stop = ok ? nextStop(target) : std::string::npos;
        if (!ok || stop == std::string::npos || stop == target || s[stop] != ')') {
            i = open + 1;
            continue;
        }
        out.append(s, copied, open - copied);
        out.append(make(std::string_view(s).substr(textStart, close - textStart),
                        std::string_view(s).substr(target, stop - target)));
        copied = i = stop + 1;
    }
    if (copied == 0) return s;
    out.append(s, copied, std::string::npos);
    return out;
}

// A replacement that cannot finish within its time limit leaves the text as it was: the
// renderer never fails.
void replacePattern(std::string& s, const regex::Regex& pattern, std::string_view replacement) {
    try {
        s = pattern.replaceAll(s, replacement);
    } catch (const ToolError&) {
    }
}

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out.append(separator);
        out.append(lines[i]);
    }
    return out;
}

}  // namespace

std::string Markdown::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

namespace {

// Inline HTML of a text the caller gives away, so that a long paragraph is not copied once more.
std::string inlineHtmlOf(std::string input) {
    static const regex::Regex codeSpan("`([^`]+)`");
    static const regex::Regex strongStars(R"(\*\*([^*]+)\*\*)");
    static const regex::Regex strongUnderscores("__([^_]+)__");
    static const regex::Regex emStar(R"((?<![*\w])\*([^*]+)\*(?![*\w]))");
    static const regex::Regex emUnderscore(R"((?<![_\w])_([^_]+)_(?![_\w]))");
    static const regex::Regex struck("~~([^~]+)~~");

    std::string text = withoutDelimiters(std::move(input));
    InlineState state;
    std::string s;
    s.reserve(text.size() + text.size() / 8);
    std::size_t pos = 0;
    try {
        codeSpan.forEachMatch(
            text,
            [&](const regex::Match& m) {
                const auto& whole = m.groups[0];
                const auto& content = m.groups[1];
                s.append(Markdown::escape(std::string_view(text).substr(pos, whole.begin - pos)));
                s.push_back('\x01');
                s.append(std::to_string(state.spans.size()));
                s.push_back('\x01');
                state.spans.push_back(text.substr(content.begin, content.end - content.begin));
                pos = whole.end;
                return true;
            },
            regex::GroupText::offsetsOnly);
    } catch (const ToolError&) {
        // No code spans then, rather than some of them.
        s.clear();
        state.spans.clear();
        pos = 0;
    }
    s.append(Markdown::escape(std::string_view(text).substr(pos)));
    // A long paragraph is copied by every pass below; the copy it started from can go.
    std::string().swap(text);

    textrun::checkStopped();
    s = replaceBracketed(s, true, [&](std::string_view alt, std::string_view src) {
        if (isScriptAddress(src, true)) return std::string(alt);
        return "<img src=\"" + state.attribute(src) + "\" alt=\"" + state.attribute(alt) + "\">";
    });
    textrun::checkStopped();
    s = replaceBracketed(s, false, [&](std::string_view label, std::string_view href) {
        if (isScriptAddress(href, false)) return std::string(label);
        return "<a href=\"" + state.attribute(href) + "\">" + std::string(label) + "</a>";
    });
    // Each pass over a long paragraph takes a while: a stopped run ends between them.
    const std::pair<const regex::Regex*, std::string_view> passes[] = {
        {&strongStars, "<strong>$1</strong>"},
        {&strongUnderscores, "<strong>$1</strong>"},
        {&emStar, "<em>$1</em>"},
        {&emUnderscore, "<em>$1</em>"},
        {&struck, "<del>$1</del>"}};
    for (const auto& [pattern, replacement] : passes) {
        textrun::checkStopped();
        replacePattern(s, *pattern, replacement);
    }
    textrun::checkStopped();

    if (state.spans.empty()) return s;
    return expandMarkers(s, state.spans, [&](std::size_t i) {
        return "<code>" + Markdown::escape(state.spans[i]) + "</code>";
    });
}

}  // namespace

std::string Markdown::inlineHtml(std::string_view input) {
    return inlineHtmlOf(std::string(input));
}

std::string Markdown::inlineText(std::string_view input) {
    static const regex::Regex codeSpan("`([^`]+)`");
    static const regex::Regex strongStars(R"(\*\*([^*]+)\*\*)");
    static const regex::Regex strongUnderscores("__([^_]+)__");
    static const regex::Regex emStar(R"((?<![*\w])\*([^*]+)\*(?![*\w]))");
    static const regex::Regex emUnderscore(R"((?<![_\w])_([^_]+)_(?![_\w]))");
    static const regex::Regex struck("~~([^~]+)~~");
    static constexpr std::string_view escapable = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    static const regex::Regex autolink(R"(<([A-Za-z][A-Za-z0-9+.\-]{1,31}:[^\s<>]*)>)");

    std::string text = withoutDelimiters(std::string(input));
    std::vector<std::string> spans;
    std::string s;
    std::size_t pos = 0;
    auto hide = [&](std::string content) {
        s.push_back('\x01');
        s.append(std::to_string(spans.size()));
        s.push_back('\x01');
        spans.push_back(std::move(content));
    };
    // A backslash before ASCII punctuation makes it literal: hidden like a code span, so no
    // later rule reads it as a marker.
    auto appendText = [&](std::string_view piece) {
        for (std::size_t i = 0; i < piece.size(); ++i) {
            char c = piece[i];
            if (c == '\\' && i + 1 < piece.size() &&
                std::string_view(escapable).find(piece[i + 1]) != std::string_view::npos) {
                hide(std::string(1, piece[++i]));
            } else {
                s.push_back(c);
            }
        }
    };
    try {
        codeSpan.forEachMatch(
            text,
            [&](const regex::Match& m) {
                const auto& content = m.groups[1];
                appendText(std::string_view(text).substr(pos, m.groups[0].begin - pos));
                hide(text.substr(content.begin, content.end - content.begin));
                pos = m.groups[0].end;
                return true;
            },
            regex::GroupText::offsetsOnly);
    } catch (const ToolError&) {
        // No code spans then, rather than some of them.
        s.clear();
        spans.clear();
        pos = 0;
    }
    appendText(std::string_view(text).substr(pos));
    std::string().swap(text);
    s = replaceBracketed(s, true,
                         [](std::string_view alt, std::string_view) { return std::string(alt); });
    s = replaceBracketed(
        s, false, [](std::string_view label, std::string_view) { return std::string(label); });
    replacePattern(s, autolink, "$1");
    replacePattern(s, strongStars, "$1");
    replacePattern(s, strongUnderscores, "$1");
    replacePattern(s, emStar, "$1");
    replacePattern(s, emUnderscore, "$1");
    replacePattern(s, struck, "$1");
    if (spans.empty()) return s;
    return expandMarkers(s, spans, [&](std::size_t i) { return spans[i]; });
}

std::string Markdown::html(std::string_view markdown) {
    static const regex::Regex headingPattern(R"(^#{1,6}\s)");
    static const regex::Regex rulePattern(R"(^(-{3,}|\*{3,}|_{3,})$)");
    static const regex::Regex listPattern(R"(^([-*+]|\d+[.)])\s+)");
    regex::Regex::Searcher heading(headingPattern);
    regex::Regex::Searcher rule(rulePattern);
    regex::Regex::Searcher listItem(listPattern);

    std::vector<std::string> blocks;
    std::vector<std::string> para;
    std::vector<std::string> code;
    bool inCode = false;
    std::string openList;

    auto flushPara = [&] {
        if (para.empty()) return;
        // The lines, and the joined text, are let go as the paragraph is rendered: one long
        // line would otherwise be held twice more while every pass copies it.
        std::string text = joined(para, " ");
        para.clear();
        blocks.push_back("<p>" + inlineHtmlOf(std::move(text)) + "</p>");
    };
    auto closeList = [&] {
        if (openList.empty()) return;
        blocks.push_back("</" + openList + ">");
        openList.clear();
    };
    auto appendCode = [&] {
        blocks.push_back("<pre><code>" + escape(joined(code, "\n")) + "</code></pre>");
        code.clear();
    };
    // Only lines that begin with one of the markers' first characters can match; the rest are
    // spared a pattern search.
    auto mayMatch = [](std::string_view line, std::string_view firsts) {
        unsigned char c = static_cast<unsigned char>(line.front());
        return firsts.find(line.front()) != std::string_view::npos || c >= 0x80 ||
               (firsts.find('0') != std::string_view::npos && c >= '0' && c <= '9');
    };
    auto search = [](regex::Regex::Searcher& searcher,
                     std::string_view line) -> std::optional<regex::Match> {
        try {
            return searcher.firstMatch(line);
        } catch (const ToolError&) {
            return std::nullopt;
        }
    };

    std::size_t start = 0;
    for (std::size_t lineCount = 0; start <= markdown.size(); ++lineCount) {
        if ((lineCount & 4095) == 0) textrun::checkStopped();
        std::size_t end = markdown.find('\n', start);
        if (end == std::string_view::npos) end = markdown.size();
        std::string_view line = markdown.substr(start, end - start);
        start = end + 1;

        if (line.substr(0, 3) == "```") {
            if (inCode) {
                appendCode();
            } else {
                flushPara();
                closeList();
            }
            inCode = !inCode;
            continue;
        }
        if (inCode) {
            code.emplace_back(line);
            continue;
        }
        std::string_view t = whitespace::trim(line);
        if (t.empty()) {
            flushPara();
            closeList();
            continue;
        }
        if (t.front() == '#') {
            if (auto m = search(heading, t)) {
                flushPara();
                closeList();
                std::size_t level = 0;
                while (level < t.size() && t[level] == '#') ++level;
                std::string content = inlineHtml(t.substr(m->groups[0].end));
                blocks.push_back("<h" + std::to_string(level) + ">" + content + "</h" +
                                 std::to_string(level) + ">");
                continue;
            }
        }
        if (mayMatch(t, "-*_") && search(rule, t)) {
            flushPara();
            closeList();
            blocks.emplace_back("<hr>");
            continue;
        }
        if (t.front() == '>') {
            flushPara();
            closeList();
            blocks.push_back("<blockquote>" + inlineHtml(whitespace::trim(t.substr(1))) +
                             "</blockquote>");
            continue;
        }
        if (mayMatch(t, "-*+0")) {
            if (auto m = search(listItem, t)) {
                flushPara();
                std::string marker = m->group(1);
                std::string kind = (marker == "-" || marker == "*" || marker == "+") ? "ul" : "ol";
                if (openList != kind) {
                    closeList();
                    blocks.push_back("<" + kind + ">");
                    openList = kind;
                }
                std::string_view item = t.substr(m->groups[0].end);
                std::string box;
                if (item.substr(0, 4) == "[ ] ") {
                    box = "<input type=\"checkbox\" disabled> ";
                    item.remove_prefix(4);
                } else if (item.size() >= 4 && item[0] == '[' &&
                           (item[1] == 'x' || item[1] == 'X') && item[2] == ']' && item[3] == ' ') {
                    box = "<input type=\"checkbox\" checked disabled> ";
                    item.remove_prefix(4);
                }
                blocks.push_back("<li>" + box + inlineHtml(item) + "</li>");
                continue;
            }
        }
        closeList();
        para.emplace_back(t);
    }
    if (inCode) appendCode();
    flushPara();
    closeList();
    return joined(blocks, "\n");
}

}  // namespace quorvant
