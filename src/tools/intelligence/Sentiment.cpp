/*
 * Scores English text from -1 to +1 with a word list and fixed rules. report takes the text line
 * by line, has compound score each line that isn't blank, and averages the scores into a label.
 * compound splits the line into tokens, looks each up in the lexicon, adjusts its value by
 * capitals and the words before it, then weighs the whole by "but" and by exclamation and question
 * marks. The lexicon is loaded once by installedLexicon and shared by later calls.
 */
#include "tools/intelligence/Sentiment.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/ToolError.hpp"
#include "base/Utf8.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant::sentiment {

namespace {

// The method's published constants.
constexpr double kBoost = 0.293;
constexpr double kCapsBoost = 0.733;
// A multiplier, so a denied word turns over but weakens: 2 becomes -1.48, and -2 becomes 1.48.
constexpr double kNegation = -0.74;
constexpr double kExclamation = 0.292;
constexpr int kMostExclamations = 4;
// Added under the square root in compound; a larger number would pull scores nearer to zero.
constexpr double kNormalising = 15;

// Entries in these three tables must be lower case and free of spaces, because they are compared
// with single lowered tokens.
constexpr std::array kRaising = {
    "absolutely",   "amazingly",     "awfully",  "completely", "considerable", "considerably",
    "decidedly",    "deeply",        "enormous", "enormously", "entirely",     "especially",
    "exceptional",  "exceptionally", "extreme",  "extremely",  "fabulously",   "fully",
    "greatly",      "hella",         "highly",   "hugely",     "incredible",   "incredibly",
    "intensely",    "major",         "majorly",  "more",       "most",         "particularly",
    "purely",       "quite",         "really",   "remarkably", "so",           "substantially",
    "thoroughly",   "total",         "totally",  "tremendous", "tremendously", "uber",
    "unbelievably", "unusually",     "utter",    "utterly",    "very"};
constexpr std::array kLowering = {
    "almost",   "barely",   "hardly",     "kinda",      "kindof",       "kind-of", "less",
    "little",   "marginal", "marginally", "occasional", "occasionally", "partly",  "scarce",
    "scarcely", "slight",   "slightly",   "somewhat",   "sorta",        "sortof",  "sort-of"};
constexpr std::array kNegations = {
    "aint",    "arent",   "cannot",   "cant",   "couldnt", "darent",  "didnt",   "doesnt",
    "dont",    "hadnt",   "hasnt",    "havent", "isnt",    "mightnt", "mustnt",  "neither",
    "neednt",  "never",   "none",     "nope",   "nor",     "not",     "nothing", "nowhere",
    "oughtnt", "shant",   "shouldnt", "uhuh",   "uh-uh",   "wasnt",   "werent",  "without",
    "wont",    "wouldnt", "rarely",   "seldom", "despite"};

template <std::size_t N>
bool among(const std::array<const char*, N>& words, std::string_view w) {
    return std::any_of(words.begin(), words.end(), [&](const char* x) { return w == x; });
}

// Changes ASCII letters only, so the bytes of other UTF-8 characters pass through untouched.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Letters only in capitals, at least one of them.
bool shouted(std::string_view s) {
    // Digits, punctuation and letters outside ASCII are ignored: "A1!" counts as shouted, "123"
    // does not.
    bool upper = false;
    for (char c : s) {
        if (c >= 'a' && c <= 'z') return false;
        if (c >= 'A' && c <= 'Z') upper = true;
    }
    return upper;
}

bool negation(const std::string& w) {
    // The table holds spellings without an apostrophe ("dont"); the search for "n't" catches those
    // with one.
    return among(kNegations, w) || w.find("n't") != std::string::npos;
}

// The change a word before a valued word makes to it: raising or lowering words push the value
// away from or towards zero, more so when shouted.
double boost(const std::string& original, const std::string& w, double valence, bool mixedCase) {
    // The result is added to the value, so its sign follows the value's: "very" gives +0.293
    // before a positive word and -0.293 before a negative one.
    double scalar = among(kRaising, w) ? kBoost : among(kLowering, w) ? -kBoost : 0;
    // Leaves before the capitals rule, so a shouted word that is no booster adds nothing.
    if (scalar == 0) return 0;
    if (valence < 0) scalar = -scalar;
    // A shouted "VERY" before a positive word adds 0.293 + 0.733 = 1.026.
    if (mixedCase && shouted(original)) scalar += valence > 0 ? kCapsBoost : -kCapsBoost;
    return scalar;
}

bool punctuation(unsigned char c) {
    // Apostrophe and hyphen are kept, as the tables and the "n't" test depend on them. Bytes from
    // 0x80 up are left alone so that no UTF-8 character is cut.
    return c < 0x80 && std::ispunct(c) && c != '\'' && c != '-';
}

// Both spellings are kept: the original shows capitals, the lowered one is for look-ups.
struct Token {
    std::string original;
    std::string lowered;
};

// Words split at white space with outer punctuation cut off; short runs of punctuation (":)",
// ":-(") stay as they are, the word list values many of them.
std::vector<Token> tokens(std::string_view text) {
    std::string t(text);
    // Typographic apostrophes read as plain ones: "don’t" is "don't".
    for (std::size_t at; (at = t.find("\u2019")) != std::string::npos;) t.replace(at, 3, "'");
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
        std::size_t end = i;
        while (end < t.size() && !std::isspace(static_cast<unsigned char>(t[end]))) ++end;
        if (end == i) break;
        std::string raw = t.substr(i, end - i);
        i = end;
        std::size_t a = 0, b = raw.size();
        while (a < b && punctuation(static_cast<unsigned char>(raw[a]))) ++a;
        while (b > a && punctuation(static_cast<unsigned char>(raw[b - 1]))) --b;
        // "(good)" becomes "good", but when two bytes or fewer would be left the raw form stays,
        // which is how ":)" survives; "ok!" stays whole for the same reason.
        std::string word = b - a <= 2 ? raw : raw.substr(a, b - a);
        // One-byte tokens such as "I" are dropped, so they take no place among the three words
        // looked back at and don't count as shouted.
        if (word.size() <= 1) continue;
        out.push_back({word, lower(word)});
    }
    return out;
}

}  // namespace

const Lexicon& installedLexicon() {
    // Built on the first call, and only once even when threads race for it. A list that wasn't
    // found stays empty, and every later call throws again.
    static const Lexicon lexicon = [] {
        std::vector<std::filesystem::path> places;
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        // Two steps up from the program: "/opt/x/bin/tool" leads to
        // "/opt/x/share/quorvant/language".
        if (!ec)
            places.push_back(exe.parent_path().parent_path() / "share" / "quorvant" / "language");
#ifdef QUORVANT_SOURCE_DATA_DIR
        places.push_back(std::filesystem::path(QUORVANT_SOURCE_DATA_DIR) / "language");
#endif
        Lexicon out;
        for (const auto& place : places) {
            std::ifstream in(place / "vader_lexicon.txt");
            if (!in) continue;
            for (std::string line; std::getline(in, line);) {
                const std::size_t tab = line.find('\t');
                if (tab == std::string::npos || tab == 0) continue;
                try {
                    // stod reads the number after the tab and ignores further columns. For a word
                    // listed twice, emplace keeps the first value.
                    out.emplace(line.substr(0, tab), std::stod(line.substr(tab + 1)));
                } catch (const std::bad_alloc&) {
                    // Running out of memory must not pass for a malformed line; lines whose number
                    // can't be read are skipped.
                    throw;
                } catch (const std::exception&) {
                }
            }
            // The first place that yields entries wins; lists are not merged.
            if (!out.empty()) break;
        }
        return out;
    }();
    if (lexicon.empty())
        throw ToolError::unavailable("Sentiment needs its word list, which isn\u2019t installed.");
    return lexicon;
}

double compound(std::string_view text, const Lexicon& lexicon) {
    const std::vector<Token> words = tokens(text);
    // Capitals mean emphasis only by contrast, so a text with every word shouted gets no boost for
    // them.
    const bool mixedCase = std::any_of(words.begin(), words.end(),
                                       [](const Token& t) { return shouted(t.original); }) &&
                           !std::all_of(words.begin(), words.end(),
                                        [](const Token& t) { return shouted(t.original); });
    // One slot per token, zero for words without a value, so that positions still line up when
    // "but" is weighed.
    std::vector<double> values(words.size(), 0);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i].lowered;
        // Boosters act only on the words after them and get no value of their own, even when the
        // lexicon lists them.
        if (among(kRaising, w) || among(kLowering, w)) continue;
        // "kind of" is a hedge here, so "kind" must not score as the friendly adjective.
        if (w == "kind" && i + 1 < words.size() && words[i + 1].lowered == "of") continue;
        const auto found = lexicon.find(w);
        if (found == lexicon.end()) continue;
        double valence = found->second;
        if (mixedCase && shouted(words[i].original))
            valence += valence > 0 ? kCapsBoost : -kCapsBoost;
        // The three words before: boosters (fading with distance) and negations.
        for (std::size_t back = 1; back <= 3 && back <= i; ++back) {
            const Token& before = words[i - back];
            // A word with a value of its own acts neither as booster nor as negation on this one.
            if (lexicon.count(before.lowered)) continue;
            double s = boost(before.original, before.lowered, valence, mixedCase);
            if (back == 2) s *= 0.95;
            if (back == 3) s *= 0.9;
            // Added nearest word first and before any negation multiplies. With "good" at 1.9,
            // "not very good" goes to 2.193 by "very", then to about -1.62 by "not".
            valence += s;
            if (negation(before.lowered)) {
                // "never so good", "without doubt": an emphasis, not a denial.
                const std::string& next = words[i - back + 1].lowered;
                // With `back` at 1, `next` would be the valued word itself; the phrase needs a
                // word in between.
                if (back > 1 && ((before.lowered == "never" && (next == "so" || next == "this")) ||
                                 (before.lowered == "without" && next == "doubt")))
                    valence *= 1.25;
                else
                    valence *= kNegation;
            }
        }
        // "least good" is not good; "at least" and "very least" say nothing of it.
        if (i >= 1 && words[i - 1].lowered == "least" && !lexicon.count("least") &&
            !(i >= 2 && (words[i - 2].lowered == "at" || words[i - 2].lowered == "very")))
            valence *= kNegation;
        values[i] = valence;
    }
    // What follows "but" counts for more than what went before it.
    const auto but =
        std::find_if(words.begin(), words.end(), [](const Token& t) { return t.lowered == "but"; });
    // Only the first "but" divides the text, and its own slot is unchanged. Values of 2 before it
    // and -1 after it become 1 and -1.5.
    if (but != words.end()) {
        const std::size_t at = static_cast<std::size_t>(but - words.begin());
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i < at) values[i] *= 0.5;
            if (i > at) values[i] *= 1.5;
        }
    }
    double sum = 0;
    for (double v : values) sum += v;
    // Marks strengthen a leaning that is already there; a sum of zero stays neutral however many
    // follow.
    if (sum != 0) {
        // Counted in the raw text, since the tokens have lost most of their outer punctuation.
        const auto exclamations = std::count(text.begin(), text.end(), '!');
        const auto questions = std::count(text.begin(), text.end(), '?');
        double emphasis =
            static_cast<double>(std::min<long>(exclamations, kMostExclamations)) * kExclamation;
        // One question mark adds nothing, two add 0.36, three 0.54, and four or more a flat 0.96.
        if (questions > 1)
            emphasis += questions <= 3 ? static_cast<double>(questions) * 0.18 : 0.96;
        sum += sum > 0 ? emphasis : -emphasis;
    }
    // Squeezes any sum into the range: 2 gives 2 / sqrt(19), about 0.46, and 0 gives 0.
    return std::clamp(sum / std::sqrt(sum * sum + kNormalising), -1.0, 1.0);
}

std::string report(std::string_view text, const Lexicon& lexicon) {
    std::vector<std::pair<double, std::string>> paragraphs;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = unicode::trim(text.substr(from, end - from));
        // Blank lines are left out, so they don't pull the average towards zero.
        if (!line.empty()) paragraphs.emplace_back(compound(line, lexicon), std::string(line));
        from = end + 1;
    }
    double sum = 0;
    for (const auto& p : paragraphs) sum += p.first;
    // Each line weighs the same whatever its length; with no lines the average is 0, hence
    // "Neutral".
    const double average = paragraphs.empty() ? 0 : sum / static_cast<double>(paragraphs.size());
    // The bounds themselves are neutral: exactly 0.25 is not yet "Positive".
    const char* label = average > 0.25 ? "Positive" : average < -0.25 ? "Negative" : "Neutral";
    char number[32];
    std::snprintf(number, sizeof number, "%+.2f", average);
    std::string out = std::string(label) + " (" + number + " on \u22121\u2026+1)";
    // A single line's score would only repeat the average, so the breakdown starts at two.
    if (paragraphs.size() >= 2) {
        out += "\n";
        for (const auto& [score, line] : paragraphs) {
            std::snprintf(number, sizeof number, "%+.2f  ", score);
            out += "\n" + std::string(number) + std::string(utf8::prefix(line, 80));
        }
    }
    return out;
}

}  // namespace quorvant::sentiment
