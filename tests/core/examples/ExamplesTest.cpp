// Example inputs, example parameter values and mode hints, by tool and mode id.
#include <gtest/gtest.h>

#include "core/catalog/ToolRegistry.hpp"
#include "core/examples/ToolExamples.hpp"
#include "core/shape/ShapeText.hpp"
#include "platform/regex/Regex.hpp"

namespace quorvant {
namespace {

// The examples of a catalogued tool, looked up by its id.
struct E {
    // An id missing from the catalogue gives no example instead of a crash. The test then fails on
    // the comparison, with the tool and mode in its message.
    static std::optional<std::string> sample(const char* tool, std::string_view mode) {
        const Tool* t = ToolRegistry::tool(tool);
        return t ? ToolExamples::sample(*t, mode) : std::nullopt;
    }
    // An unknown tool and a tool without example values both give an empty map, so these two can't
    // be told apart here.
    static std::map<std::string, std::string> sampleParams(const char* tool,
                                                           std::string_view mode) {
        const Tool* t = ToolRegistry::tool(tool);
        return t ? ToolExamples::sampleParams(*t, mode) : std::map<std::string, std::string>{};
    }
    static std::optional<std::string> modeHint(const char* tool, std::string_view mode) {
        const Tool* t = ToolRegistry::tool(tool);
        return t ? ToolExamples::modeHint(*t, mode) : std::nullopt;
    }
};

// Some samples depend on the mode and some on the tool alone. Mode ids are matched exactly:
// "toCSV" gets JSON to convert, while "tocsv" is no known mode and falls back to the tool's
// general CSV sample. No value means the tool offers no example there, as with generators such as
// "password".
TEST(Examples, SampleLookup) {
    struct Case {
        const char* tool;
        const char* mode;
        std::optional<std::string> sample;
    };
    const Case cases[] = {
        {"encrypt", "decrypt", std::nullopt},
        {"encrypt", "encrypt", "Meet at the north entrance at 7."},
        {"base", "16", "FF"},
        {"base", "auto", "255"},
        {"units", "mass", "150 lb"},
        {"units", "length", "5 km"},
        {"password", "password", std::nullopt},
        {"lorem", "words", std::nullopt},
        {"totp", "code", "QT7NVR4WZLKMA6CE"},
        {"totp", "now", "QT7NVR4WZLKMA6CE"},
        {"timestamp", "convert", "1767225600"},
        {"csvjson", "toCSV", R"([{"name":"Ana","age":31},{"name":"Ben","age":27}])"},
        {"csvjson", "tocsv", "name,age,city\nAna,31,Lisbon\nBen,27,Berlin\nChloe,35,Tokyo"},
        {"csv", "filter", "name,age,city\nAna,31,Lisbon\nBen,27,Berlin\nChloe,35,Tokyo"},
        {"calc", "eval", "(1299 * 0.82) + 15% "},
        {"clean", "trim", "  banana\napple\n\n  cherry   pie\napple\n“quoted”   text  \n\nbanana"},
        {"encode", "b64d", "SGVsbG8sIFF1b3J2YW50ICYgZnJpZW5kcyE="},
        {"unicode", "unescape", "Caf\\u{E9} \\u{2713}"},
        {"unicode", "invisible", "Hello\u200BWorld\u00A0!"},
        {"semver", "sort", "1.10.0\n1.2.0\n2.0.0-beta\n1.2.10\n2.0.0"},
        {"escape", "unjson", "\"She said \\\"hi\\\"\\nand left\""},
        {"basicauth", "decode", "Basic YW5uYTpraXdp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(E::sample(c.tool, c.mode), c.sample) << c.tool << "." << c.mode;
}

// The samples are pinned by length, line count or pattern, so an edit that alters their shape
// shows up here. The empty mode asks for the tool's general sample.
TEST(Examples, DescribedSamplesHaveTheirStatedShape) {
    auto length = [](const char* tool) {
        // Dereferenced without a check, so these tools must have a sample. The second argument,
        // 1000, lies well above every length expected below.
        return shapetext::characterCount(*E::sample(tool, ""), 1000);
    };
    EXPECT_EQ(length("extract"), 121u);
    EXPECT_EQ(length("redact"), 132u);
    EXPECT_EQ(length("thread"), 380u);
    EXPECT_EQ(length("language"), 89u);
    EXPECT_EQ(length("strength"), 11u);
    std::string jwt = *E::sample("jwt", "");
    // Three base64url parts joined by dots, the layout of a compact JWT. The last has 43
    // characters, which is what 32 bytes take without padding: 256 bits at 6 per character,
    // rounded up.
    EXPECT_EQ(regex::Regex("[\\w-]{36}\\.[\\w-]{59}\\.[\\w-]{43}").matchesWhole(jwt), true);
    EXPECT_TRUE(E::sample("thread", "")->starts_with("Quorvant started as a weekend fix"));
    EXPECT_TRUE(E::sample("thread", "")->ends_with("Here is what I learned building it."));
    const std::string clean = *E::sample("clean", "");
    const std::string resume = *E::sample("resume", "");
    // Seven line breaks make eight lines, as the text has none at its end.
    EXPECT_EQ(std::count(clean.begin(), clean.end(), '\n'), 7);
    EXPECT_EQ(std::count(resume.begin(), resume.end(), '\n'), 8);
}

// The example patterns are of use only if they find something in the example text, so the two are
// tried together here.
TEST(Examples, RegexSampleParamsMatchTheRegexSample) {
    const std::string text = *E::sample("regex", "matches");
    regex::Regex groups(E::sampleParams("regex", "groups").at("pattern"));
    auto found = groups.allMatches(text);
    // An assertion, not an expectation: the next line indexes both matches and must not run if
    // there are fewer.
    ASSERT_EQ(found.size(), 2u);
    // The second group has to differ between the matches, or the example would show nothing worth
    // grouping.
    EXPECT_NE(found[0].group(2), found[1].group(2));
    // Two pieces mean the separator occurs exactly once in the sample.
    EXPECT_EQ(regex::Regex(E::sampleParams("regex", "split").at("pattern")).split(text).size(), 2u);
}

TEST(Examples, SampleParams) {
    EXPECT_EQ(E::sampleParams("diff", "words").at("other"),
              "The quick brown fox\njumped over\nthe lazy cat.");
    // For "diff" the mode makes no difference, so an invented one gets the same second text.
    EXPECT_EQ(E::sampleParams("diff", "anything"), E::sampleParams("diff", "words"));
    EXPECT_TRUE(E::sampleParams("jsonx", "format").empty());
    // Here the mode decides: "diff" needs something to compare with and gets one value, while
    // "format" gets none.
    EXPECT_EQ(E::sampleParams("jsonx", "diff").size(), 1u);
    EXPECT_EQ(E::sampleParams("regex", "matches").at("pattern"), "(\\w+)@(\\w+)\\.com");
    EXPECT_EQ(E::sampleParams("regex", "split").at("pattern"), "\\s+or\\s+");
    // Escaping works on the text itself, so this mode gets no pattern although its neighbours do.
    EXPECT_TRUE(E::sampleParams("regex", "escape").empty());
    EXPECT_TRUE(E::sampleParams("case", "upper").empty());
}

// Hints are given for chosen modes only, and having none is a normal answer. The lookup is exact,
// as "png" has a hint and "PNG" has none.
TEST(Examples, ModeHints) {
    struct Case {
        const char* tool;
        const char* mode;
        std::optional<std::string> hint;
    };
    const Case cases[] = {
        {"imgconvert", "png", "Lossless. Best for screenshots, logos and anything with text."},
        {"imgfilter", "chrome", "Punchy, high-contrast color like Apple’s Chrome photo filter."},
        {"bizcalc", "ltv",
         "Lifetime value vs. cost to acquire a customer. Healthy is 3 : 1 or better."},
        {"semver", "bump", "1.4.2 → 1.4.3 (patch), 1.5.0 (minor) or 2.0.0 (major)."},
        {"awake", "on", "Stops your computer sleeping until you turn it off."},
        {"imgresize", "percent", std::nullopt},
        {"case", "upper", std::nullopt},
        {"imgconvert", "PNG", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(E::modeHint(c.tool, c.mode), c.hint) << c.tool << "." << c.mode;
}

}  // namespace
}  // namespace quorvant
