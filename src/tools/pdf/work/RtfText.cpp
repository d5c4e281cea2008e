#include "tools/pdf/RtfText.hpp"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "base/Strings.hpp"
#include "base/Utf8.hpp"
#include "tools/pdf/DocumentMarks.hpp"
#include "tools/pdf/DocumentTables.hpp"

namespace quorvant::rtf {

namespace {

// ---- Reading ----------------------------------------------------------------------------------

enum class Kind { open, close, word, symbol, hex, text };

struct Token {
    Kind kind = Kind::text;
    std::size_t begin = 0;
    std::size_t end = 0;    // a word's end is past its parameter, the one space that ends it and
                            // the data of a \bin
    std::string_view name;  // a control word's
    std::optional<long> parameter;
    unsigned char byte = 0;  // a \'hh's value, a text token's first byte
};

bool letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The token at `i`: a brace, a control word, a control symbol, a \'hh, or one character of text
// (a whole UTF-8 sequence).
Token tokenAt(std::string_view rtf, std::size_t i) {
    Token t;
    t.begin = i;
    const char c = rtf[i];
    t.byte = static_cast<unsigned char>(c);
    if (c == '{' || c == '}') {
        t.kind = c == '{' ? Kind::open : Kind::close;
        t.end = i + 1;
        return t;
    }
    if (c != '\\') {
        const unsigned char b = t.byte;
        const std::size_t length = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        t.end = std::min(rtf.size(), i + length);
        return t;
    }
    if (i + 1 < rtf.size() && letter(rtf[i + 1])) {
        t.kind = Kind::word;
        std::size_t j = i + 1;
        while (j < rtf.size() && letter(rtf[j])) ++j;
        t.name = rtf.substr(i + 1, j - i - 1);
        bool negative = false;
        std::size_t digits = j;
        if (digits < rtf.size() && rtf[digits] == '-') negative = true, ++digits;
        std::size_t k = digits;
        long value = 0;
        while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) {
            if (value < 100'000'000) value = value * 10 + (rtf[k] - '0');
            ++k;
        }
        if (k > digits) {
            t.parameter = negative ? -value : value;
            j = k;
        }
        if (j < rtf.size() && rtf[j] == ' ') ++j;
        if (t.name == "bin" && t.parameter && *t.parameter > 0)
            j = std::min(rtf.size(), j + static_cast<std::size_t>(*t.parameter));
        t.end = j;
        return t;
    }
    if (i + 3 < rtf.size() && rtf[i + 1] == '\'' && hexValue(rtf[i + 2]) >= 0 &&
        hexValue(rtf[i + 3]) >= 0) {
        t.kind = Kind::hex;
        t.byte = static_cast<unsigned char>(hexValue(rtf[i + 2]) * 16 + hexValue(rtf[i + 3]));
        t.end = i + 4;
        return t;
    }
    t.kind = Kind::symbol;
    t.end = std::min(rtf.size(), i + 2);
    t.byte = i + 1 < rtf.size() ? static_cast<unsigned char>(rtf[i + 1]) : 0;
    return t;
}

bool lineBreak(const Token& t) {
    return t.kind == Kind::text && (t.byte == '\r' || t.byte == '\n');
}

// The control word that opens the group at `at` (a brace), past line breaks and a leading \*;
// none when the group starts otherwise.
std::optional<Token> groupWord(std::string_view rtf, std::size_t at, bool* starred) {
    std::size_t i = at + 1;
    const auto blank = [&] {
        while (i < rtf.size() && (rtf[i] == '\r' || rtf[i] == '\n')) ++i;
    };
    blank();
    *starred = i + 1 < rtf.size() && rtf[i] == '\\' && rtf[i + 1] == '*';
    if (*starred) {
        i += 2;
        blank();
    }
    if (i + 1 >= rtf.size() || rtf[i] != '\\' || !letter(rtf[i + 1])) return std::nullopt;
    return tokenAt(rtf, i);
}

std::optional<Token> groupWord(std::string_view rtf, std::size_t at) {
    bool starred = false;
    return groupWord(rtf, at, &starred);
}

// Past the group that opens at `at`.
std::size_t pastGroup(std::string_view rtf, std::size_t at) {
    int depth = 0;
    for (std::size_t i = at; i < rtf.size();) {
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind == Kind::open) ++depth;
        if (t.kind == Kind::close && --depth == 0) return i;
    }
    return rtf.size();
}

// `rtf` copied token by token, but for each group that `takes(at)` accepts (its `{` at `at`),
// which is replaced by `replace(at, end)`, `end` being past the group.
template <typename Takes, typename Replace>
std::string replacingGroups(std::string_view rtf, Takes takes, Replace replace) {
    std::string out;
    out.reserve(rtf.size());
    for (std::size_t i = 0; i < rtf.size();) {
        if (rtf[i] == '{' && takes(i)) {
            const std::size_t end = pastGroup(rtf, i);
            out += replace(i, end);
            i = end;
            continue;
        }
        const Token t = tokenAt(rtf, i);
        out.append(rtf.substr(t.begin, t.end - t.begin));
        i = t.end;
    }
    return out;
}

// ---- Pictures, shapes and notes -----------------------------------------------------------------

// The groups inside [at, end) that open with the control word `name` (starred or not), each as
// the range of its braces, outermost first, in the order they open.
std::vector<std::pair<std::size_t, std::size_t>> groupsNamed(std::string_view rtf, std::size_t at,
                                                             std::size_t end,
                                                             std::string_view name) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t i = at; i < end;) {
        const Token t = tokenAt(rtf, i);
        if (t.kind == Kind::open) {
            const std::optional<Token> w = groupWord(rtf, i);
            if (w && w->name == name) {
                const std::size_t close = std::min(end, pastGroup(rtf, i));
                found.emplace_back(i, close);
                i = close;
                continue;
            }
        }
        i = t.end;
    }
    return found;
}

// The first group inside [at, end), at any depth, that opens with `name`.
std::optional<std::pair<std::size_t, std::size_t>> firstGroupNamed(std::string_view rtf,
                                                                   std::size_t at, std::size_t end,
                                                                   std::string_view name) {
    for (std::size_t i = at; i < end;) {
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind != Kind::open) continue;
        const std::optional<Token> w = groupWord(rtf, t.begin);
        if (w && w->name == name)
            return std::make_pair(t.begin, std::min(end, pastGroup(rtf, t.begin)));
    }
    return std::nullopt;
}

// A shape's group as what it shows: its picture (the "pib" property, which holds a \pict) and
// the text of its text box (\shptxt), each as a plain group; the shape as it is when it holds
// neither (its \shprslt then stands for it, as readers that know no shapes read it).
// A mark as a group of its own: pandoc takes any character but a letter or digit right after a
// control word for the word's delimiter, and would drop the mark's first.
std::string markGroup(std::string_view what) {
    return "{" + marks::mark(what) + "}";
}

// The text of a shape property's value ({\sp{\sn name}{\sv value}}) among [at, end); none when
// the shape doesn't set it.
std::optional<std::string> shapeProperty(std::string_view rtf, std::size_t at, std::size_t end,
                                         std::string_view name) {
    for (std::size_t i = at; i < end;) {
        const auto property = firstGroupNamed(rtf, i, end, "sp");
        if (!property) break;
        i = property->second;
        const auto named = firstGroupNamed(rtf, property->first + 1, property->second, "sn");
        const auto value =
            named ? firstGroupNamed(rtf, named->second, property->second, "sv") : std::nullopt;
        if (!named || !value) continue;
        const std::optional<Token> sn = groupWord(rtf, named->first);
        std::string text(rtf.substr(sn->end, named->second - 1 - sn->end));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (text != name) continue;
        const std::optional<Token> sv = groupWord(rtf, value->first);
        std::string shown(rtf.substr(sv->end, value->second - 1 - sv->end));
        return shown;
    }
    return std::nullopt;
}

// Where a shape placed beside its paragraph stands, as a mark for the picture it shows: its left
// edge (\shpleft, in twips) from the text's, or the side it is aligned to; none at the left.
std::string shapePlace(std::string_view rtf, std::size_t at, std::size_t end, long pageLeft) {
    std::optional<long> left;
    bool fromPage = false;
    int depth = 0;
    for (std::size_t i = at; i < end;) {
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind == Kind::open) ++depth;
        if (t.kind == Kind::close) --depth;
        if (depth != 1 || t.kind != Kind::word) continue;
        if (t.name == "shpleft" && t.parameter) left = *t.parameter;
        if (t.name == "shpbxpage") fromPage = true;
    }
    const std::string aligned = shapeProperty(rtf, at, end, "posh").value_or("0");
    if (aligned == "2") return markGroup("at center");
    if (aligned == "3") return markGroup("at right");
    if (aligned != "0" || !left) return {};
    if (shapeProperty(rtf, at, end, "posrelh").value_or("") == "1") fromPage = true;
    const double points = static_cast<double>(*left - (fromPage ? pageLeft : 0)) / 20;
    if (points <= 0.5) return {};
    char text[32];
    std::snprintf(text, sizeof text, "at %.1f", points);
    return markGroup(text);
}

std::optional<std::string> shapeShown(std::string_view rtf, std::size_t at, std::size_t end,
                                      long pageLeft) {
    std::string shown;
    for (const auto& [p, pEnd] : groupsNamed(rtf, at + 1, end, "shpinst")) {
        // Its properties: {\sp{\sn name}{\sv value}}, the picture's value a {\pict} group.
        for (std::size_t i = p + 1; i < pEnd;) {
            const std::optional<std::pair<std::size_t, std::size_t>> property =
                firstGroupNamed(rtf, i, pEnd, "sp");
            if (!property) break;
            i = property->second;
            const auto name = firstGroupNamed(rtf, property->first + 1, property->second, "sn");
            if (!name) continue;
            std::string_view word = rtf.substr(name->first, name->second - name->first);
            if (word.find("pib") == std::string_view::npos) continue;
            const auto value = firstGroupNamed(rtf, name->second, property->second, "sv");
            if (!value) continue;
            if (const auto picture = firstGroupNamed(rtf, value->first + 1, value->second, "pict"))
                shown += shapePlace(rtf, p, pEnd, pageLeft) +
                         std::string(rtf.substr(picture->first, picture->second - picture->first));
        }
        if (const auto text = firstGroupNamed(rtf, p + 1, pEnd, "shptxt")) {
            const std::optional<Token> w = groupWord(rtf, text->first);
            shown += '{';
            shown.append(rtf.substr(w->end, text->second - w->end));
        }
    }
    if (shown.empty()) return std::nullopt;
    return shown;
}

// A \pict group with its size goals (\picwgoal, \pichgoal) scaled as its \picscalex and
// \picscaley ask: pandoc reads the goals alone, and LibreOffice writes a picture drawn larger or
// smaller than its own size through the scales.
std::string scaledPicture(std::string_view rtf, std::size_t at, std::size_t end) {
    std::optional<long> scaleX, scaleY;
    int depth = 0;
    for (std::size_t i = at; i < end;) {
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind == Kind::open) ++depth;
        if (t.kind == Kind::close) --depth;
        if (depth != 1 || t.kind != Kind::word || !t.parameter || *t.parameter <= 0) continue;
        if (t.name == "picscalex") scaleX = std::min(*t.parameter, 10000L);
        if (t.name == "picscaley") scaleY = std::min(*t.parameter, 10000L);
    }
    std::string out;
    depth = 0;
    for (std::size_t i = at; i < end;) {
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind == Kind::open) ++depth;
        if (t.kind == Kind::close) --depth;
        if (depth == 1 && t.kind == Kind::word && t.parameter) {
            const std::optional<long> scale = t.name == "picwgoal"   ? scaleX
                                              : t.name == "pichgoal" ? scaleY
                                                                     : std::nullopt;
            if (scale) {
                out +=
                    "\\" + std::string(t.name) + std::to_string(*t.parameter * *scale / 100) + " ";
                continue;
            }
            if (t.name == "picscalex" || t.name == "picscaley") {
                // Its delimiter stays, for the word or the data after it.
                if (rtf[t.end - 1] == ' ') out += ' ';
                continue;
            }
        }
        out.append(rtf.substr(t.begin, t.end - t.begin));
    }
    return out;
}

// The page's left margin (\margl, in twips), for shapes placed from the page's edge.
long pageLeft(std::string_view rtf) {
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size();) {
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind == Kind::open) {
            // Past the header's tables and the pictures, whose data is long.
            if (depth >= 1 && groupWord(rtf, t.begin)) {
                i = pastGroup(rtf, t.begin);
                continue;
            }
            ++depth;
        }
        if (t.kind == Kind::close) --depth;
        if (t.kind == Kind::word && (t.name == "margl" || t.name == "marglsxn") && t.parameter)
            return *t.parameter;
    }
    return 1800;
}

// Word and LibreOffice keep a picture as {\*\shppict{\pict …}}, followed by {\nonshppict …}, a
// copy (often a metafile) for readers that know no shapes. pandoc skips every starred group it
// doesn't know, the picture with it: here the picture's group becomes a plain one that pandoc
// reads, and the copy is left out so the picture is shown once. A picture or text box placed on
// the page is a shape whose picture and text stand among its properties (\shpinst, starred): they
// are taken out to where the shape stands. LibreOffice stars its footnotes ({\*\footnote …}),
// which pandoc would skip too.
std::string shapePictures(std::string_view rtf, long pageLeft) {
    std::string out;
    out.reserve(rtf.size());
    for (std::size_t i = 0; i < rtf.size();) {
        if (rtf[i] == '{') {
            bool starred = false;
            const std::optional<Token> w = groupWord(rtf, i, &starred);
            if (w && w->name == "nonshppict") {
                i = pastGroup(rtf, i);
                continue;
            }
            if (w && w->name == "pict") {
                const std::size_t end = pastGroup(rtf, i);
                out += scaledPicture(rtf, i, end);
                i = end;
                continue;
            }
            if (w && w->name == "shp") {
                const std::size_t end = pastGroup(rtf, i);
                if (const std::optional<std::string> shown = shapeShown(rtf, i, end, pageLeft)) {
                    out += shapePictures(*shown, pageLeft);
                    i = end;
                    continue;
                }
            }
            out += '{';
            if (w && starred && w->name == "footnote") {
                i = w->begin;
                continue;
            }
            i = w && starred && w->name == "shppict" ? w->end : i + 1;
            continue;
        }
        const Token t = tokenAt(rtf, i);
        out.append(rtf.substr(t.begin, t.end - t.begin));
        i = t.end;
    }
    return out;
}

// ---- Lists ------------------------------------------------------------------------------------

// The levels of each list (\lsN) that show no number (\levelnfc255): LibreOffice numbers its
// headings through a list whose levels are all of that kind when they show none.
std::map<long, std::vector<bool>> unnumberedLevels(std::string_view rtf) {
    std::map<long, std::vector<bool>> byList;  // by \listid
    if (const auto table = firstGroupNamed(rtf, 0, rtf.size(), "listtable"))
        for (const auto& [l, lEnd] : groupsNamed(rtf, table->first + 1, table->second, "list")) {
            std::vector<bool> levels;
            for (const auto& [v, vEnd] : groupsNamed(rtf, l + 1, lEnd, "listlevel")) {
                bool none = false;
                for (std::size_t i = v; i < vEnd;) {
                    const Token t = tokenAt(rtf, i);
                    i = t.end;
                    if (t.kind == Kind::word && (t.name == "levelnfc" || t.name == "levelnfcn") &&
                        t.parameter)
                        none = *t.parameter == 255;
                }
                levels.push_back(none);
            }
            // The list's own \listid stands outside its levels.
            int depth = 0;
            for (std::size_t i = l; i < lEnd;) {
                const Token t = tokenAt(rtf, i);
                i = t.end;
                if (t.kind == Kind::open) ++depth;
                if (t.kind == Kind::close) --depth;
                if (depth == 1 && t.kind == Kind::word && t.name == "listid" && t.parameter)
                    byList[*t.parameter] = levels;
            }
        }
    std::map<long, std::vector<bool>> out;
    if (const auto table = firstGroupNamed(rtf, 0, rtf.size(), "listoverridetable"))
        for (const auto& [o, oEnd] :
             groupsNamed(rtf, table->first + 1, table->second, "listoverride")) {
            std::optional<long> list, number;
            for (std::size_t i = o; i < oEnd;) {
                const Token t = tokenAt(rtf, i);
                i = t.end;
                if (t.kind == Kind::word && t.name == "listid" && t.parameter) list = t.parameter;
                if (t.kind == Kind::word && t.name == "ls" && t.parameter) number = t.parameter;
            }
            if (list && number && byList.count(*list)) out[*number] = byList[*list];
        }
    return out;
}

// Paragraphs of a list level that shows no number read as plain paragraphs: pandoc would set each
// in a bulleted list, whatever the level's kind.
std::string withoutUnnumberedLists(std::string_view rtf) {
    const std::map<long, std::vector<bool>> none = unnumberedLevels(rtf);
    if (none.empty()) return std::string(rtf);
    // The level a paragraph's \ilvl names, written before or after its \ls (0 without one).
    const auto levelAround = [&](std::size_t at, std::optional<long> before) {
        if (before) return *before;
        for (std::size_t i = at; i < rtf.size();) {
            const Token t = tokenAt(rtf, i);
            i = t.end;
            if (t.kind == Kind::word && t.name == "ilvl" && t.parameter) return *t.parameter;
            if (t.kind == Kind::text && !lineBreak(t)) break;
            if (t.kind == Kind::word && (t.name == "par" || t.name == "pard")) break;
        }
        return 0L;
    };
    std::string out;
    out.reserve(rtf.size());
    std::optional<long> level;
    for (std::size_t i = 0; i < rtf.size();) {
        if (rtf[i] == '{') {
            const std::optional<Token> w = groupWord(rtf, i);
            if (w && (w->name == "listoverridetable" || w->name == "listtable")) {
                const std::size_t end = pastGroup(rtf, i);
                out.append(rtf.substr(i, end - i));
                i = end;
                continue;
            }
        }
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind == Kind::word && t.name == "pard") level.reset();
        if (t.kind == Kind::word && t.name == "ilvl" && t.parameter) level = t.parameter;
        if (t.kind == Kind::word && t.name == "ls" && t.parameter) {
            const auto list = none.find(*t.parameter);
            if (list != none.end()) {
                const long l = levelAround(i, level);
                if (l >= 0 && static_cast<std::size_t>(l) < list->second.size() &&
                    list->second[static_cast<std::size_t>(l)]) {
                    // An empty group keeps the words around apart and puts nothing in the text.
                    out += "{}";
                    continue;
                }
            }
        }
        out.append(rtf.substr(t.begin, t.end - t.begin));
    }
    return out;
}

// ---- Characters -------------------------------------------------------------------------------

// Whether `out` ends in a control word with nothing to end it ("\b", "\f2"): pandoc takes any
// character but a letter or digit that follows for the word's delimiter, and drops it.
bool endsInBareWord(const std::string& out) {
    std::size_t i = out.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(out[i - 1]))) --i;
    if (i > 0 && out[i - 1] == '-') --i;
    const std::size_t letters = i;
    while (i > 0 && letter(out[i - 1])) --i;
    if (i == letters || i == 0 || out[i - 1] != '\\') return false;
    // Not an escaped backslash followed by letters.
    std::size_t slashes = 0;
    while (i > slashes && out[i - 1 - slashes] == '\\') ++slashes;
    return slashes % 2 == 1;
}

void appendCharacter(std::string& out, char32_t c) {
    if (c >= 0x80 && endsInBareWord(out)) out += ' ';
    if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c == '\t') {
        out += "\\tab ";
    } else if (c < 0x20) {
        // Other control characters have no place in the text.
    } else if (c < 0x80) {
        // As \'hh, so a letter, digit or space never joins the control word before it.
        static const char hex[] = "0123456789abcdef";
        out += "\\'";
        out += hex[c >> 4];
        out += hex[c & 15];
    } else {
        utf8::append(out, c);
    }
}

// The converter's name for a Windows code page ("" when the text is left as it is).
std::string codePageName(long page) {
    switch (page) {
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        case 874:
            return "CP874";
        case 932:
            return "CP932";
        case 936:
            return "GBK";
        case 949:
            return "UHC";
        case 950:
            return "BIG5";
        case 10000:
            return "MACINTOSH";
        default:
            return page >= 1250 && page <= 1258 ? "CP" + std::to_string(page) : "";
    }
}

// A font's \fcharset as a code page; 0 for the document's own (ANSI and default, as LibreOffice
// reads them), -1 for a symbol font, whose bytes are no characters of any code page.
long charsetPage(long charset) {
    static const std::map<long, long> pages = {{2, -1},     {77, 10000}, {128, 932},  {129, 949},
                                               {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
                                               {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
                                               {204, 1251}, {222, 874},  {238, 1250}, {254, 437}};
    const auto found = pages.find(charset);
    return found == pages.end() ? 0 : found->second;
}

// The code pages the document names: its own and each font's (symbol fonts as "-").
struct CodePages {
    std::string document = "CP1252";
    std::map<long, std::string> fonts;
    std::optional<long> defaultFont;
};

CodePages codePages(std::string_view rtf) {
    CodePages pages;
    std::map<long, long> fontPages;  // 0: the document's
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size();) {
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind == Kind::open && depth == 1 && groupWord(rtf, t.begin) &&
            groupWord(rtf, t.begin)->name == "fonttbl") {
            const std::size_t end = pastGroup(rtf, t.begin);
            std::optional<long> font;
            for (std::size_t j = i; j < end;) {
                const Token f = tokenAt(rtf, j);
                j = f.end;
                if (f.kind != Kind::word || !f.parameter) continue;
                if (f.name == "f") {
                    font = *f.parameter;
                    fontPages.emplace(*font, 0);
                } else if (font && f.name == "fcharset") {
                    fontPages[*font] = charsetPage(*f.parameter);
                } else if (font && f.name == "cpg") {
                    fontPages[*font] = *f.parameter;
                }
            }
            i = end;
            continue;
        }
        if (t.kind == Kind::open) ++depth;
        if (t.kind == Kind::close) --depth;
        if (t.kind != Kind::word || depth != 1) continue;
        if (t.name == "mac") pages.document = "MACINTOSH";
        if (t.name == "pc") pages.document = "IBM437";
        if (t.name == "pca") pages.document = "IBM850";
        if (t.name == "ansicpg" && t.parameter && !codePageName(*t.parameter).empty())
            pages.document = codePageName(*t.parameter);
        if (t.name == "deff" && t.parameter) pages.defaultFont = *t.parameter;
    }
    for (const auto& [font, page] : fontPages)
        pages.fonts[font] = page < 0 ? "-" : page == 0 ? pages.document : codePageName(page);
    return pages;
}

// Bytes in a code page as characters, through iconv; a byte that is no character there becomes
// U+FFFD.
class Decoder {
  public:
    ~Decoder() {
        for (auto& [name, cd] : open_)
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }

    // The bytes as UTF-8; none when the code page is unknown here. `incomplete` tells whether
    // the bytes end inside a character (a lead byte of two-byte code pages).
    std::optional<std::string> decode(const std::string& page, const std::string& bytes,
                                      bool* incomplete = nullptr) {
        auto [at, added] = open_.try_emplace(page, reinterpret_cast<iconv_t>(-1));
        if (added) at->second = iconv_open("UTF-8", page.c_str());
        const iconv_t cd = at->second;
        if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        std::string in = bytes;
        char* from = in.data();
        std::size_t left = in.size();
        if (incomplete) *incomplete = false;
        while (left > 0) {
            char buffer[256];
            char* to = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t r = iconv(cd, &from, &left, &to, &room);
            out.append(buffer, static_cast<std::size_t>(to - buffer));
            if (r != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            if (errno == EINVAL && incomplete) *incomplete = true;
            out += "\uFFFD";
            ++from;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

  private:
    std::map<std::string, iconv_t> open_;
};

// UTF-8 text as characters written for pandoc.
void appendText(std::string& out, std::string_view utf8) {
    if (!utf8.empty() && static_cast<unsigned char>(utf8[0]) >= 0x80 && endsInBareWord(out))
        out += ' ';
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (length == 1)
            appendCharacter(out, lead);
        else
            out.append(utf8.substr(i, length));
        i += length;
    }
}

// Past `count` fallback characters of a \uN from `at`: a character, a \'hh, a control symbol, a
// control word or a whole group count once each; line breaks not at all. The end of the group the
// \uN stands in ends the fallback early, and so does another \uN: it is never a stand-in for a
// character (the low half of a surrogate pair whose high half has no fallback follows straight
// on).
std::size_t pastFallback(std::string_view rtf, std::size_t at, long count) {
    std::size_t i = at;
    while (count > 0 && i < rtf.size()) {
        const Token t = tokenAt(rtf, i);
        if (lineBreak(t)) {
            i = t.end;
            continue;
        }
        if (t.kind == Kind::close) break;
        if (t.kind == Kind::open) {
            i = pastGroup(rtf, i);
            --count;
            continue;
        }
        if (t.kind == Kind::word && t.name == "u" && t.parameter) break;
        i = t.end;
        --count;
    }
    return std::min(i, rtf.size());
}

// Whether a token puts something in the text: a character, a control symbol, or a control word
// that is a character or a break (\tab, \emdash, \par, \cell). Words that only set how the text
// after them reads (\uc, a font, a style) and group braces put nothing there, so the low half of a
// surrogate pair still joins the high half across them: LibreOffice writes a pair as
// "\uc0 \u55357\uc1 \u56832\'3f", Word switches fonts between the halves.
bool standsForText(const Token& t) {
    if (t.kind == Kind::open || t.kind == Kind::close) return false;
    if (t.kind != Kind::word) return true;
    static constexpr std::string_view kTextWords[] = {
        "bullet", "cell",      "chftn",     "column", "emdash",  "emspace",  "endash",  "enspace",
        "lbr",    "ldblquote", "line",      "lquote", "ltrmark", "nestcell", "nestrow", "page",
        "par",    "qmspace",   "rdblquote", "row",    "rquote",  "rtlmark",  "sect",    "softline",
        "tab",    "zwbo",      "zwj",       "zwnbo",  "zwnj"};
    return std::find(std::begin(kTextWords), std::end(kTextWords), t.name) != std::end(kTextWords);
}

// The state a group keeps: the fallback count of \uc and the font, which names the code page.
struct GroupState {
    long skip = 1;
    std::optional<long> font;
};

// Writes \uN escapes and \'hh bytes as the characters they stand for.
class CharacterWriter {
  public:
    explicit CharacterWriter(std::string_view rtf) : rtf_(rtf), pages_(codePages(rtf)) {
        state_.font = pages_.defaultFont;
        out_.reserve(rtf.size());
    }

    std::string run() {
        for (std::size_t i = 0; i < rtf_.size();) {
            const Token t = tokenAt(rtf_, i);
            if (t.kind == Kind::hex) {
                i = bytes(i);
                continue;
            }
            i = t.end;
            if (t.kind == Kind::word && t.name == "u" && t.parameter) {
                i = pastFallback(rtf_, i, state_.skip);
                unicode(*t.parameter);
                continue;
            }
            if (!lineBreak(t) && standsForText(t)) lone();
            if (t.kind == Kind::open) outer_.push_back(state_);
            if (t.kind == Kind::close && !outer_.empty()) {
                state_ = outer_.back();
                outer_.pop_back();
            }
            if (t.kind == Kind::word) word(t);
            out_.append(rtf_.substr(t.begin, t.end - t.begin));
        }
        lone();
        return std::move(out_);
    }

  private:
    void word(const Token& t) {
        if (t.name == "uc" && t.parameter) state_.skip = std::clamp(*t.parameter, 0L, 100L);
        if (t.name == "f" && t.parameter) state_.font = *t.parameter;
        if (t.name == "plain") state_.font = pages_.defaultFont;
    }

    // A high surrogate waits for its low half; one alone is a replacement character.
    void unicode(long n) {
        if (n < 0) n += 65536;
        if (n >= 0xD800 && n <= 0xDBFF) {
            lone();
            high_ = static_cast<char32_t>(n);
            return;
        }
        char32_t c = n < 0 || n > 0x10FFFF ? 0xFFFD : static_cast<char32_t>(n);
        if (n >= 0xDC00 && n <= 0xDFFF) {
            c = high_ ? 0x10000 + ((high_ - 0xD800) << 10) + (n - 0xDC00) : 0xFFFD;
            high_ = 0;
        }
        lone();
        appendCharacter(out_, c);
    }

    void lone() {
        if (high_) appendCharacter(out_, 0xFFFD);
        high_ = 0;
    }

    std::string page() const {
        if (state_.font) {
            const auto found = pages_.fonts.find(*state_.font);
            if (found != pages_.fonts.end()) return found->second;
        }
        return pages_.document;
    }

    // A run of \'hh from `at`, decoded together so a two-byte character holds; a trail byte
    // written as itself after a lead byte ("\'83e") belongs to it. Returns where the run ends.
    std::size_t bytes(std::size_t at) {
        lone();
        std::string run;
        std::size_t i = at;
        for (;;) {
            while (i < rtf_.size() && (rtf_[i] == '\r' || rtf_[i] == '\n')) ++i;
            if (i >= rtf_.size()) break;
            const Token t = tokenAt(rtf_, i);
            if (t.kind != Kind::hex) break;
            run += static_cast<char>(t.byte);
            i = t.end;
        }
        const std::string name = page();
        bool incomplete = false;
        std::optional<std::string> text;
        if (name != "-") text = decoder_.decode(name, run, &incomplete);
        if (text && incomplete && i < rtf_.size() && rtf_[i] >= 0x40 && rtf_[i] <= 0x7E &&
            rtf_[i] != '\\' && rtf_[i] != '{' && rtf_[i] != '}') {
            text = decoder_.decode(name, run + rtf_[i]);
            ++i;
        }
        if (text)
            appendText(out_, *text);
        else
            out_.append(rtf_.substr(at, i - at));  // for pandoc to read as it does
        return i;
    }

    std::string_view rtf_;
    CodePages pages_;
    Decoder decoder_;
    GroupState state_;
    std::vector<GroupState> outer_;
    char32_t high_ = 0;  // a high surrogate waiting for its low half, 0 when none
    std::string out_;
};

// ---- Stylesheet -------------------------------------------------------------------------------

struct StyleEntry {
    std::size_t begin, end;           // the entry's group
    std::optional<std::size_t> star;  // where its \* stands
    bool numbered = false;            // starts with \s, \cs, \ds or \ts and a number
    long number = 0;
    std::optional<Token> basedOn;
};

StyleEntry styleEntry(std::string_view rtf, std::size_t at) {
    StyleEntry e{at, pastGroup(rtf, at), std::nullopt, false, 0, std::nullopt};
    bool starred = false;
    const std::optional<Token> first = groupWord(rtf, at, &starred);
    if (starred) e.star = rtf.find("\\*", at);
    if (first && first->parameter &&
        (first->name == "s" || first->name == "cs" || first->name == "ds" || first->name == "ts")) {
        e.numbered = true;
        e.number = *first->parameter;
    }
    int depth = 0;
    for (std::size_t i = at; i < e.end;) {
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind == Kind::open) ++depth;
        if (t.kind == Kind::close) --depth;
        if (depth == 1 && t.kind == Kind::word && t.name == "sbasedon" && t.parameter)
            e.basedOn = t;
    }
    return e;
}

// Whether following the \sbasedon chain from `from` comes back to `number`. A circle that
// `number` is not on is broken where one of its own styles is looked at.
bool circular(const std::map<long, std::optional<long>>& basedOn, long number, long from) {
    long at = from;
    for (std::size_t steps = 0; steps <= basedOn.size(); ++steps) {
        if (at == number) return true;
        const auto next = basedOn.find(at);
        if (next == basedOn.end() || !next->second) return false;
        at = *next->second;
    }
    return false;
}

// The stylesheet group at `at` with each starred entry under its own number (pandoc files a
// starred one as the default style, which every paragraph then takes) and without a \sbasedon
// that closes a circle. A starred entry of no known kind is left out.
std::string plainStylesheet(std::string_view rtf, std::size_t at, std::size_t end) {
    std::vector<StyleEntry> entries;
    for (std::size_t i = at + 1; i < end;) {
        const Token t = tokenAt(rtf, i);
        if (t.kind == Kind::open) {
            entries.push_back(styleEntry(rtf, i));
            i = entries.back().end;
        } else {
            i = t.end;
        }
    }
    // pandoc keeps the last entry of each number.
    std::map<long, std::size_t> holder;
    std::map<long, std::optional<long>> basedOn;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const StyleEntry& e = entries[k];
        if (e.star && !e.numbered) continue;
        holder[e.number] = k;
        basedOn[e.number] =
            e.basedOn ? std::optional<long>(*e.basedOn->parameter) : std::optional<long>();
    }
    std::vector<bool> dropBase(entries.size(), false);
    for (const auto& [number, k] : holder) {
        const auto base = basedOn[number];
        if (base && circular(basedOn, number, *base)) {
            dropBase[k] = true;
            basedOn[number] = std::nullopt;
        }
    }
    std::string out;
    std::size_t done = at;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const StyleEntry& e = entries[k];
        out.append(rtf.substr(done, e.begin - done));
        done = e.end;
        if (e.star && !e.numbered) continue;
        std::size_t from = e.begin;
        if (e.star) {
            out.append(rtf.substr(from, *e.star - from));
            from = *e.star + 2;
        }
        if (dropBase[k] && e.basedOn) {
            // Without its number: pandoc reads no base, and the words around stay apart.
            out.append(rtf.substr(from, e.basedOn->begin - from));
            out += "\\sbasedon ";
            from = e.basedOn->end;
        }
        out.append(rtf.substr(from, e.end - from));
    }
    out.append(rtf.substr(done, end - done));
    return out;
}

std::string plainStyles(std::string_view rtf) {
    return replacingGroups(
        rtf,
        [&](std::size_t at) {
            const std::optional<Token> w = groupWord(rtf, at);
            return w && w->name == "stylesheet";
        },
        [&](std::size_t at, std::size_t end) { return plainStylesheet(rtf, at, end); });
}

// ---- Fields -----------------------------------------------------------------------------------

// A field's instruction as text: its characters, without control words or starred groups (Word
// keeps form data there).
std::string instructionText(std::string_view rtf, std::size_t at, std::size_t end) {
    std::string text;
    for (std::size_t i = at + 1; i < end;) {
        const Token t = tokenAt(rtf, i);
        bool starred = false;
        if (t.kind == Kind::open && i > at + 1 && groupWord(rtf, i, &starred) && starred) {
            i = pastGroup(rtf, i);
            continue;
        }
        i = t.end;
        if (t.kind == Kind::text && !lineBreak(t))
            text.append(rtf.substr(t.begin, t.end - t.begin));
        else if (t.kind == Kind::hex && t.byte < 0x80)
            text += static_cast<char>(t.byte);
        else if (t.kind == Kind::symbol && (t.byte == '\\' || t.byte == '{' || t.byte == '}'))
            text += static_cast<char>(t.byte);
        else if (t.kind == Kind::word && t.name == "tab")
            text += ' ';
    }
    return text;
}

// The instruction's arguments: words apart by blanks, or quoted.
std::vector<std::string> arguments(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
        } else if (text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            const std::size_t end = close == std::string::npos ? text.size() : close;
            out.emplace_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            const std::size_t end = std::min(text.size(), text.find_first_of(" \"", i));
            out.emplace_back(text.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

// Where a HYPERLINK instruction leads: its address, or "#" and its bookmark (\l), or both;
// none for another field.
std::optional<std::string> hyperlinkTarget(const std::string& instruction) {
    const std::vector<std::string> args = arguments(instruction);
    if (args.empty() || asciiLower(args[0]) != "hyperlink") return std::nullopt;
    std::string address, bookmark;
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a.size() == 2 && a[0] == '\\') {
            // \l names a bookmark; \o a tooltip and \t a frame take a value too.
            const char s = static_cast<char>(std::tolower(static_cast<unsigned char>(a[1])));
            if ((s == 'l' || s == 'o' || s == 't') && k + 1 < args.size()) {
                if (s == 'l') bookmark = args[k + 1];
                ++k;
            }
        } else if (address.empty()) {
            address = a;
        }
    }
    std::string target = address + (bookmark.empty() ? "" : "#" + bookmark);
    if (address.empty() && bookmark.empty()) return std::nullopt;
    // pandoc reads the instruction as far as the first control symbol: the characters RTF
    // escapes are written as URLs write them.
    std::string out;
    for (char c : target) {
        if (c == '\\')
            out += "%5C";
        else if (c == '{')
            out += "%7B";
        else if (c == '}')
            out += "%7D";
        else if (c == '"')
            out += "%22";
        else if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out;
}

constexpr int kDeepestField = 32;

std::string plainFields(std::string_view rtf, int depth);

// The field group [at, end) as its shown text: a hyperlink's in the one form pandoc reads as a
// link, any other field's as a plain group. Without a result it shows nothing.
std::string plainField(std::string_view rtf, std::size_t at, std::size_t end, int depth) {
    std::optional<std::string> target;
    std::optional<std::pair<std::size_t, std::size_t>> result;
    int level = 0;
    for (std::size_t i = at; i < end;) {
        const Token t = tokenAt(rtf, i);
        if (t.kind == Kind::open && level == 1) {
            const std::size_t close = pastGroup(rtf, i);
            const std::optional<Token> w = groupWord(rtf, i);
            if (w && w->name == "fldinst") target = hyperlinkTarget(instructionText(rtf, i, close));
            if (w && w->name == "fldrslt") result = {i, close};
            i = close;
            continue;
        }
        if (t.kind == Kind::open) ++level;
        if (t.kind == Kind::close) --level;
        i = t.end;
    }
    if (!result) return "";
    const std::string shown =
        plainFields(rtf.substr(result->first, result->second - result->first), depth + 1);
    if (!target) return shown;
    return "{\\field{\\*\\fldinst{HYPERLINK \"" + *target + "\"}}" + shown + "}";
}

std::string plainFields(std::string_view rtf, int depth) {
    return replacingGroups(
        rtf,
        [&](std::size_t at) {
            bool starred = false;
            const std::optional<Token> w =
                depth < kDeepestField ? groupWord(rtf, at, &starred) : std::nullopt;
            return w && !starred && w->name == "field";
        },
        [&](std::size_t at, std::size_t end) { return plainField(rtf, at, end, depth); });
}

// ---- Tables -----------------------------------------------------------------------------------

// The colours of the document's \colortbl as CSS colours, the automatic one (the first) black.
std::vector<std::string> colours(std::string_view rtf) {
    std::vector<std::string> out;
    const auto table = firstGroupNamed(rtf, 0, rtf.size(), "colortbl");
    if (!table) return out;
    long red = 0, green = 0, blue = 0;
    for (std::size_t i = table->first + 1; i < table->second;) {
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind == Kind::word && t.parameter) {
            const long v = std::clamp(*t.parameter, 0L, 255L);
            if (t.name == "red") red = v;
            if (t.name == "green") green = v;
            if (t.name == "blue") blue = v;
        } else if (t.kind == Kind::text && t.byte == ';') {
            char text[8];
            std::snprintf(text, sizeof text, "#%02lx%02lx%02lx", red, green, blue);
            out.emplace_back(text);
            red = green = blue = 0;
        }
    }
    return out;
}

// A cell as a row's definition gives it: where it ends (\cellx, in twips), how it joins its
// neighbours and its lines.
struct CellDefinition {
    long right = 0;
    bool mergeFirst = false, merged = false;    // \clmgf, \clmrg
    bool vmergeFirst = false, vmerged = false;  // \clvmgf, \clvmrg
    std::array<std::optional<tables::Side>, 4> sides;
};

struct RowDefinition {
    long left = 0;  // \trleft
    std::vector<CellDefinition> cells;
    // The row's own lines (\trbrdr…): its four sides, then between rows and between cells.
    std::array<std::optional<tables::Side>, 6> sides;
};

// The table a run of rows makes: one column for each place a cell of any row ends, each cell
// spanning the columns between its edges.
tables::Table rowsTable(const std::vector<RowDefinition>& rows) {
    std::vector<long> edges;
    for (const RowDefinition& row : rows) {
        edges.push_back(row.left);
        for (const CellDefinition& cell : row.cells) edges.push_back(cell.right);
    }
    std::sort(edges.begin(), edges.end());
    // Edges closer than a point are one.
    std::vector<long> grid;
    for (long e : edges)
        if (grid.empty() || e - grid.back() > 20) grid.push_back(e);
    const auto place = [&](long at) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < grid.size(); ++k)
            if (std::labs(grid[k] - at) < std::labs(grid[best] - at)) best = k;
        return best;
    };
    tables::Table table;
    for (std::size_t k = 1; k < grid.size(); ++k)
        table.columns.push_back(static_cast<double>(grid[k] - grid[k - 1]));
    // The cell that starts at each column and spans rows below it, as (row, cell).
    std::map<std::size_t, std::pair<std::size_t, std::size_t>> tall;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const RowDefinition& row = rows[r];
        tables::Row out;
        std::size_t from = place(row.left);
        std::optional<std::size_t> head;  // the cell later ones merge into
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            const CellDefinition& d = row.cells[c];
            const std::size_t to = std::max(from, place(d.right));
            tables::Cell cell;
            cell.columns = static_cast<int>(std::max<std::size_t>(1, to - from));
            cell.rows = 1;
            cell.sides = d.sides;
            const auto fill = [&](std::size_t side, const std::optional<tables::Side>& value) {
                if (!cell.sides[side]) cell.sides[side] = value;
            };
            fill(tables::top, row.sides[0]);
            fill(tables::bottom, row.sides[2]);
            fill(tables::left, c == 0 ? row.sides[3] : row.sides[5]);
            fill(tables::right, c + 1 == row.cells.size() ? row.sides[1] : row.sides[5]);
            if (d.merged && head) {
                cell.covered = true;
                out.cells[*head].columns += cell.columns;
                out.cells[*head].sides[tables::right] = cell.sides[tables::right];
            } else {
                head = c;
            }
            if (d.vmergeFirst) tall[from] = {r, c};
            if (d.vmerged && !cell.covered) {
                const auto above = tall.find(from);
                if (above != tall.end() && above->second.first < table.rows.size()) {
                    cell.covered = true;
                    tables::Cell& first =
                        table.rows[above->second.first].cells[above->second.second];
                    ++first.rows;
                    first.sides[tables::bottom] = cell.sides[tables::bottom];
                }
            } else if (!d.vmergeFirst) {
                tall.erase(from);
            }
            out.cells.push_back(cell);
            from = to;
        }
        table.rows.push_back(std::move(out));
    }
    return table;
}

}  // namespace

std::vector<tables::Table> tables(std::string_view rtf) {
    const std::vector<std::string> palette = colours(rtf);
    std::vector<tables::Table> out;
    std::vector<RowDefinition> run;  // the rows of the table being read
    RowDefinition row;
    CellDefinition cell;
    std::optional<tables::Side>* side = nullptr;  // the line the border words describe
    bool afterRow = false;
    const auto close = [&] {
        if (!run.empty()) out.push_back(rowsTable(run));
        run.clear();
    };
    for (std::size_t i = 0; i < rtf.size();) {
        const Token t = tokenAt(rtf, i);
        if (t.kind == Kind::open) {
            // pandoc reads no starred group, and lays notes out after the text.
            bool starred = false;
            const std::optional<Token> w = groupWord(rtf, i, &starred);
            if ((w && starred) || (w && w->name == "footnote")) {
                i = pastGroup(rtf, i);
                continue;
            }
        }
        i = t.end;
        if (t.kind != Kind::word) continue;
        const std::string_view n = t.name;
        // Tables inside tables are read some other way by pandoc: none is laid over.
        if (n == "nestrow" || n == "nestcell" || (n == "itap" && t.parameter && *t.parameter > 1))
            return {};
        if (n == "trowd") {
            row = RowDefinition{};
            cell = CellDefinition{};
            side = nullptr;
            afterRow = false;
        } else if (n == "intbl") {
            afterRow = false;
        } else if (n == "trleft" && t.parameter) {
            row.left = *t.parameter;
        } else if (n.substr(0, 6) == "clbrdr" && n.size() == 7) {
            static const std::string_view order = "trbl";
            const std::size_t k = order.find(n[6]);
            side = k == std::string_view::npos ? nullptr : &cell.sides[k];
            if (side) *side = tables::Side{};
        } else if (n.substr(0, 6) == "trbrdr" && n.size() == 7) {
            static const std::string_view order = "trblhv";
            const std::size_t k = order.find(n[6]);
            side = k == std::string_view::npos ? nullptr : &row.sides[k];
            if (side) *side = tables::Side{};
        } else if (n == "brdrt" || n == "brdrb" || n == "brdrl" || n == "brdrr") {
            side = nullptr;  // a paragraph's own lines
        } else if (side && n.substr(0, 4) == "brdr" && *side) {
            tables::Side& s = **side;
            if (n == "brdrw" && t.parameter) {
                if (s.style != "none") s.points = static_cast<double>(*t.parameter) / 20;
            } else if (n == "brdrcf" && t.parameter) {
                if (*t.parameter >= 0 && static_cast<std::size_t>(*t.parameter) < palette.size())
                    s.color = palette[static_cast<std::size_t>(*t.parameter)];
            } else if (n == "brdrnone" || n == "brdrnil" || n == "brdrtbl") {
                s.style = "none";
                s.points = 0;
            } else if (n != "brdrw" && n != "brdrcf" && n != "brdrsp" && n != "brdrbtw" &&
                       n != "brdrbar") {
                s.style = n == "brdrdb"                              ? "double"
                          : n.find("dot") != std::string_view::npos  ? "dotted"
                          : n.find("dash") != std::string_view::npos ? "dashed"
                                                                     : "solid";
                if (s.points <= 0) s.points = 0.5;
            }
        } else if (n == "clmgf") {
            cell.mergeFirst = true;
        } else if (n == "clmrg") {
            cell.merged = true;
        } else if (n == "clvmgf") {
            cell.vmergeFirst = true;
        } else if (n == "clvmrg") {
            cell.vmerged = true;
        } else if (n == "cellx" && t.parameter) {
            cell.right = *t.parameter;
            row.cells.push_back(cell);
            cell = CellDefinition{};
            side = nullptr;
        } else if (n == "row") {
            if (!row.cells.empty()) run.push_back(row);
            afterRow = true;
        } else if ((n == "par" || n == "sect" || n == "page") && afterRow) {
            close();
            afterRow = false;
        }
    }
    close();
    return out;
}

namespace {

// ---- The body's paragraphs ----------------------------------------------------------------------

// A unit of the body (the document's outermost group): a token there, or a whole group.
struct Unit {
    std::size_t begin = 0, end = 0;
    bool group = false;
    bool starred = false;
    std::optional<Token> word;  // the token, when it is a word; a group's first word
    Token token;
};

// The body's units, and where the body's closing brace stands.
std::vector<Unit> bodyUnits(std::string_view rtf, std::size_t* close) {
    std::vector<Unit> units;
    *close = rtf.size();
    const std::size_t open = rtf.find('{');
    if (open == std::string_view::npos) return units;
    for (std::size_t i = open + 1; i < rtf.size();) {
        const Token t = tokenAt(rtf, i);
        Unit u;
        u.begin = i;
        u.token = t;
        if (t.kind == Kind::close) {
            *close = i;
            break;
        }
        if (t.kind == Kind::open) {
            u.group = true;
            u.end = pastGroup(rtf, i);
            u.word = groupWord(rtf, i, &u.starred);
        } else {
            u.end = t.end;
            if (t.kind == Kind::word) u.word = t;
        }
        units.push_back(u);
        i = u.end;
    }
    return units;
}

bool isWord(const Unit& u, std::string_view name) {
    return !u.group && u.word && u.word->name == name;
}

bool groupNamed(const Unit& u, std::string_view name) {
    return u.group && u.word && u.word->name == name;
}

// Whether a group only formats the text it holds (rather than being a destination: a note, a
// field, a picture, a table of the header).
bool formatting(const Unit& u) {
    if (!u.group || u.starred) return false;
    if (!u.word) return true;
    static constexpr std::string_view kDestinations[] = {"annotation",
                                                         "bkmkend",
                                                         "bkmkstart",
                                                         "colortbl",
                                                         "field",
                                                         "fldinst",
                                                         "fldrslt",
                                                         "fonttbl",
                                                         "footer",
                                                         "footerf",
                                                         "footerl",
                                                         "footerr",
                                                         "footnote",
                                                         "header",
                                                         "headerf",
                                                         "headerl",
                                                         "headerr",
                                                         "info",
                                                         "listoverridetable",
                                                         "listtable",
                                                         "listtext",
                                                         "nonesttables",
                                                         "nonshppict",
                                                         "object",
                                                         "pgdsctbl",
                                                         "pict",
                                                         "pntext",
                                                         "shp",
                                                         "shppict",
                                                         "stylesheet",
                                                         "tc",
                                                         "xe"};
    return std::find(std::begin(kDestinations), std::end(kDestinations), u.word->name) ==
           std::end(kDestinations);
}

// The word that ends the paragraph a unit closes: one of the body, or the last of a group that
// only formats (Word writes "{In1\nestcell }"); empty for a unit that ends none.
std::string_view enderOf(std::string_view rtf, const Unit& u) {
    static constexpr std::string_view kEnders[] = {"par", "cell", "nestcell",
                                                   "row", "sect", "page"};
    const auto ender = [](std::string_view name) {
        return std::find(std::begin(kEnders), std::end(kEnders), name) != std::end(kEnders);
    };
    if (!u.group) return u.word && ender(u.word->name) ? u.word->name : std::string_view();
    if (u.word && (u.word->name == "nesttableprops" || u.word->name == "nonesttables"))
        return u.word->name;
    if (!formatting(u)) return {};
    std::optional<Token> last;
    int depth = 0;
    for (std::size_t i = u.begin; i < u.end;) {
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind == Kind::open) ++depth;
        if (t.kind == Kind::close) --depth;
        if (depth == 1 && t.kind != Kind::open && !lineBreak(t) &&
            !(t.kind == Kind::text && t.byte == ' '))
            last = t;
    }
    return last && last->kind == Kind::word && ender(last->name) ? last->name : std::string_view();
}

// A paragraph: its units, [first, last], the last the one that ends it.
struct Segment {
    std::size_t first = 0, last = 0;
    std::string_view ender;
    int level = 0;  // how deep in tables: 0 outside, 1 in a table, 2 in a table in a cell…
};

std::vector<Segment> segmentsOf(std::string_view rtf, const std::vector<Unit>& units) {
    std::vector<Segment> out;
    long itap = 0;
    bool intbl = false;
    std::size_t first = 0;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const Unit& u = units[k];
        if (isWord(u, "pard")) itap = 0, intbl = false;
        if (isWord(u, "intbl")) intbl = true;
        if (isWord(u, "itap") && u.word->parameter) itap = *u.word->parameter;
        const std::string_view ender = enderOf(rtf, u);
        if (ender.empty() && k + 1 < units.size()) continue;
        Segment s;
        s.first = first;
        s.last = k;
        s.ender = ender;
        s.level = itap > 0 ? static_cast<int>(std::min(itap, 1000L)) : intbl ? 1 : 0;
        out.push_back(s);
        first = k + 1;
    }
    return out;
}

// ---- Tables inside tables ---------------------------------------------------------------------

constexpr int kDeepestLift = 64;

// pandoc reads no table inside a table's cell: it runs their cells together and drops the text
// before them. Each is lifted out to the end of the body, as a table of its own, and a mark in its
// cell says where it goes back (DocumentMarks.hpp).
class TableLifter {
  public:
    explicit TableLifter(std::string_view rtf) : rtf_(rtf) {}

    std::string run() {
        std::size_t close = 0;
        units_ = bodyUnits(rtf_, &close);
        const std::vector<Segment> segments = segmentsOf(rtf_, units_);
        const bool nested = std::any_of(segments.begin(), segments.end(),
                                        [](const Segment& s) { return s.level > 1; });
        if (!nested || units_.empty()) return std::string(rtf_);
        std::string out(rtf_.substr(0, units_.front().begin));
        out += region(segments, 0, segments.size(), 1, false);
        for (std::size_t k = 0; k < lifted_.size(); ++k)
            out +=
                "\\pard\\plain " + markGroup("table " + std::to_string(k)) + "\\par " + lifted_[k];
        out.append(rtf_.substr(close));
        return out;
    }

  private:
    std::string unitsText(std::size_t first, std::size_t last) const {
        return std::string(
            rtf_.substr(units_[first].begin, units_[last].end - units_[first].begin));
    }

    // A segment's text, its \itap words left out (pandoc takes none, and the table overlay
    // reads a lifted table as any other), and its ender as `ender` when given.
    std::string segmentText(const Segment& s, std::string_view ender) const {
        std::string out;
        for (std::size_t k = s.first; k <= s.last; ++k) {
            const Unit& u = units_[k];
            if (isWord(u, "itap")) continue;
            if (k == s.last && !ender.empty() && !u.group && u.word && u.word->name == s.ender) {
                out += "\\" + std::string(ender) + " ";
                continue;
            }
            if (k == s.last && !ender.empty() && u.group && s.ender == "nestcell") {
                // "{In1\nestcell }": the word inside the group.
                std::string text = unitsText(k, k);
                const std::size_t at = text.rfind("\\nestcell");
                if (at != std::string::npos) text.replace(at, 9, "\\" + std::string(ender));
                out += text;
                continue;
            }
            out += unitsText(k, k);
        }
        return out;
    }

    // The segments [from, to) at tables `base` deep: those deeper lifted out, with a mark where
    // each stood. `lifting` when they are a lifted table's: each cell's \nestcell is a \cell and
    // each row's properties ({\*\nesttableprops …\nestrow}) open the row and close it with \row.
    std::string region(const std::vector<Segment>& segments, std::size_t from, std::size_t to,
                       int base, bool lifting) {
        std::string out, row;
        int previous = base;
        for (std::size_t k = from; k < to;) {
            const Segment& s = segments[k];
            const bool props = s.ender == "nesttableprops", none = s.ender == "nonesttables";
            if (!props && !none && s.level > base && base < kDeepestLift) {
                std::size_t end = k;
                int last = s.level;
                while (end < to) {
                    const Segment& e = segments[end];
                    const bool group = e.ender == "nesttableprops" || e.ender == "nonesttables";
                    if (group ? last <= base : e.level <= base) break;
                    if (!group) last = e.level;
                    ++end;
                }
                const std::size_t n = lifted_.size();
                lifted_.emplace_back();
                lifted_[n] = region(segments, k, end, base + 1, true);
                (lifting ? row : out) +=
                    "\\pard\\plain\\intbl " + markGroup("nest " + std::to_string(n)) + "\\par ";
                k = end;
                continue;
            }
            if (none) {
                ++k;
                continue;
            }
            if (props && lifting && previous == base) {
                // The row's properties without their group, then the row's cells.
                const Unit& u = units_[s.last];
                std::string definition(rtf_.substr(u.word->end, u.end - 1 - u.word->end));
                const std::size_t at = definition.rfind("\\nestrow");
                if (at != std::string::npos) definition.erase(at, 8);
                out += segmentText(Segment{s.first, s.last - 1, {}, s.level}, {}) + definition +
                       row + "\\row ";
                row.clear();
                ++k;
                continue;
            }
            if (!props) previous = s.level;
            if (lifting)
                row += segmentText(s, s.ender == "nestcell" ? "cell" : "");
            else
                out += segmentText(s, {});
            ++k;
        }
        return out + row;
    }

    std::string_view rtf_;
    std::vector<Unit> units_;
    std::vector<std::string> lifted_;
};

// ---- Paragraph marks ----------------------------------------------------------------------------

// The text a group holds at its own level (control words and inner groups left out), a \tab as a
// space.
std::string groupText(std::string_view rtf, const Unit& u) {
    std::string text;
    int depth = 0;
    for (std::size_t i = u.begin; i < u.end;) {
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind == Kind::open) ++depth;
        if (t.kind == Kind::close) --depth;
        if (depth != 1) continue;
        if (t.kind == Kind::text && !lineBreak(t))
            text.append(rtf.substr(t.begin, t.end - t.begin));
        if (t.kind == Kind::hex && t.byte >= 0x20 && t.byte < 0x80)
            text += static_cast<char>(t.byte);
        if (t.kind == Kind::word && t.name == "tab") text += ' ';
    }
    return text;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// Whether a unit puts text into its paragraph: a character, or a group that formats or shows
// something.
bool showsText(const Unit& u) {
    if (!u.group)
        return u.token.kind == Kind::text ? !lineBreak(u.token) : u.token.kind == Kind::hex;
    if (formatting(u)) return true;
    return u.word &&
           (u.word->name == "field" || u.word->name == "pict" || u.word->name == "shppict");
}

// Each paragraph's page break (\pagebb, \page, a \sect that starts a page), direction (\rtlpar)
// and alignment (\qr, \qc, \qj) as marks at the start of its text, and each numbered heading's
// number (the \listtext its writer put before it) as its text: pandoc makes a numbered heading
// an item of a list numbered afresh.
std::string withParagraphMarks(std::string_view rtf) {
    std::size_t close = 0;
    const std::vector<Unit> units = bodyUnits(rtf, &close);
    if (units.empty()) return std::string(rtf);
    const std::vector<Segment> segments = segmentsOf(rtf, units);
    std::string out(rtf.substr(0, units.front().begin));
    bool pageBreak = false, rtl = false, intbl = false, pending = false;
    std::string align = "left";
    std::optional<long> outline;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const Segment& s = segments[k];
        std::optional<std::size_t> listtext, insert;
        std::vector<std::size_t> listWords;
        for (std::size_t i = s.first; i <= s.last; ++i) {
            const Unit& u = units[i];
            if (groupNamed(u, "listtext")) listtext = i;
            if (!insert && showsText(u) && !groupNamed(u, "listtext")) insert = i;
            if (u.group || !u.word) continue;
            const std::string_view n = u.word->name;
            if (n == "pard") {
                pageBreak = rtl = intbl = false;
                align = "left";
                outline.reset();
            }
            if (n == "pagebb") pageBreak = !u.word->parameter || *u.word->parameter != 0;
            if (n == "intbl") intbl = true;
            if (n == "rtlpar") rtl = true;
            if (n == "ltrpar") rtl = false;
            if (n == "ql") align = "left";
            if (n == "qr") align = "right";
            if (n == "qc") align = "center";
            if (n == "qj" || n == "qd") align = "justify";
            if (n == "outlinelevel" && u.word->parameter) outline = *u.word->parameter;
            if (n == "ls" || n == "ilvl") listWords.push_back(i);
        }
        const bool heading = outline && listtext;
        std::string marks;
        if (insert && (pageBreak || pending) && !intbl) {
            marks += markGroup("break");
            pending = false;
        }
        if (insert && rtl) marks += markGroup("rtl");
        if (insert && (rtl || align != "left")) marks += markGroup("align " + align);
        if (insert && heading) {
            const std::string number = trimmed(groupText(rtf, units[*listtext]));
            if (!number.empty()) marks += "{" + number + " }";
        }
        for (std::size_t i = s.first; i <= s.last; ++i) {
            const Unit& u = units[i];
            if (heading && (i == *listtext ||
                            std::find(listWords.begin(), listWords.end(), i) != listWords.end())) {
                if (rtf[u.end - 1] == ' ') out += ' ';
                continue;
            }
            if (insert && i == *insert) out += marks;
            if (i == s.last && s.ender == "page" && !u.group) {
                // A page break inside a paragraph ends it; the rest opens the next page.
                out += "\\par ";
                pending = true;
                continue;
            }
            out.append(rtf.substr(u.begin, u.end - u.begin));
        }
        if (s.ender == "sect") {
            // The next section starts a page unless it says otherwise (\sbknone, \sbkcol).
            for (std::size_t i = s.last + 1; i < units.size() && !showsText(units[i]); ++i)
                if (!units[i].group && units[i].word && units[i].word->name.substr(0, 3) == "sbk") {
                    pending = units[i].word->name != "sbknone" && units[i].word->name != "sbkcol";
                    break;
                } else if (i + 1 == units.size() || showsText(units[i + 1])) {
                    pending = true;
                }
        }
    }
    out.append(rtf.substr(close));
    return out;
}

// pandoc keeps a list open until a paragraph outside it, and a table's first cell is one: the
// list would be drawn inside the cell. A blank paragraph before each table closes it.
std::string withListsClosedBeforeTables(std::string_view rtf) {
    std::size_t close = 0;
    const std::vector<Unit> units = bodyUnits(rtf, &close);
    if (units.empty()) return std::string(rtf);
    std::string out(rtf.substr(0, units.front().begin));
    bool open = false;  // a table is open: its rows go on
    bool intbl = false;
    for (const Unit& u : units) {
        if (isWord(u, "trowd") && !open) out += "{\\pard\\plain\\~\\par}";
        if (isWord(u, "row")) open = true;
        if (isWord(u, "pard")) intbl = false;
        if (isWord(u, "intbl")) intbl = true;
        if (!intbl && showsText(u)) open = false;
        out.append(rtf.substr(u.begin, u.end - u.begin));
    }
    out.append(rtf.substr(close));
    return out;
}

// ---- Notes --------------------------------------------------------------------------------------

// The numbering style of footnotes or endnotes (\ftnnrlc, \aftnnar, \sftnnauc…) and where it
// starts, the document's own or its first section's.
struct NoteNumbering {
    std::string style;
    long start = 1;
};

std::pair<NoteNumbering, NoteNumbering> noteNumbering(std::string_view rtf) {
    NoteNumbering foot{"1", 1}, end{"i", 1};
    bool footSet = false, endSet = false;
    static const std::pair<std::string_view, std::string_view> kStyles[] = {
        {"nar", "1"}, {"nalc", "a"}, {"nauc", "A"}, {"nrlc", "i"}, {"nruc", "I"}};
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size();) {
        const Token t = tokenAt(rtf, i);
        i = t.end;
        if (t.kind == Kind::open) ++depth;
        if (t.kind == Kind::close) --depth;
        if (depth != 1 || t.kind != Kind::word) continue;
        std::string_view n = t.name;
        if (n.substr(0, 1) == "s") n.remove_prefix(1);  // a section's
        const bool isEnd = n.substr(0, 4) == "aftn";
        if (!isEnd && n.substr(0, 3) != "ftn") continue;
        const std::string_view rest = n.substr(isEnd ? 4 : 3);
        NoteNumbering& which = isEnd ? end : foot;
        bool& set = isEnd ? endSet : footSet;
        if (rest == "start" && t.parameter) which.start = *t.parameter;
        for (const auto& [suffix, style] : kStyles)
            if (rest == suffix && !set) {
                which.style = style;
                set = true;
            }
    }
    return {foot, end};
}

// Each note's own mark at the start of its text: pandoc numbers all notes alike, endnotes too.
std::string withNoteMarks(std::string_view rtf) {
    const auto [foot, end] = noteNumbering(rtf);
    long footnotes = 0, endnotes = 0;
    std::string out;
    std::size_t done = 0;
    for (std::size_t i = 0; i < rtf.size();) {
        const Token t = tokenAt(rtf, i);
        if (t.kind != Kind::open) {
            i = t.end;
            continue;
        }
        bool starred = false;
        const std::optional<Token> w = groupWord(rtf, i, &starred);
        if (!w || w->name != "footnote") {
            i = t.end;
            continue;
        }
        // The words that open the note, \ftnalt among them for an endnote.
        std::size_t at = w->end;
        bool isEnd = false;
        for (;;) {
            const Token next = tokenAt(rtf, at);
            if (next.kind != Kind::word || (next.name != "ftnalt" && next.name != "chftn")) break;
            if (next.name == "ftnalt") isEnd = true;
            at = next.end;
        }
        const NoteNumbering& numbering = isEnd ? end : foot;
        const long n = numbering.start + (isEnd ? endnotes++ : footnotes++);
        out.append(rtf.substr(done, at - done));
        out += markGroup("note " + marks::counted(n, numbering.style));
        done = at;
        i = at;
    }
    out.append(rtf.substr(done));
    return out;
}

}  // namespace

std::string forPandoc(std::string_view rtf) {
    const std::string pictures = withoutUnnumberedLists(shapePictures(rtf, pageLeft(rtf)));
    const std::string characters = CharacterWriter(pictures).run();
    const std::string plain = plainFields(plainStyles(characters), 0);
    return withNoteMarks(withListsClosedBeforeTables(withParagraphMarks(TableLifter(plain).run())));
}

}  // namespace quorvant::rtf
