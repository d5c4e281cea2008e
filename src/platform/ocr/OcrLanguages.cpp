// The languages tesseract reads: BCP 47 codes through a fixed table, the user's own language by
// default, the language each script is first read in, and a clear message naming the package when
// a language's data is missing.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <system_error>

#include "base/ToolError.hpp"
#include "platform/ocr/Ocr.hpp"

namespace quorvant::ocr {

namespace {

// Turns the language codes a caller gives into the "+"-joined string an engine is started with. A
// code is lowered, split into subtags and looked up in a fixed table, and the name found is then
// checked against the data files on disk before it joins the list. The environment is read again
// on each call, both for the data folder and for the user's locale, so results can change while
// the program runs. Only languages() throws a ToolError here; the lookups answer with an empty
// optional or false.
constexpr std::size_t kMostLanguages = 8;

std::string lower(std::string_view s) {
    std::string out(s);
    // Only A to Z change, whatever the C locale; bytes of UTF-8 text pass through untouched, and
    // plainSubtag turns them away later.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return out;
}

// Primary language subtags (ISO 639-1, and the three-letter codes some locales use) to
// tesseract's names. Chinese is decided by script or region below.
const std::map<std::string, std::string>& table() {
    // Keys must be lower case, since lookups come already lowered. Several keys may share a name:
    // "nb", "nn" and "no" all give "nor".
    static const std::map<std::string, std::string> t = {
        {"af", "afr"}, {"ar", "ara"}, {"az", "aze"}, {"be", "bel"}, {"bg", "bul"}, {"bn", "ben"},
        {"ca", "cat"}, {"cs", "ces"}, {"cy", "cym"}, {"da", "dan"}, {"de", "deu"}, {"el", "ell"},
        {"en", "eng"}, {"eo", "epo"}, {"es", "spa"}, {"et", "est"}, {"eu", "eus"}, {"fa", "fas"},
        {"fi", "fin"}, {"fr", "fra"}, {"ga", "gle"}, {"gl", "glg"}, {"gu", "guj"}, {"he", "heb"},
        {"hi", "hin"}, {"hr", "hrv"}, {"hu", "hun"}, {"hy", "hye"}, {"id", "ind"}, {"is", "isl"},
        {"it", "ita"}, {"ja", "jpn"}, {"ka", "kat"}, {"kk", "kaz"}, {"km", "khm"}, {"kn", "kan"},
        {"ko", "kor"}, {"lt", "lit"}, {"lv", "lav"}, {"mk", "mkd"}, {"ml", "mal"}, {"mr", "mar"},
        {"ms", "msa"}, {"mt", "mlt"}, {"my", "mya"}, {"nb", "nor"}, {"ne", "nep"}, {"nl", "nld"},
        {"nn", "nor"}, {"no", "nor"}, {"pa", "pan"}, {"pl", "pol"}, {"pt", "por"}, {"ro", "ron"},
        {"ru", "rus"}, {"sk", "slk"}, {"sl", "slv"}, {"sq", "sqi"}, {"sr", "srp"}, {"sv", "swe"},
        {"sw", "swa"}, {"ta", "tam"}, {"te", "tel"}, {"th", "tha"}, {"tl", "tgl"}, {"tr", "tur"},
        {"uk", "ukr"}, {"ur", "urd"}, {"uz", "uzb"}, {"vi", "vie"}, {"fil", "tgl"}};
    return t;
}

// Expects text already lowered: an upper-case letter fails here. Eight characters is the longest
// subtag BCP 47 allows.
bool plainSubtag(std::string_view s) {
    return !s.empty() && s.size() <= 8 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// The user's language as a BCP 47 code from the locale the C library reads ("de_AT.UTF-8" →
// "de-AT"); empty for C and POSIX.
std::string userCode() {
    std::string locale;
    // The first variable that is set and not empty decides alone: with LC_ALL=C and
    // LANG=de_DE.UTF-8 the answer is empty, not "de-DE".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // Cut before the comparison below, so that "C.UTF-8" counts as "C". Without a "." or "@" the
    // whole text stays.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") return {};
    std::replace(locale.begin(), locale.end(), '_', '-');
    return locale;
}

}  // namespace

Path dataFolder() {
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    // A variable set to nothing counts as unset.
    if (prefix && *prefix) return Path(prefix);
    return Path("/usr/share/tesseract-ocr/5/tessdata");
}

std::optional<std::string> tesseractLanguage(std::string_view code) {
    std::vector<std::string> parts;
    std::string rest = lower(code);
    std::replace(rest.begin(), rest.end(), '_', '-');
    std::size_t start = 0;
    // The test is <= so that a trailing dash still yields its empty last part: "en-" reaches start
    // 3 with size 3, and the empty part is refused. An empty code is refused the same way.
    while (start <= rest.size()) {
        const std::size_t dash = rest.find('-', start);
        const std::string part =
            rest.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
        if (!plainSubtag(part)) return std::nullopt;
        parts.push_back(part);
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    if (parts.empty()) return std::nullopt;
    if (parts[0] == "zh") {
        // Traditional characters by script, else by the regions that write them.
        for (std::size_t i = 1; i < parts.size(); ++i) {
            // The first subtag that decides wins, so "zh-Hans-HK" is "chi_sim" although its region
            // alone would give "chi_tra".
            if (parts[i] == "hant" || parts[i] == "tw" || parts[i] == "hk" || parts[i] == "mo")
                return "chi_tra";
            if (parts[i] == "hans") return "chi_sim";
        }
        return "chi_sim";
    }
    // Only the primary subtag counts from here: "pt-BR" and "pt" both give "por".
    auto it = table().find(parts[0]);
    if (it == table().end()) return std::nullopt;
    return it->second;
}

bool installed(const std::string& language) {
    std::error_code ec;
    // With the error code, a folder that is missing or can't be read means "not installed" instead
    // of an exception.
    return std::filesystem::is_regular_file(dataFolder() / (language + ".traineddata"), ec);
}

bool automatic(const std::vector<std::string>& codes) {
    return std::all_of(codes.begin(), codes.end(),
                       [](const std::string& code) { return lower(code) == "auto"; });
}

std::optional<std::string> scriptLanguage(std::string_view script) {
    // Each script's most widely read language; the text read in it tells the language itself.
    static const std::map<std::string, std::string, std::less<>> languages = {
        {"Arabic", "ara"},     {"Armenian", "hye"}, {"Bengali", "ben"},   {"Cyrillic", "rus"},
        {"Devanagari", "hin"}, {"Georgian", "kat"}, {"Greek", "ell"},     {"Gujarati", "guj"},
        {"Gurmukhi", "pan"},   {"Han", "chi_sim"},  {"Hangul", "kor"},    {"Hebrew", "heb"},
        {"Hiragana", "jpn"},   {"Japanese", "jpn"}, {"Kannada", "kan"},   {"Katakana", "jpn"},
        {"Khmer", "khm"},      {"Korean", "kor"},   {"Malayalam", "mal"}, {"Myanmar", "mya"},
        {"Tamil", "tam"},      {"Telugu", "tel"},   {"Thai", "tha"}};
    // Names are matched with their case as given. An unlisted script and one whose data is missing
    // give the same empty answer.
    auto it = languages.find(script);
    if (it == languages.end() || !installed(it->second)) return std::nullopt;
    return it->second;
}

std::string package(std::string_view language) {
    std::string name(language);
    // Debian package names can't hold an underscore.
    std::replace(name.begin(), name.end(), '_', '-');
    return "tesseract-ocr-" + name;
}

std::string languages(const std::vector<std::string>& codes) {
    std::vector<std::string> chosen;
    auto add = [&](const std::string& language, const std::string& code) {
        // Tested before the data is looked for, so codes that share a name, such as "nb" and "nn",
        // load it once.
        if (std::find(chosen.begin(), chosen.end(), language) != chosen.end()) return;
        if (!installed(language))
            throw ToolError::invalidInput("Recognizing \u201c" + code +
                                          "\u201d text needs the package " + package(language) +
                                          ". Install it with apt.");
        chosen.push_back(language);
    };
    // This local hides the function of the same name and means something else: it also becomes
    // true when "auto" stands among other codes.
    bool automatic = codes.empty();
    for (const std::string& code : codes) {
        if (lower(code) == "auto") {
            automatic = true;
            continue;
        }
        std::optional<std::string> language = tesseractLanguage(code);
        if (!language)
            throw ToolError::invalidInput("Text recognition doesn\u2019t know the language \u201c" +
                                          code +
                                          "\u201d. Use codes such as en-US, de-DE or zh-Hans.");
        add(*language, code);
        // Counted after adding, so repeats cost nothing and the ninth different language is the
        // one refused.
        if (chosen.size() > kMostLanguages)
            throw ToolError::invalidInput("Choose at most 8 languages.");
    }
    if (automatic) {
        const std::string code = userCode();
        std::optional<std::string> own = code.empty() ? std::nullopt : tesseractLanguage(code);
        // Nobody named this language, so it is left out quietly when its data is missing or the
        // list is full, where add would throw.
        if (own && installed(*own) &&
            std::find(chosen.begin(), chosen.end(), *own) == chosen.end() &&
            chosen.size() < kMostLanguages)
            chosen.push_back(*own);
        // English goes through add, so its missing data is an error even when the user's own
        // language was found. An empty list under de_AT.UTF-8 gives "deu+eng", and under
        // en_US.UTF-8 just "eng".
        if (std::find(chosen.begin(), chosen.end(), "eng") == chosen.end()) {
            if (chosen.size() >= kMostLanguages)
                throw ToolError::invalidInput("Choose at most 8 languages.");
            add("eng", "en");
        }
    }
    std::string joined;
    for (const std::string& language : chosen) joined += (joined.empty() ? "" : "+") + language;
    return joined;
}

}  // namespace quorvant::ocr
