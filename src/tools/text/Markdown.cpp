// Markdown rendering: a block pass over lines, then an inline pass per block. Link and image
// targets are written into double-quoted attributes, so quotation marks in them are escaped
// and script addresses are never made into links.
#include "tools/text/Markdown.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/ResultLimit.hpp"
#include "base/Utf8.hpp"
#include "core/tool/ResultWriter.hpp"
#include "core/tool/TextRunStop.hpp"
#include "core/tool/ToolValues.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/regex/Regex.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/PatternWindows.hpp"

namespace quorvant {

namespace {

constexpr std::string_view replacementChar = "\xEF\xBF\xBD";

// NUL and U+0001 delimit code spans and their markers while a block is rendered; taken from
// the input they would be read as such, so they become U+FFFD.
std::string withoutDelimiters(std::string text) {
    if (text.find_first_of(std::string_view("\0\x01", 2)) == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    textrun::Pace pace(1 << 16);
    for (char c : text) {
        pace.check();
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

// While a block is rendered, its strong, emphasis and struck-through tags stand as U+0001 and one
// of these bytes, in the order open and close for each: two bytes rather than up to nine, so that
// a paragraph marked up all along does not grow by half with every pass. Neither byte is a word
// character nor a marker, just as the tags' own "<" and ">" are not.
constexpr char kFirstTag = '\x02';
constexpr std::string_view kTags[6] = {"<strong>", "</strong>", "<em>", "</em>", "<del>", "</del>"};
constexpr std::string_view kTagMarkers[6] = {"\x01\x02", "\x01\x03", "\x01\x04",
                                             "\x01\x05", "\x01\x06", "\x01\x07"};

// Calls f(index) for every "\x01<index>\x01" marker, writes the tag of every tag marker and copies
// everything else, into `out` (a string, or a result passed on as it is made).
template <typename Out, typename Spans, typename F>
void expandMarkersInto(Out& out, std::string_view s, const Spans& spans, F f) {
    textrun::Pace pace(1 << 16);
    std::size_t i = 0;
    while (i < s.size()) {
        pace.check();
        if (s[i] == '\x01' && i + 1 < s.size() && s[i + 1] >= kFirstTag &&
            s[i + 1] < kFirstTag + 6) {
            out.append(kTags[s[i + 1] - kFirstTag]);
            i += 2;
            continue;
        }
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
        // The run up to the next marker at once.
        const std::size_t next = std::min(s.find('\x01', i + 1), s.size());
        out.append(s.substr(i, next - i));
        i = next;
    }
}

template <typename Spans, typename F>
std::string expandMarkers(std::string_view s, const Spans& spans, F f) {
    std::string out;
    out.reserve(s.size());
    expandMarkersInto(out, s, spans, f);
    return out;
}

// Code span contents, unescaped, one after another in one buffer: a paragraph of a million spans
// holds them without a string each.
class SpanTexts {
  public:
    void reserve(std::size_t count, std::size_t bytes) {
        ends_.reserve(count);
        bytes_.reserve(bytes);
    }
    void push_back(std::string_view text) {
        bytes_.append(text);
        ends_.push_back(bytes_.size());
    }
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }

  private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

struct InlineState {
    SpanTexts spans;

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

// Calls f(open, textStart, close, target, stop) for every "[text](target)", after "!" for
// images, from left to right: the text lies from textStart to close, the target from target to
// stop. Equivalent to the patterns "!\[([^\]]*)\]\(([^)\s]+)\)" and "\[([^\]]+)\]\(([^)\s]+)\)",
// but the next "]" and the end of each target are each found once, so long runs of brackets stay
// linear.
template <typename F>
void forEachBracketed(const std::string& s, bool image, F f) {
    std::size_t i = 0;
    std::optional<std::size_t> closeAt;  // the next "]" at or after the last question
    std::optional<std::size_t> stopAt;   // the next ")" or space at or after the last question
    textrun::Pace pace(1 << 16);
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
            pace.check();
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
        pace.check();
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
        f(open, textStart, close, target, stop);
        i = stop + 1;
    }
}

// Each "[text](target)", after "!" for images, replaced by make(text, target). The replacements
// are made once to measure the result and once to write it, into a string made its exact size:
// one that grew as it went would hold twice a long paragraph while it moved.
template <typename Make>
std::string replaceBracketed(std::string s, bool image, Make make) {
    std::size_t size = s.size();
    std::size_t count = 0;
    forEachBracketed(s, image,
                     [&](std::size_t open, std::size_t textStart, std::size_t close,
                         std::size_t target, std::size_t stop) {
                         const std::string made =
                             make(std::string_view(s).substr(textStart, close - textStart),
                                  std::string_view(s).substr(target, stop - target));
                         size = size - (stop + 1 - open) + made.size();
                         ++count;
                     });
    if (count == 0) return s;
    std::string out;
    out.reserve(size);
    std::size_t copied = 0;
    forEachBracketed(s, image,
                     [&](std::size_t open, std::size_t textStart, std::size_t close,
                         std::size_t target, std::size_t stop) {
                         out.append(s, copied, open - copied);
                         out.append(make(std::string_view(s).substr(textStart, close - textStart),
                                         std::string_view(s).substr(target, stop - target)));
                         copied = stop + 1;
                     });
    out.append(s, copied, std::string::npos);
    return out;
}

// Each "[text](target)", after "!" for images, replaced by its text, over the text itself: the
// text lies inside what it replaces, and what is written never reaches what is still to be read.
void keepBracketedText(std::string& s, bool image) {
    std::size_t written = 0;
    std::size_t copied = 0;
    auto put = [&](std::size_t from, std::size_t length) {
        std::memmove(s.data() + written, s.data() + from, length);
        written += length;
    };
    forEachBracketed(s, image,
                     [&](std::size_t open, std::size_t textStart, std::size_t close, std::size_t,
                         std::size_t stop) {
                         put(copied, open - copied);
                         put(textStart, close - textStart);
                         copied = stop + 1;
                     });
    if (copied == 0) return;
    put(copied, s.size() - copied);
    s.resize(written);
}

// A replacement that cannot finish within its time limit leaves the text as it was: the
// renderer never fails.
void replacePattern(std::string& s, const regex::Regex& pattern, std::string_view replacement) {
    try {
        s = pattern.replaceAll(s, replacement);
    } catch (const ToolError&) {
    }
}

// Whether the character at `at`, or with `before` the one that ends there, is the marker or one
// of the pattern dialect's word characters ("\w"). The text is well-formed UTF-8. What the
// dialect says of a character outside ASCII is asked once and kept.
class WordTest {
  public:
    bool markerOrWord(std::string_view s, std::size_t at, bool before, char marker) {
        if (before ? at == 0 : at >= s.size()) return false;
        std::size_t start = at;
        if (before) {
            do {
                --start;
            } while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80);
        }
        const auto c = static_cast<unsigned char>(s[start]);
        if (c < 0x80) {
            return c == static_cast<unsigned char>(marker) ||
                   ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') || c == '_';
        }
        std::size_t end = start;
        const char32_t scalar = unicode::decode(s, end);
        auto known = known_.find(scalar);
        if (known == known_.end()) {
            static const regex::Regex word("\\w");
            known = known_.emplace(scalar, word.matchesWhole(s.substr(start, end - start))).first;
        }
        return known->second;
    }

  private:
    std::unordered_map<char32_t, bool> known_;
};

// A kind of marked span: "**strong**" (doubled) or "*emphasis*" (single, and neither touching a
// word nor another marker), and what stands in place of its markers.
struct MarkedSpan {
    char marker;
    bool doubled;
    std::string_view open;
    std::string_view close;
};

// Calls f(i, j) for every such span, leftmost first, its markers at i and j: the spans the
// patterns "\*\*([^*]+)\*\*" and "(?<![*\w])\*([^*]+)\*(?![*\w])" (and their "_" and "~" forms)
// find, in one pass that looks at each character about twice: the content holds no marker, so a
// span can only close at the next one.
template <typename F>
void forEachMarked(const std::string& s, const MarkedSpan& span, WordTest& word, F f) {
    const std::size_t n = s.size();
    const std::size_t width = span.doubled ? 2 : 1;
    const char marker = span.marker;
    textrun::Pace pace(1024);
    for (std::size_t i = s.find(marker); i != std::string::npos;) {
        pace.check();
        const bool opens =
            span.doubled ? i + 1 < n && s[i + 1] == marker : !word.markerOrWord(s, i, true, marker);
        std::size_t j = std::string::npos;
        if (opens) {
            j = s.find(marker, i + width);
            if (j == std::string::npos) break;  // no span can close anywhere on
        }
        const bool closes = opens && j > i + width &&
                            (span.doubled ? j + 1 < n && s[j + 1] == marker
                                          : !word.markerOrWord(s, j + 1, false, marker));
        if (!closes) {
            i = s.find(marker, i + 1);
            continue;
        }
        f(i, j);
        i = s.find(marker, j + width);
    }
}

// The text with every such span its markers replaced; nothing when there is none, or when the
// result would pass the results' size limit. The spans are found once to measure the result and
// once to write it, into a string made its exact size: one that grew as it went would hold twice
// a long paragraph while it moved.
std::optional<std::string> replaceMarked(const std::string& s, const MarkedSpan& span,
                                         WordTest& word) {
    const std::size_t width = span.doubled ? 2 : 1;
    const std::size_t markup = span.open.size() + span.close.size();
    std::size_t size = s.size();
    std::size_t count = 0;
    forEachMarked(s, span, word, [&](std::size_t, std::size_t) {
        size = size - 2 * width + markup;
        ++count;
    });
    if (count == 0 || size > kMaxResultBytes) return std::nullopt;
    std::string out;
    out.reserve(size);
    std::size_t copied = 0;
    forEachMarked(s, span, word, [&](std::size_t i, std::size_t j) {
        out.append(s, copied, i - copied);
        out.append(span.open);
        out.append(s, i + width, j - i - width);
        out.append(span.close);
        copied = j + width;
    });
    out.append(s, copied, std::string::npos);
    return out;
}

// The same written over the text itself, where the markup is shorter than the two markers it
// stands for: what is written never reaches what is still to be read, nor the character before
// a marker, which decides whether a single one opens.
void replaceMarkedInPlace(std::string& s, const MarkedSpan& span, WordTest& word) {
    const std::size_t width = span.doubled ? 2 : 1;
    std::size_t written = 0;
    std::size_t copied = 0;
    auto put = [&](const char* from, std::size_t length) {
        if (length == 0) return;  // an empty piece of markup may point nowhere
        std::memmove(s.data() + written, from, length);
        written += length;
    };
    forEachMarked(s, span, word, [&](std::size_t i, std::size_t j) {
        put(s.data() + copied, i - copied);
        put(span.open.data(), span.open.size());
        put(s.data() + i + width, j - i - width);
        put(span.close.data(), span.close.size());
        copied = j + width;
    });
    if (copied == 0) return;
    put(s.data() + copied, s.size() - copied);
    s.resize(written);
}

// Strong, emphasis and struck-through text, each kind in its turn, written with `tags` (open and
// close for strong, emphasis and struck, or none). A text that is not well-formed UTF-8 goes
// through the patterns themselves, which read each malformed sequence as U+FFFD.
void replaceEmphasis(std::string& s, const std::string_view (&tags)[6]) {
    static const regex::Regex strongStars(R"(\*\*([^*]+)\*\*)");
    static const regex::Regex strongUnderscores("__([^_]+)__");
    static const regex::Regex emStar(R"((?<![*\w])\*([^*]+)\*(?![*\w]))");
    static const regex::Regex emUnderscore(R"((?<![_\w])_([^_]+)_(?![_\w]))");
    static const regex::Regex struck("~~([^~]+)~~");
    const MarkedSpan spans[] = {{'*', true, tags[0], tags[1]},
                                {'_', true, tags[0], tags[1]},
                                {'*', false, tags[2], tags[3]},
                                {'_', false, tags[2], tags[3]},
                                {'~', true, tags[4], tags[5]}};
    if (!utf8::isValid(s)) {
        const regex::Regex* patterns[] = {&strongStars, &strongUnderscores, &emStar, &emUnderscore,
                                          &struck};
        for (std::size_t k = 0; k < std::size(spans); ++k) {
            textrun::checkStopped();
            const std::string replacement =
                std::string(spans[k].open) + "$1" + std::string(spans[k].close);
            replacePattern(s, *patterns[k], replacement);
        }
        return;
    }
    WordTest word;
    for (const MarkedSpan& span : spans) {
        if (span.open.size() + span.close.size() < 2 * (span.doubled ? 2 : 1)) {
            replaceMarkedInPlace(s, span, word);
        } else if (auto replaced = replaceMarked(s, span, word)) {
            s = std::move(*replaced);
        }
    }
}

// The leftmost spans "`content`" (content without backticks, never empty), as the pattern
// "`([^`]+)`" finds them: f(begin, end) for each, the content lying between.
template <typename F>
void forEachCodeSpan(std::string_view s, F f) {
    textrun::Pace pace(1024);
    for (std::size_t i = s.find('`'); i != std::string_view::npos;) {
        pace.check();
        const std::size_t j = s.find('`', i + 1);
        if (j == std::string_view::npos) return;
        if (j == i + 1) {
            i = j;
            continue;
        }
        f(i, j + 1);
        i = s.find('`', j + 1);
    }
}

// `text` added to `out` (a string, or a result passed on as it is made) with &, < and > written
// as HTML's entities.
template <typename Out>
void escapeInto(Out& out, std::string_view text) {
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
}

// Markdown::escape of the text added to `out`, a piece at a time so that a stop is seen.
template <typename Out>
void appendEscaped(Out& out, std::string_view text) {
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        textrun::checkStopped();
        escapeInto(out, text.substr(at, kPiece));
    }
}

template <typename Line>
std::string joined(const std::vector<Line>& lines, std::string_view separator) {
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
    escapeInto(out, text);
    return out;
}

namespace {

// Inline HTML of a text read where it is, but for its code spans, which stand as markers in
// `state.spans`'s order until they are written out. A copy the caller `owned` is let go once
// read, so that a long paragraph is not held once more while the passes copy it. Each pass reads
// the text once and copies it only when it changes something; a stopped run ends within any.
std::string inlinePasses(std::string_view input, InlineState& state, std::string* owned) {
    // Read where it is, unless it holds NUL or U+0001.
    std::string cleaned;
    std::string_view text = input;
    if (input.find_first_of(std::string_view("\0\x01", 2)) != std::string_view::npos) {
        cleaned = withoutDelimiters(std::string(input));
        text = cleaned;
    }
    // Made its exact size, measured first: a string that grew as it went would hold twice a long
    // paragraph while it moved.
    std::size_t size = 0;
    std::size_t pos = 0;
    auto escapedSize = [](std::string_view piece) {
        std::size_t n = piece.size();
        for (char c : piece) n += c == '&' ? 4 : c == '<' || c == '>' ? 3 : 0;
        return n;
    };
    std::size_t spans = 0;
    std::size_t spanBytes = 0;
    forEachCodeSpan(text, [&](std::size_t begin, std::size_t end) {
        size += escapedSize(text.substr(pos, begin - pos)) + 2 + std::to_string(spans++).size();
        spanBytes += end - begin - 2;
        pos = end;
    });
    size += escapedSize(text.substr(pos));
    std::string s;
    s.reserve(size);
    state.spans.reserve(spans, spanBytes);
    pos = 0;
    forEachCodeSpan(text, [&](std::size_t begin, std::size_t end) {
        appendEscaped(s, std::string_view(text).substr(pos, begin - pos));
        s.push_back('\x01');
        s.append(std::to_string(state.spans.size()));
        s.push_back('\x01');
        state.spans.push_back(text.substr(begin + 1, end - begin - 2));
        pos = end;
    });
    appendEscaped(s, std::string_view(text).substr(pos));
    // A long paragraph is copied by every pass below; the copies it started from can go.
    std::string().swap(cleaned);
    if (owned) std::string().swap(*owned);

    textrun::checkStopped();
    s = replaceBracketed(std::move(s), true, [&](std::string_view alt, std::string_view src) {
        if (isScriptAddress(src, true)) return std::string(alt);
        return "<img src=\"" + state.attribute(src) + "\" alt=\"" + state.attribute(alt) + "\">";
    });
    textrun::checkStopped();
    s = replaceBracketed(std::move(s), false, [&](std::string_view label, std::string_view href) {
        if (isScriptAddress(href, false)) return std::string(label);
        return "<a href=\"" + state.attribute(href) + "\">" + std::string(label) + "</a>";
    });
    textrun::checkStopped();
    replaceEmphasis(s, kTagMarkers);
    textrun::checkStopped();
    return s;
}

std::string codeOf(const InlineState& state, std::size_t i) {
    return "<code>" + Markdown::escape(state.spans[i]) + "</code>";
}

std::string inlineHtmlOf(std::string_view input, std::string* owned = nullptr) {
    InlineState state;
    std::string s = inlinePasses(input, state, owned);
    if (s.find('\x01') == std::string::npos) return s;
    return expandMarkers(s, state.spans, [&](std::size_t i) { return codeOf(state, i); });
}

// The same written into `out` as the last pass goes, never held whole once more.
void inlineHtmlInto(textrun::ResultWriter& out, std::string_view input,
                    std::string* owned = nullptr) {
    InlineState state;
    const std::string s = inlinePasses(input, state, owned);
    expandMarkersInto(out, s, state.spans, [&](std::size_t i) { return codeOf(state, i); });
}

}  // namespace

std::string Markdown::inlineHtml(std::string_view input) {
    return inlineHtmlOf(input);
}

std::string Markdown::inlineText(std::string_view input) {
    static constexpr std::string_view none[6] = {};
    static constexpr std::string_view escapable = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    static const regex::Regex autolink(R"(<([A-Za-z][A-Za-z0-9+.\-]{1,31}:[^\s<>]*)>)");

    // Read where it is, unless it holds NUL or U+0001.
    std::string cleaned;
    std::string_view text = input;
    if (input.find_first_of(std::string_view("\0\x01", 2)) != std::string_view::npos) {
        cleaned = withoutDelimiters(std::string(input));
        text = cleaned;
    }
    // The text with each code span and each character after a backslash hidden behind a marker,
    // so that no later rule reads it as one: `plain(piece)` for what stays, `hide(content)` for
    // what is hidden, in order. A backslash makes only ASCII punctuation literal.
    auto walk = [&](auto plain, auto hide) {
        auto appendText = [&](std::string_view piece) {
            std::size_t from = 0;
            for (std::size_t i = 0; i + 1 < piece.size(); ++i) {
                if (piece[i] == '\\' && escapable.find(piece[i + 1]) != std::string_view::npos) {
                    plain(piece.substr(from, i - from));
                    hide(piece.substr(i + 1, 1));
                    from = i + 2;
                    ++i;
                }
            }
            plain(piece.substr(std::min(from, piece.size())));
        };
        std::size_t pos = 0;
        forEachCodeSpan(text, [&](std::size_t begin, std::size_t end) {
            appendText(text.substr(pos, begin - pos));
            hide(text.substr(begin + 1, end - begin - 2));
            pos = end;
        });
        appendText(text.substr(pos));
    };
    // Measured first, then written into a string of its exact size: one that grew as it went
    // would hold twice a long text while it moved.
    std::size_t size = 0;
    std::size_t hidden = 0;
    std::size_t hiddenBytes = 0;
    walk([&](std::string_view piece) { size += piece.size(); },
         [&](std::string_view content) {
             size += 2 + std::to_string(hidden++).size();
             hiddenBytes += content.size();
         });
    std::string s;
    s.reserve(size);
    SpanTexts spans;
    spans.reserve(hidden, hiddenBytes);
    walk([&](std::string_view piece) { s.append(piece); },
         [&](std::string_view content) {
             s.push_back('\x01');
             s.append(std::to_string(spans.size()));
             s.push_back('\x01');
             spans.push_back(content);
         });
    std::string().swap(cleaned);
    textrun::checkStopped();
    // Each pass from here on is written over the text: none makes it longer.
    keepBracketedText(s, true);
    keepBracketedText(s, false);
    textrun::checkStopped();
    if (!utf8::isValid(s)) {
        replacePattern(s, autolink, "$1");
    } else if (s.find('<') != std::string::npos) {
        // Without a "<" the pattern finds nothing. No autolink holds white space, so the text is
        // searched a window at a time, cut after white space.
        try {
            patternwindows::replaceAllInPlace(
                s, autolink, "$1", [](std::string_view t, std::size_t at) {
                    const char c = t[at - 1];
                    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
                });
        } catch (const ToolError&) {
        }
    }
    replaceEmphasis(s, none);
    if (spans.empty()) return s;
    auto spanText = [&](std::size_t i) { return spans[i]; };
    struct Measure {
        std::size_t size = 0;
        void append(std::string_view piece) { size += piece.size(); }
    } measure;
    expandMarkersInto(measure, s, spans, spanText);
    std::string out;
    out.reserve(measure.size);
    expandMarkersInto(out, s, spans, spanText);
    return out;
}

std::string Markdown::html(std::string_view markdown) {
    textrun::ResultWriter out(nullptr);
    writeHtml(markdown, out);
    return std::move(out).finish();
}

void Markdown::writeHtml(std::string_view markdown, textrun::ResultWriter& out) {
    static const regex::Regex headingPattern(R"(^#{1,6}\s)");
    static const regex::Regex rulePattern(R"(^(-{3,}|\*{3,}|_{3,})$)");
    static const regex::Regex listPattern(R"(^([-*+]|\d+[.)])\s+)");
    regex::Regex::Searcher heading(headingPattern);
    regex::Regex::Searcher rule(rulePattern);
    regex::Regex::Searcher listItem(listPattern);

    // Blocks are written as they end, one line feed between two.
    bool anyBlock = false;
    auto open = [&] {
        if (anyBlock) out.push_back('\n');
        anyBlock = true;
    };
    auto emit = [&](std::string_view block) {
        open();
        out.append(block);
    };
    // Lines are kept where they are in the text until their block is written.
    std::vector<std::string_view> para;
    std::vector<std::string_view> code;
    bool inCode = false;
    std::string openList;

    auto flushPara = [&] {
        if (para.empty()) return;
        // One line is read where it is; the joined text of several is let go as the paragraph
        // is rendered: a long one would otherwise be held twice more while every pass copies it.
        open();
        out.append("<p>");
        if (para.size() == 1) {
            inlineHtmlInto(out, para.front());
        } else {
            std::string text = joined(para, " ");
            inlineHtmlInto(out, text, &text);
        }
        para.clear();
        out.append("</p>");
    };
    auto closeList = [&] {
        if (openList.empty()) return;
        emit("</" + openList + ">");
        openList.clear();
    };
    auto appendCode = [&] {
        open();
        out.append("<pre><code>");
        for (std::size_t i = 0; i < code.size(); ++i) {
            if (i) out.push_back('\n');
            appendEscaped(out, code[i]);
        }
        out.append("</code></pre>");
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
                emit("<h" + std::to_string(level) + ">" + content + "</h" + std::to_string(level) +
                     ">");
                continue;
            }
        }
        if (mayMatch(t, "-*_") && search(rule, t)) {
            flushPara();
            closeList();
            emit("<hr>");
            continue;
        }
        if (t.front() == '>') {
            flushPara();
            closeList();
            emit("<blockquote>" + inlineHtml(whitespace::trim(t.substr(1))) + "</blockquote>");
            continue;
        }
        if (mayMatch(t, "-*+0")) {
            if (auto m = search(listItem, t)) {
                flushPara();
                std::string marker = m->group(1);
                std::string kind = (marker == "-" || marker == "*" || marker == "+") ? "ul" : "ol";
                if (openList != kind) {
                    closeList();
                    emit("<" + kind + ">");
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
                emit("<li>" + box + inlineHtml(item) + "</li>");
                continue;
            }
        }
        closeList();
        para.emplace_back(t);
    }
    if (inCode) appendCode();
    flushPara();
    closeList();
}

}  // namespace quorvant
