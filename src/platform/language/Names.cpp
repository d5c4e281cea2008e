#include "platform/language/Names.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "base/ToolError.hpp"
#include "platform/language/CommonWords.hpp"
#include "platform/language/PlaceNames.hpp"

namespace quorvant::names {

namespace {

// Runs of this many bytes without a space are no dictionary word, and the analyser slows down
// with the square of a word's length: such runs are left unanalysed.
constexpr std::size_t kLongestWord = 64;
// The tagger slows down with the square of a sentence's length: it reads at most this many words
// at a time.
constexpr std::size_t kTaggedAtOnce = 100;

// The pieces of a null-separated output, at least `count` of them.
std::vector<std::string> pieces(const std::string& output, std::size_t count) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t zero; (zero = output.find('\0', from)) != std::string::npos; from = zero + 1)
        out.push_back(output.substr(from, zero - from));
    if (from < output.size()) out.push_back(output.substr(from));
    out.resize(std::max(out.size(), count));
    return out;
}

// An analysed stream cut after every so many units.
std::vector<std::string> taggerChunks(const std::string& analysed) {
    std::vector<std::string> out;
    std::size_t from = 0, units = 0;
    for (std::size_t i = 0; i < analysed.size(); ++i) {
        if (analysed[i] == '\\') {
            ++i;
        } else if (analysed[i] == '$' && ++units == kTaggedAtOnce) {
            out.push_back(analysed.substr(from, i + 1 - from));
            from = i + 1;
            units = 0;
        }
    }
    if (from < analysed.size()) out.push_back(analysed.substr(from));
    return out;
}

struct LaunchFailed {};

std::string mustRun(const RunProgram& run, const std::string& program,
                    const std::vector<std::string>& arguments, std::string input) {
    std::optional<std::string> out = run(program, arguments, std::move(input));
    if (!out) throw LaunchFailed{};
    return std::move(*out);
}

constexpr std::array kOrganizationWords = {
    "inc",        "corp",      "corporation", "ltd",        "llc",       "gmbh",        "ag",
    "sa",         "s.a",       "sl",          "s.l",        "plc",       "co",          "company",
    "university", "bank",      "group",       "foundation", "institute", "universidad", "banco",
    "compañía",   "fundación", "instituto",   "grupo"};
// Words that may join an organisation word to the name after it: "University of Oxford".
constexpr std::array kJoining = {"of", "de", "del"};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The Spanish capitals the lists above hold.
    for (auto [from, to] : std::array<std::pair<std::string_view, std::string_view>, 3>{
             {{"Ñ", "ñ"}, {"Í", "í"}, {"Ó", "ó"}}})
        for (std::size_t at; (at = out.find(from)) != std::string::npos;) out.replace(at, 2, to);
    return out;
}

bool organizationWord(std::string_view surface) {
    std::string w = lower(surface);
    if (!w.empty() && w.back() == '.') w.pop_back();
    return std::any_of(kOrganizationWords.begin(), kOrganizationWords.end(),
                       [&](const char* o) { return w == o; });
}

// The code point a text starts with; a stray byte reads as itself.
char32_t firstCodePoint(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1 || s.size() < length) return lead;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
    return c;
}

// Starts with a capital letter of the Latin, Greek or Cyrillic alphabets ("Łukasz", "Ørsted").
bool capitalised(std::string_view s) {
    if (s.empty()) return false;
    const char32_t c = firstCodePoint(s);
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 0xC0 && c <= 0xDE) return c != 0xD7;
    // Latin Extended-A pairs each capital with its small letter: capitals at even code points,
    // except in the two stretches where they sit at odd ones.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 1;
    if (c >= 0x100 && c <= 0x17F) return c == 0x178 || (c % 2 == 0 && c != 0x138);
    if (c >= 0x200 && c <= 0x233) return c % 2 == 0;  // "Ș", "Ț"
    return (c >= 0x391 && c <= 0x3A9) || (c >= 0x400 && c <= 0x42F);
}

// Written without a small letter ("NASA", "ZEPHYR", "R2D2"): an acronym or a code, no name.
bool shouted(std::string_view s) {
    std::size_t capitals = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const std::size_t length = std::min<std::size_t>(s.size() - i, lead < 0xC0   ? 1
                                                                       : lead < 0xE0 ? 2
                                                                       : lead < 0xF0 ? 3
                                                                                     : 4);
        const std::string_view letter = s.substr(i, length);
        const char32_t c = firstCodePoint(letter);
        if (capitalised(letter))
            ++capitals;
        else if ((c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0x24F && c != 0xF7) ||
                 (c >= 0x3AC && c <= 0x3CE) || (c >= 0x430 && c <= 0x45F))
            return false;
        i += length;
    }
    return capitals > 1;
}

// The word with its first letter small, for the Latin and Cyrillic capitals ("В" -> "в").
std::string smallFirst(std::string_view s) {
    if (s.empty()) return std::string(s);
    const char32_t c = firstCodePoint(s);
    std::string out(s);
    if (c >= 'A' && c <= 'Z') {
        out[0] = static_cast<char>(c - 'A' + 'a');
    } else if (c >= 0x400 && c <= 0x42F && s.size() >= 2) {
        const char32_t small = c >= 0x410 ? c + 0x20 : c + 0x50;
        out[0] = static_cast<char>(0xC0 | (small >> 6));
        out[1] = static_cast<char>(0x80 | (small & 0x3F));
    }
    return out;
}

bool tagged(const apertium::Unit& u, std::string_view tag) {
    if (u.parts.empty()) return false;
    const auto& tags = u.parts.front().tags;
    return std::find(tags.begin(), tags.end(), "np") != tags.end() &&
           std::find(tags.begin(), tags.end(), tag) != tags.end();
}

bool personal(const apertium::Unit& u) {
    return tagged(u, "ant") || tagged(u, "cog");
}

bool isA(const apertium::Unit& u, std::string_view tag) {
    return u.known() && !u.parts.front().tags.empty() && u.parts.front().tags.front() == tag;
}

// Small words inside a person's name, between two capitalised ones: "Ludwig van Beethoven",
// "Charles de Gaulle", "Mohammed bin Salman".
constexpr std::array kNameParticles = {"van", "von", "der", "den", "de", "del", "della",
                                       "di",  "da",  "das", "dos", "du", "la",  "le",
                                       "ter", "ten", "bin", "ibn", "al", "el",  "bint"};

bool particle(const apertium::Unit& u) {
    return std::any_of(kNameParticles.begin(), kNameParticles.end(),
                       [&](const char* p) { return u.surface == p; });
}

// A word that may stand before a given name or surname in the same name: an unknown capitalised
// word ("Mahatma Gandhi", "Luiz Inácio Lula") or another proper noun that is no place ("Paris"
// in "In Paris John called" stays a place).
bool joinsBefore(const apertium::Unit& u) {
    if (!capitalised(u.surface)) return false;
    return !u.known() || personal(u) || (isA(u, "np") && !tagged(u, "loc"));
}

// A word that may follow a given name or surname in the same name: unknown, a proper noun
// ("George Washington"), or a common noun or adjective written with a capital ("Peter Green",
// "Desmond Tutu"); a capitalised word is not at a sentence's start here, as a name comes first.
bool joinsAfter(const apertium::Unit& u) {
    if (!capitalised(u.surface)) return false;
    return !u.known() || isA(u, "np") || isA(u, "n") || isA(u, "adj");
}

// One capital letter: the initial in "John F. Kennedy".
bool initial(const apertium::Unit& u) {
    const char32_t c = u.surface.empty() ? 0 : firstCodePoint(u.surface);
    return capitalised(u.surface) && u.surface.size() == (c < 0x80 ? 1 : 2);
}

bool fullStop(const apertium::Unit& u) {
    return u.surface == ".";
}

bool hyphen(const apertium::Unit& u) {
    return u.surface == "-" || u.surface == "\u2010";
}

// A capitalised word that may be part of a name: unknown to the analyser, a proper noun or a
// noun ("Acme"), not a person's name; "The" or "In" starting a sentence is none.
bool nameLike(const apertium::Unit& u) {
    if (!capitalised(u.surface) || personal(u)) return false;
    if (!u.known()) return true;
    const auto& tags = u.parts.front().tags;
    return !tags.empty() && (tags[0] == "np" || tags[0] == "n");
}

// A capitalised word the analyser doesn't know, written as a name is: "Wei", "Okonkwo", "Иван".
// Common words ("The", "Then", "Meeting") are known to it wherever they stand.
bool strange(const apertium::Unit& u) {
    return capitalised(u.surface) && !u.known() && !shouted(u.surface);
}

// Whether the unit starts a sentence: the text's first word, a line's, or the word after a full
// stop, a question or exclamation mark, or a colon (the tagger's sentence ends).
bool sentenceStart(const std::vector<apertium::Unit>& units, std::size_t i) {
    if (i == 0 || units[i].lineStart) return true;
    const apertium::Unit& before = units[i - 1];
    if (before.known() && !before.parts.front().tags.empty() &&
        before.parts.front().tags.front() == "sent")
        return true;
    return before.surface == "." || before.surface == "!" || before.surface == "?" ||
           before.surface == "\u2026";
}

// The English names of the months and days, which the analyser may read as given names or
// surnames ("March", "May", "August").
bool calendarWord(std::string_view surface) {
    static constexpr std::array kWords = {
        "January",   "February",  "March",   "April",    "May",      "June",   "July",
        "August",    "September", "October", "November", "December", "Monday", "Tuesday",
        "Wednesday", "Thursday",  "Friday",  "Saturday", "Sunday"};
    return std::any_of(kWords.begin(), kWords.end(), [&](const char* w) { return surface == w; });
}

// A word of an English person's name that says it is one whatever stands around it: a given name
// that is no month or day, or a surname or unknown word that is no common word ("Garcia",
// "Okonkwo"). "Brown", "Fox", "Apple" and "March" tell nothing on their own: the capital may be a
// sentence's or a title's.
bool tellsAName(const apertium::Unit& u) {
    if (calendarWord(u.surface)) return false;
    if (tagged(u, "ant")) return true;
    return !commonwords::common(u.surface);
}

// A capitalised common word that stands in the sentence with a capital of its own, as in a
// title's words ("The Quick Brown Fox"): no name, no sentence's first word, no month or day.
bool titleWord(const std::vector<apertium::Unit>& units, std::size_t k) {
    const apertium::Unit& u = units[k];
    return capitalised(u.surface) && !shouted(u.surface) && u.known() && !isA(u, "np") &&
           !sentenceStart(units, k) && !calendarWord(u.surface);
}

// Whether the English person's name of units [start, end) is rather common words that a capital
// starts: none of its words tells a name (tellsAName), and each is a month or a day, or the name
// starts a sentence, or a capitalised common word stands beside it ("Quick Brown Fox"). "in
// March", "Apple pie", "The Quick Brown Fox" name nobody; "met Brown" and "John Smith" do.
bool commonWordsOnly(const std::vector<apertium::Unit>& units, std::size_t start, std::size_t end) {
    for (std::size_t k = start; k < end; ++k)
        if (tellsAName(units[k])) return false;
    const bool calendar =
        std::all_of(units.begin() + static_cast<std::ptrdiff_t>(start),
                    units.begin() + static_cast<std::ptrdiff_t>(end),
                    [](const apertium::Unit& u) { return calendarWord(u.surface); });
    const bool besideTitleWord =
        (start > 0 && units[start].spaced && !units[start].lineStart &&
         titleWord(units, start - 1)) ||
        (end < units.size() && units[end].spaced && !units[end].lineStart && titleWord(units, end));
    return calendar || sentenceStart(units, start) || besideTitleWord;
}

// Whether the unit reads as a verb ("signed", "wrote", "is").
bool verb(const apertium::Unit& u) {
    if (!u.known() || u.parts.front().tags.empty()) return false;
    const std::string& tag = u.parts.front().tags.front();
    return tag == "vblex" || tag == "vbser" || tag == "vbhaver" || tag == "vbmod" ||
           tag == "vaux" || tag == "vbdo";
}

// Words that stand before a place's name in each language whose names are found: "from
// Rotterdam", "in Berlin", "из Москвы". Words that as often stand before a person (Spanish "a",
// Russian "к", "от") are left out.
bool beforePlace(const std::string& language, std::string_view surface) {
    static const std::map<std::string, std::vector<std::string_view>> words = {
        {"en", {"from", "to", "in", "at", "near", "via", "into"}},
        {"es", {"de", "desde", "en", "hacia", "hasta"}},
        {"ru", {"из", "в", "во", "до"}},
        {"uk", {"з", "із", "зі", "в", "у", "до"}},
    };
    const auto found = words.find(language);
    if (found == words.end()) return false;
    const std::string word = smallFirst(surface);
    return std::find(found->second.begin(), found->second.end(), word) != found->second.end();
}

// The units' surfaces, a space between two where the text had blanks ("Jean-Paul" stays whole).
std::string joined(const std::vector<apertium::Unit>& units, std::size_t from, std::size_t to) {
    std::string name;
    for (std::size_t k = from; k < to; ++k) {
        if (k > from && units[k].spaced) name += ' ';
        name += units[k].surface;
    }
    return name;
}

// The end of the person's name that holds the given name or surname at `i`, extended over the
// words that follow it; `open` tells whether a unit is still free.
std::size_t personEnd(const std::vector<apertium::Unit>& units, std::size_t i,
                      const std::function<bool(std::size_t)>& open) {
    const std::size_t n = units.size();
    auto free = [&](std::size_t k) { return k < n && open(k) && !units[k].lineStart; };
    // Whether the unit at `k` continues the name with no blank before it.
    auto glued = [&](std::size_t k) { return free(k) && !units[k].spaced; };
    // A place's name joins a given name ("George Washington") but stands on its own after a
    // surname ("Maria Garcia Lima").
    auto placeAfter = [&](std::size_t k) {
        return !tagged(units[k], "loc") || tagged(units[k - 1], "ant");
    };
    std::size_t to = i + 1;
    bool common = false;
    while (to < n && !common) {
        const apertium::Unit& u = units[to];
        if (glued(to) && hyphen(u) && glued(to + 1) && !units[to + 1].surface.empty()) {
            to += 2;  // "Jean-Paul", "Kim Jong-un"
        } else if (free(to) && initial(u) && glued(to + 1) && fullStop(units[to + 1]) &&
                   free(to + 2) && joinsAfter(units[to + 2])) {
            to += 2;  // "John F. Kennedy"
        } else if (free(to) && particle(u) && free(to + 1) && joinsBefore(units[to + 1])) {
            to += 2;
        } else if (free(to) && (personal(u) || (joinsAfter(u) && placeAfter(to)))) {
            // A common word written with a capital ends the name: "Peter Green", not
            // "Peter Green Report".
            common = u.known() && !isA(u, "np");
            ++to;
        } else {
            break;
        }
    }
    return to;
}

// The start of the person's name that holds the given name or surname at `i`.
std::size_t personStart(const std::vector<apertium::Unit>& units, std::size_t i,
                        const std::function<bool(std::size_t)>& open) {
    std::size_t from = i;
    while (from > 0 && !units[from].lineStart && open(from - 1)) {
        const apertium::Unit& before = units[from - 1];
        if (!units[from].spaced && hyphen(before) && from >= 2 && open(from - 2) &&
            !before.spaced && capitalised(units[from - 2].surface)) {
            from -= 2;
        } else if (fullStop(before) && !before.spaced && from >= 2 && open(from - 2) &&
                   initial(units[from - 2])) {
            from -= 2;  // "F. Scott Fitzgerald"
        } else if (joinsBefore(before)) {
            --from;
        } else {
            break;
        }
    }
    return from;
}

// Titles that stand before a person's name ("Dr. Anil Deshpande", "Ms. Nakamura"), in English
// and Spanish, written with or without their full stop.
constexpr std::array kTitles = {"mr", "mrs", "ms", "dr", "prof", "sr", "sra", "srta", "dra"};

// Where the name after a title at `i` starts: the capitalised word that follows it (past the
// title's full stop when the analyser reads that apart); none when `i` holds no title or no
// such word follows.
std::optional<std::size_t> afterTitle(const std::vector<apertium::Unit>& units, std::size_t i,
                                      const std::function<bool(std::size_t)>& open) {
    const std::string& surface = units[i].surface;
    if (!capitalised(surface)) return std::nullopt;
    std::string word = lower(surface);
    if (!word.empty() && word.back() == '.') word.pop_back();
    if (std::none_of(kTitles.begin(), kTitles.end(), [&](const char* t) { return word == t; }))
        return std::nullopt;
    // Written as a title is: "MS Word" holds none.
    if (std::any_of(surface.begin() + 1, surface.end(),
                    [](char c) { return c >= 'A' && c <= 'Z'; }))
        return std::nullopt;
    std::size_t k = i + 1;
    if (k < units.size() && fullStop(units[k]) && !units[k].spaced) ++k;
    if (k >= units.size() || !open(k) || units[k].lineStart || !units[k].spaced)
        return std::nullopt;
    if (!personal(units[k]) && !joinsAfter(units[k])) return std::nullopt;
    return k;
}

// The last word of a person's name, as units [from, end): its surname. A name of one word
// counts only after a title ("Mrs. Testova"); a given name alone has none.
std::optional<std::size_t> surnameStart(const std::vector<apertium::Unit>& units, std::size_t first,
                                        std::size_t end, bool titled) {
    std::size_t from = end - 1;
    while (from > first && !units[from].spaced) --from;
    if (from == first && !titled) return std::nullopt;
    if (initial(units[from]) && from + 1 == end) return std::nullopt;
    return from;
}

// Whether units [at, at + length) read as the units [from, from + length), a word on its own
// (no hyphen or letters joined to either end).
bool sameWord(const std::vector<apertium::Unit>& units, std::size_t at, std::size_t from,
              std::size_t length) {
    if (at + length > units.size()) return false;
    for (std::size_t m = 0; m < length; ++m) {
        if (units[at + m].surface != units[from + m].surface) return false;
        if (m > 0 && units[at + m].spaced != units[from + m].spaced) return false;
    }
    return units[at].spaced && (at + length == units.size() || units[at + length].spaced ||
                                !hyphen(units[at + length]));
}

// Each surname of a person found, wherever it stands alone in the text, is that person again:
// "Ivana Testova wrote. Testova agreed." Capitalised words around it join it as around any name.
void surnameMentions(const std::vector<apertium::Unit>& units, std::vector<Name>& found,
                     std::vector<bool>& used, const std::vector<bool>& titled) {
    std::vector<std::pair<std::size_t, std::size_t>> surnames;
    for (std::size_t k = 0; k < found.size(); ++k) {
        const Name& n = found[k];
        if (n.kind != Kind::person) continue;
        if (const auto from = surnameStart(units, n.first, n.end, titled[k]))
            surnames.emplace_back(*from, n.end - *from);
    }
    auto open = [&](std::size_t k) { return !used[k]; };
    for (const auto& [from, length] : surnames) {
        for (std::size_t at = 0; at + length <= units.size(); ++at) {
            if (!std::all_of(used.begin() + static_cast<std::ptrdiff_t>(at),
                             used.begin() + static_cast<std::ptrdiff_t>(at + length),
                             [](bool u) { return !u; }) ||
                !sameWord(units, at, from, length))
                continue;
            const std::size_t start = personStart(units, at, open);
            const std::size_t end = std::max(at + length, personEnd(units, at + length - 1, open));
            for (std::size_t k = start; k < end; ++k) used[k] = true;
            found.push_back({Kind::person, start, end, joined(units, start, end)});
            at = end - 1;
        }
    }
}

// The end of the longest place name GeoNames gives that starts at `i`: words on one line, each
// free, the first capitalised. A name of one word counts where the analyser doesn't know it or
// reads it as a proper noun that names nobody, or after a word that stands before places ("in
// Nice"): elsewhere "Man", "Mobile" and "Mary" are no places.
std::optional<std::size_t> listedPlace(const std::vector<apertium::Unit>& units, std::size_t i,
                                       const std::function<bool(std::size_t)>& open,
                                       const places::Names& names, bool afterPlaceWord) {
    const apertium::Unit& u = units[i];
    if (!capitalised(u.surface) || shouted(u.surface) || personal(u)) return std::nullopt;
    std::optional<std::size_t> end;
    for (std::size_t to = i + 1; to <= units.size() && to - i <= names.longest; ++to) {
        if (!open(to - 1) || (to - 1 > i && units[to - 1].lineStart)) break;
        if (places::known(names, joined(units, i, to))) end = to;
    }
    if (end && *end == i + 1 && u.known() && !isA(u, "np") && !afterPlaceWord) return std::nullopt;
    // Before a given name, a surname or another unknown capitalised word, an unknown word starts a
    // person's name, though some town bears it too.
    const std::size_t next = i + 1;
    if (end && *end == next && !u.known() && next < units.size() && open(next) &&
        units[next].spaced && !units[next].lineStart &&
        (personal(units[next]) || strange(units[next])))
        return std::nullopt;
    return end;
}

void add(std::vector<std::string>& group, const std::string& name) {
    if (std::find(group.begin(), group.end(), name) == group.end()) group.push_back(name);
}

}  // namespace

bool readsNamesOf(const std::string& code) {
    return code == "en" || code == "es" || code == "ru" || code == "uk";
}

std::vector<Segment> segments(const std::string& text) {
    std::vector<Segment> out;
    auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t from = 0, i = 0;
    while (i < text.size()) {
        if (space(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !space(text[end])) ++end;
        if (end - i > kLongestWord) {
            if (i > from) out.push_back({text.substr(from, i - from), true});
            out.push_back({text.substr(i, end - i), false});
            from = end;
        }
        i = end;
    }
    if (from < text.size()) out.push_back({text.substr(from), true});
    return out;
}

std::optional<std::vector<std::vector<apertium::Unit>>> taggedSegments(
    const std::vector<Segment>& parts, const language::Analyser& analyser, const RunProgram& run) {
    std::string stream;
    std::size_t analysedCount = 0;
    for (const Segment& s : parts)
        if (s.analysed) {
            stream += apertium::escape(s.text);
            stream += '\0';
            ++analysedCount;
        }
    std::vector<std::vector<apertium::Unit>> tagged(analysedCount);
    if (!analysedCount) return tagged;
    try {
        // Dictionary case keeps lemmas as the dictionary writes them: "The" gives "the".
        std::vector<std::string> analysed;
        try {
            analysed =
                pieces(mustRun(run, "/usr/bin/lt-proc", {"-z", "-w", analyser.morphology.string()},
                               std::move(stream)),
                       analysedCount);
        } catch (const ToolError& e) {
            if (!e.payload().empty()) throw;
            throw ToolError::failed(
                "The word analyser for this language stopped before it finished.");
        }
        std::string chunks;
        std::vector<std::size_t> owner;
        for (std::size_t k = 0; k < analysedCount; ++k)
            for (const std::string& c : taggerChunks(analysed[k])) {
                chunks += c + "\n";
                chunks += '\0';
                owner.push_back(k);
            }
        try {
            const std::vector<std::string> out =
                pieces(mustRun(run, "/usr/bin/apertium-tagger",
                               {"-z", "-g", "-p", analyser.tagger.string()}, std::move(chunks)),
                       owner.size());
            for (std::size_t c = 0; c < owner.size(); ++c) {
                std::vector<apertium::Unit> units = apertium::parseTagged(out[c]);
                tagged[owner[c]].insert(tagged[owner[c]].end(), units.begin(), units.end());
            }
        } catch (const ToolError&) {
            // Some pairs' tagger data crash the tagger (Russian's does): the analyser's first
            // reading of each word stands in for the tagger's choice.
            for (std::size_t k = 0; k < analysedCount; ++k)
                tagged[k] = apertium::parseTagged(analysed[k]);
        }
    } catch (const LaunchFailed&) {
        return std::nullopt;
    }
    return tagged;
}

std::vector<Name> find(const std::vector<apertium::Unit>& units, const std::string& language) {
    const places::Names& placeNames = places::of(language);
    std::vector<Name> found;
    std::vector<bool> used(units.size(), false);
    // Organisations first: a run of capitalised words around an organisation word.
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (!capitalised(units[i].surface) || !organizationWord(units[i].surface)) continue;
        std::size_t from = i, to = i + 1;
        while (from > 0 && !used[from - 1] && nameLike(units[from - 1])) --from;
        std::size_t after = to;
        const bool joining =
            after + 1 < units.size() &&
            std::any_of(kJoining.begin(), kJoining.end(),
                        [&](const char* j) { return lower(units[after].surface) == j; }) &&
            nameLike(units[after + 1]);
        if (joining) ++after;
        while (after < units.size() && nameLike(units[after])) ++after;
        if (after > to + (joining ? 1 : 0)) to = after;
        if (from == i && to == i + 1) continue;
        for (std::size_t k = from; k < to; ++k) used[k] = true;
        found.push_back({Kind::organization, from, to, joined(units, from, to)});
    }
    std::vector<bool> titled;  // for each name found, whether a title stood before it
    titled.resize(found.size(), false);
    auto open = [&](std::size_t k) { return !used[k]; };
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (used[i]) continue;
        const apertium::Unit& u = units[i];
        const std::size_t from = i;
        if (const std::optional<std::size_t> start = afterTitle(units, i, open)) {
            // A title makes a person of the capitalised words after it, known or not; the title
            // itself names nobody.
            const std::size_t end = personEnd(units, *start, open);
            for (std::size_t k = *start; k < end; ++k) used[k] = true;
            found.push_back({Kind::person, *start, end, joined(units, *start, end)});
            titled.resize(found.size(), true);
            i = end - 1;
        } else if (personal(u)) {
            // A run of capitalised words holding a known given name or surname is one name:
            // "Emmanuel Macron", "Luiz Inácio Lula da Silva".
            const std::size_t start = personStart(units, from, open);
            const std::size_t end = personEnd(units, from, open);
            if (language == "en" && commonWordsOnly(units, start, end)) {
                i = end - 1;
                continue;
            }
            for (std::size_t k = start; k < end; ++k) used[k] = true;
            found.push_back({Kind::person, start, end, joined(units, start, end)});
            i = end - 1;
        } else if (tagged(u, "loc") || tagged(u, "top")) {
            used[i] = true;
            found.push_back({Kind::place, from, from + 1, u.surface});
        } else if (strange(u) && i + 1 < units.size() && open(i + 1) && !units[i + 1].lineStart &&
                   units[i + 1].spaced && strange(units[i + 1])) {
            // Two or more capitalised words no dictionary knows, side by side, are a person's
            // name: "Wei Zhang", "Olusegun Okonkwo", "Иван Петров", at a sentence's start too.
            std::size_t end = i + 1;
            while (end < units.size() && open(end) && !units[end].lineStart && units[end].spaced &&
                   strange(units[end]))
                ++end;
            const std::size_t start = personStart(units, from, open);
            end = std::max(end, personEnd(units, end - 1, open));
            for (std::size_t k = start; k < end; ++k) used[k] = true;
            found.push_back({Kind::person, start, end, joined(units, start, end)});
            i = end - 1;
        } else if (tagged(u, "al") || tagged(u, "org")) {
            used[i] = true;
            found.push_back({Kind::organization, from, from + 1, u.surface});
        }
        titled.resize(found.size(), false);
    }
    surnameMentions(units, found, used, titled);
    // Places the analyser doesn't tag come last, so a surname met again stays that person though
    // a town bears it ("Ms. Nakamura called. Then Nakamura wrote.").
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (used[i]) continue;
        const apertium::Unit& u = units[i];
        const bool afterPlaceWord =
            i > 0 && u.spaced && beforePlace(language, units[i - 1].surface);
        std::optional<std::size_t> end = listedPlace(units, i, open, placeNames, afterPlaceWord);
        // One unknown capitalised word after "from", "to", "in" is a place: "from Rotterdam",
        // "из Москвы" (GeoNames has the name as it stands alone, "Москва").
        if (!end && strange(u) && afterPlaceWord &&
            !(i + 1 < units.size() && units[i + 1].spaced && capitalised(units[i + 1].surface)))
            end = i + 1;
        if (!end) continue;
        for (std::size_t k = i; k < *end; ++k) used[k] = true;
        found.push_back({Kind::place, i, *end, joined(units, i, *end)});
        i = *end - 1;
    }
    // One capitalised word no dictionary knows, starting a sentence whose verb follows it, is a
    // person too: "Thandiwe signed the lease.", "Bartholomew wrote: …". (A common word the
    // analyser lacks is in the word list; one a list holds only capitalised is a name.)
    for (std::size_t i = 0; i + 1 < units.size(); ++i) {
        const apertium::Unit& u = units[i];
        if (used[i] || !strange(u) || !sentenceStart(units, i) || used[i + 1] ||
            !units[i + 1].spaced || units[i + 1].lineStart || !verb(units[i + 1]))
            continue;
        if (language == "en" && commonwords::common(u.surface)) continue;
        used[i] = true;
        found.push_back({Kind::person, i, i + 1, u.surface});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Name& a, const Name& b) { return a.first < b.first; });
    return found;
}

Found group(const std::vector<Name>& names) {
    Found out;
    for (const Name& n : names) {
        add(n.kind == Kind::person  ? out.people
            : n.kind == Kind::place ? out.places
                                    : out.organizations,
            n.text);
    }
    return out;
}

std::optional<std::vector<Span>> inText(const std::string& text, const RunProgram& run) {
    const std::string code = language::dominant(text).value_or("en");
    const std::optional<language::Analyser> analyser =
        readsNamesOf(code) ? language::analyser(code) : std::nullopt;
    if (!analyser) return std::nullopt;
    const std::vector<Segment> parts = segments(text);
    const auto tagged = taggedSegments(parts, *analyser, run);
    if (!tagged) return std::nullopt;
    std::vector<Span> spans;
    std::size_t offset = 0, k = 0;
    for (const Segment& s : parts) {
        if (s.analysed) {
            const std::vector<apertium::Unit>& units = (*tagged)[k++];
            // Each unit where its surface stands, looked for after the one before it.
            std::vector<std::optional<std::pair<std::size_t, std::size_t>>> at(units.size());
            std::size_t cursor = 0;
            for (std::size_t u = 0; u < units.size(); ++u) {
                const std::string& surface = units[u].surface;
                if (surface.empty()) continue;
                const std::size_t found = s.text.find(surface, cursor);
                if (found == std::string::npos) continue;
                at[u] = {offset + found, offset + found + surface.size()};
                cursor = found + surface.size();
            }
            for (const Name& n : find(units, code)) {
                std::optional<std::size_t> begin, end;
                for (std::size_t u = n.first; u < n.end; ++u) {
                    if (!at[u]) continue;
                    if (!begin) begin = at[u]->first;
                    end = at[u]->second;
                }
                if (begin && end) spans.push_back({n.kind, *begin, *end});
            }
        }
        offset += s.text.size();
    }
    return spans;
}

}  // namespace quorvant::names
