/*
 * Generates random passwords, passphrases, PINs, keys and IDs, one per line. run settles how many
 * lines to make and checks the size of a passphrase result, then one picks the generator for the
 * mode. The generators read their own parameters by id, pass the sizes through bounded and draw
 * from the secure random source. Passphrases take their words from a list that is loaded on first
 * use and then shared by later calls.
 */
#include "tools/security/PasswordGenerator.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/ResultLimit.hpp"
#include "core/guide/ParamTune.hpp"
#include "core/util/Base64.hpp"
#include "tools/security/SecureRandom.hpp"

namespace quorvant {

namespace {

constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kSymbols = "!@#$%^&*()-_=+[]{};:,.?/~";
constexpr std::string_view kLookAlikes = "lI1O0o|";
// Has 64 characters, the figure passwordTuning uses for "nanoid"; the two must change together.
constexpr std::string_view kNanoAlphabet =
    "_-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Stored as one text so the list reads like the words it is.
constexpr const char* kBuiltinWords =
    "acid able acorn actor adapt agile album alpha amber anchor angle apple apron arena arrow "
    "aspen atlas autumn badge bagel baker bamboo banjo barley basin beacon beaver berry bison "
    "blade bloom bonus border breeze brick bridge brook bucket bugle butter cabin cactus camel "
    "candle canoe canyon carbon cargo carpet castle cedar cello chalk cherry chess cider "
    "cinema circle citrus clay cliff clover cobalt cocoa comet copper coral cotton crane "
    "crater crayon creek cube cycle daisy delta denim desert dial dolphin dragon dream drum "
    "eagle easel echo elbow ember engine falcon feather fennel fern field fig flame flint "
    "forest fossil fox frost galaxy garden garlic gecko ginger globe granite grape gravel "
    "guitar hammer harbor harvest hazel helmet heron hollow honey horizon iceberg igloo indigo "
    "iris island ivory jacket jaguar jelly jewel jungle kayak kettle kiwi koala ladder lagoon "
    "lantern lemon lily linen lizard locket lotus lunar magnet mango maple marble meadow melon "
    "meteor mint mirror mosaic moss muffin nectar needle nickel oasis ocean olive onion opal "
    "orbit orchid otter oyster paddle panda parrot peach pebble pepper piano pillow pine "
    "planet plum pocket pollen pony poppy prism puzzle quail quartz quill rabbit radar raven "
    "reef ribbon river robin rocket saddle salmon sandal satin scarf shadow shell silver "
    "sketch spice spider spruce squash stone summit sunset swan tango teapot thunder tiger "
    "timber tomato topaz torch tulip tunnel turtle valley velvet violet volcano wagon walnut "
    "walrus water willow window winter wolf yacht yogurt zebra zenith zinc";

// Raised to the mode's minimum like the front ends do; above the bound the run is refused,
// because the value sizes what we build.
std::int64_t bounded(const Params& params, const std::string& id, std::int64_t min,
                     std::int64_t max, const char* name) {
    // A value below the minimum is raised without an error, so a length of 2 becomes 4.
    std::int64_t n = std::max(params.integer(id), min);
    if (n > max) {
        throw ToolError::invalidInput(std::string(name) + " must be at most " +
                                      std::to_string(max) + ".");
    }
    return n;
}

std::string password(const Params& params) {
    // Lowercase is always in, so the pool can't be empty even with each toggle off.
    std::vector<std::string> sets{std::string(kLower)};
    if (params.flag("upper")) sets.emplace_back(kUpper);
    if (params.flag("digits")) sets.emplace_back(kDigits);
    if (params.flag("symbols")) sets.emplace_back(kSymbols);
    // Filtering comes before the pool is built and before a character is drawn from each set, so
    // both respect it. No set is emptied by it: 25 lowercase, 24 uppercase and 8 digits remain.
    if (params.flag("ambiguous")) {
        for (auto& set : sets) {
            std::erase_if(set,
                          [](char c) { return kLookAlikes.find(c) != std::string_view::npos; });
        }
    }
    // The sets share no character, so each one appears once in the pool and has the same chance of
    // being drawn. With everything on, that is 26 + 26 + 10 + 25 = 87.
    std::string pool;
    for (const auto& set : sets) pool += set;
    const auto n = static_cast<std::size_t>(
        bounded(params, "length", 4, PasswordGenerator::kMaxLength, "Length"));
    std::string out;
    out.reserve(std::max(n, sets.size()));
    // One character from each chosen set comes first, so none can be missing. There are at most
    // four sets and the length is at least 4, so the result still has exactly n characters.
    for (const auto& set : sets) out += secureRandomChar(set);
    while (out.size() < n) out += secureRandomChar(pool);
    // Fisher–Yates, so the guaranteed characters may land anywhere.
    for (std::size_t i = out.size(); i > 1; --i) {
        // Position i - 1 swaps with one of the first i positions, itself included. Without this
        // step the first character would always be a lowercase letter.
        std::swap(out[i - 1], out[secureRandomBelow(static_cast<std::uint32_t>(i))]);
    }
    return out;
}

// Each word is drawn on its own, so a word may occur twice. The separator goes between words only:
// three words have two separators.
std::string passphrase(const Params& params) {
    const auto n = bounded(params, "words", 3, PasswordGenerator::kMaxWords, "Words");
    const auto& words = PasswordGenerator::wordlist();
    const std::string& sep = params.string("sep");
    std::string out;
    for (std::int64_t i = 0; i < n; ++i) {
        if (i > 0) out += sep;
        out += words[secureRandomBelow(static_cast<std::uint32_t>(words.size()))];
    }
    return out;
}

// Characters are drawn independently and kept as text, so a PIN may start with 0.
std::string fromAlphabet(const Params& params, std::string_view alphabet) {
    const auto n = static_cast<std::size_t>(
        bounded(params, "length", 4, PasswordGenerator::kMaxLength, "Length"));
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out += secureRandomChar(alphabet);
    return out;
}

crypto::Bytes keyBytes(const Params& params) {
    return secureRandomBytes(static_cast<std::size_t>(
        bounded(params, "bytes", 8, PasswordGenerator::kMaxBytes, "Bytes")));
}

// Writes the high half of each byte first, so 0xa7 becomes "a7" and a 32-byte key becomes 64
// characters.
std::string hex(const crypto::Bytes& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The names in braces are the parameter ids declared in the constructor and must match them.
std::vector<ParamTuning> passwordTuning() {
    using namespace tune;
    // Static, so the caption function can use the words without capturing them. The 16 entries are
    // the upper limit of the clamp in that caption.
    static const char* const passphraseWords[] = {
        "maple",  "orbit",  "candle",  "river",  "tulip",  "rocket", "violet", "anchor",
        "summit", "pebble", "lantern", "harbor", "falcon", "meadow", "copper", "willow"};
    return {
        {{"length"},
         [](ParamTune& r) {
             const double lo = r.lo;
             const std::string_view mode = r.mode;
             if (mode == "pin") {
                 r.presets({{"4", 4}, {"6", 6}, {"8", 8}});
             } else {
                 r.presets({{"12", 12}, {"16", 16}, {"20", 20}, {"32", 32}});
             }
             // Possible characters per position: a PIN has 10, a Nano ID 64, and a password is
             // estimated at 90 whatever its toggles say.
             double alphabet = mode == "pin" ? 10 : mode == "nanoid" ? 64 : 90;
             r.slider(lo, 64).caption([alphabet](double x) -> R {
                 // A random string carries its length times log2 of the alphabet size in bits. A
                 // 4-digit PIN has about 13 and is "weak"; a 16-character password has about 104
                 // and is "very strong".
                 double bits = x * std::log2(alphabet);
                 const char* verdict = bits < 40    ? "weak"
                                       : bits < 64  ? "fair"
                                       : bits < 100 ? "strong"
                                                    : "very strong";
                 return "≈ " + intText(bits) + " bits — " + verdict;
             });
         }},
        {{"bytes"},
         [](ParamTune& r) {
             // The presets hold bytes while the labels and the caption show bits: 32 bytes are a
             // 256-bit key.
             r.presets({{"128-bit", 16}, {"256-bit", 32}, {"512-bit", 64}})
                 .caption([](double x) -> R { return F(x * 8, 2) + "-bit key"; });
         }},
        {{"words"},
         [](ParamTune& r) {
             const double lo = r.lo;
             const double hi = r.hi;
             r.caption([lo, hi](double x) -> R {
                 double words = within(x, lo, hi);
                 // Keeps the index inside the 16 sample words, whatever range the slider has.
                 long long count = clampedInt(words, 0, 16);
                 std::string sample;
                 for (long long i = 0; i < count; ++i) {
                     if (i > 0) sample += "-";
                     sample += passphraseWords[i];
                 }
                 return "≈ " + intText(12.9 * words) + " bits — e.g. " + sample;
             });
         }},
        {{"count"}, [](ParamTune& r) { r.slider(1, 20); }},
    };
}

}  // namespace

// The mode ids are the strings that run, one and passwordTuning compare against; an id that one
// doesn't know produces a password. The set at the end of a parameter names the modes it belongs
// to, and "count" has none because run uses it in each mode. The generators look parameters up by
// id, so renaming one here means renaming it there too.
PasswordGenerator::PasswordGenerator()
    : TextTool(
          {.id = PasswordGenerator::kId,
           .title = "Password generator",
           .symbol = "key",
           .layouts = {{.kind = ResultLayout::Kind::list}},
           .category = ToolCategory::security,
           .summary = "Strong random passwords, passphrases, PINs and keys.",
           .keywords = {"generate", "random", "passphrase", "pin", "secret", "key", "strong"},
           .modes = {{"password", "Password"},
                     {"passphrase", "Passphrase"},
                     {"pin", "PIN"},
                     {"hex", "Hex key"},
                     {"base64", "Base64 key"},
                     {"nanoid", "Nano ID"}},
           .parameters = {ToolParameter::number("length", "Length", 20, 4, 256, 1,
                                                std::set<std::string>{"password", "pin", "nanoid"}),
                          ToolParameter::number("bytes", "Bytes", 32, 8, 512, 1,
                                                std::set<std::string>{"hex", "base64"}),
                          ToolParameter::number("words", "Words", 5, 3, 16, 1,
                                                std::set<std::string>{"passphrase"}),
                          ToolParameter::text("sep", "Separator", "-", "",
                                              std::set<std::string>{"passphrase"}),
                          ToolParameter::toggle("upper", "Uppercase", true,
                                                std::set<std::string>{"password"}),
                          ToolParameter::toggle("digits", "Digits", true,
                                                std::set<std::string>{"password"}),
                          ToolParameter::toggle("symbols", "Symbols", true,
                                                std::set<std::string>{"password"}),
                          ToolParameter::toggle("ambiguous", "Avoid look-alikes (l, 1, O, 0)",
                                                false, std::set<std::string>{"password"}),
                          ToolParameter::number("count", "How many", 1, 1, 100, 1)},
           .hints = {{"nanoid", "Short URL-safe IDs like V1StGXR8_Z5jdHi6B-myT."}},
           .tuning = passwordTuning(),
           .keepsHistory = true,
           .generatesAgain = true},
          /*needsInput=*/false) {}

// The input text is ignored, as everything comes from the parameters. Each line is generated
// separately, with a newline between lines and none after the last.
std::string PasswordGenerator::run(const std::string&, const std::string& mode,
                                   const Params& params) const {
    const std::int64_t count = clampedInteger(params, "count");
    // Checked before anything is built, so an oversized separator is refused up front. Words are
    // clamped for this sum only; a value above the bound is still refused later by bounded.
    if (mode == "passphrase") {
        // The separator is free text and repeats between every pair of words of every line.
        const std::int64_t words = std::clamp<std::int64_t>(params.integer("words"), 3, kMaxWords);
        // Separators in the whole result: 100 lines of 16 words have 100 * 15 = 1500. At least 3
        // words per line keep this above zero for the division below.
        const std::uint64_t joins = static_cast<std::uint64_t>(count * (words - 1));
        // Divides the limit rather than multiplying the separator's size, so the test can't
        // overflow.
        if (params.string("sep").size() > kMaxResultBytes / joins)
            throw ToolError::invalidInput(
                "The result would be larger than 512 MB. Use a shorter separator.");
    }
    std::string out;
    for (std::int64_t i = 0; i < count; ++i) {
        if (i > 0) out += '\n';
        out += one(mode, params);
    }
    return out;
}

// Makes a single line. "password" has no test of its own and is reached when no other mode
// matches.
std::string PasswordGenerator::one(const std::string& mode, const Params& params) {
    if (mode == "passphrase") return passphrase(params);
    if (mode == "pin") return fromAlphabet(params, kDigits);
    if (mode == "nanoid") return fromAlphabet(params, kNanoAlphabet);
    if (mode == "hex") return hex(keyBytes(params));
    if (mode == "base64") return base64::encode(keyBytes(params));
    return password(params);
}

// Splits the text once, on the first call, and returns the same list from then on. Each row of the
// literal but the last must end in a space, or its last word would fuse with the first word of the
// next row.
const std::vector<std::string>& PasswordGenerator::builtinWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        std::istringstream in(kBuiltinWords);
        for (std::string w; std::getline(in, w, ' ');) {
            if (!w.empty()) out.push_back(w);
        }
        return out;
    }();
    return words;
}

// Keeps lines of 4 to 8 characters made only of a to z, which drops capitalised names, apostrophes
// and accented words.
std::vector<std::string> PasswordGenerator::loadWordlist(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> kept;
    // A file that can't be opened skips the loop and leaves the list empty, which leads to the
    // built-in words below.
    for (std::string line; in && std::getline(in, line);) {
        if (line.size() < 4 || line.size() > 8) continue;
        if (std::all_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            kept.push_back(line);
    }
    // A list this short gives too little choice per word: 2000 matching lines still fall back,
    // 2001 are used. The fallback also means the result is never empty, which passphrase needs to
    // draw an index.
    if (kept.size() <= 2000) return builtinWords();
    // std::unique removes only neighbouring duplicates, so the sort must come first. A word left
    // in twice would be drawn twice as often.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// The file is read on the first passphrase and kept for the life of the process, so later changes
// to it aren't seen until a restart.
const std::vector<std::string>& PasswordGenerator::wordlist() {
    static const std::vector<std::string> words = loadWordlist("/usr/share/dict/words");
    return words;
}

}  // namespace quorvant
