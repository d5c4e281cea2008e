// Output shape detection by tool, mode and text.
#include <gtest/gtest.h>

#include <string>

#include "core/catalog/ToolRegistry.hpp"
#include "core/shape/OutputShape.hpp"

namespace quorvant {
namespace {

using S = OutputShape;

// Leaving the caption out expects a hero with no caption at all, which is not the same as an empty
// one.
S hero(std::string value, std::optional<std::string> caption = std::nullopt) {
    return S(S::Hero{std::move(value), std::move(caption)});
}
S list(std::vector<std::string> items) {
    return S(S::List{std::move(items)});
}

// The shape of a result of the catalogued tool `tool`, through the layouts it declares.
S detect(const std::string& tool, std::string_view mode, std::string_view output) {
    // An unknown tool name records a failure and goes on with no layouts, so a misspelt case is
    // reported by name instead of ending the run on a null pointer.
    const Tool* declared = ToolRegistry::tool(tool);
    EXPECT_NE(declared, nullptr) << tool;
    return S::detect(declared ? declared->layouts() : std::vector<ResultLayout>{}, mode, output);
}

// One row of the table: `tool` picks the declared layouts, `mode` picks among them, and `output`
// is the raw text whose shape must equal `expected`.
struct Case {
    const char* name;
    std::string tool, mode, output;
    S expected;
};

// Each row goes through the tool's own declared layouts, so the same text can give different
// shapes: "a\nbb\nccc" is a list for "lines" in mode "sortLength" and plain in mode "sort".
TEST(Detect, Cases) {
    // A single line of 140 characters is still a hero and one of 141 is plain; these two strings
    // sit on either side of that limit.
    const std::string len140(140, 'x');
    const std::string len141(141, 'x');
    const std::string uuid = "123e4567-e89b-12d3-a456-426614174000";
    // Neighbouring rows often differ in one respect, to pin a rule from both sides. With two
    // lines, a first line of 90 characters is a hero with a caption and one of 91 is plain. A
    // leading space makes the text plain, while a leading tab does not. Bars for "limits" may pass
    // 1: 200 of 160 gives 200 / 160 = 1.25. Blank lines are dropped from tables, lists and
    // captions.
    const Case cases[] = {
        {"empty", "case", "upper", "", S::plain()},
        {"only line breaks", "case", "upper", "\n\r\n\u2028\v", S::plain()},
        {"palette swatches", "palette", "any", "Primary  #0070f3 #FFFFFF\n\n#000000",
         S(S::Swatches{{{"Primary", {"#0070F3", "#FFFFFF"}}, {"", {"#000000"}}}})},
        {"palette without colours falls to key-value", "palette", "x", "Hue  200\nSaturation  80%",
         S(S::KeyValue{{{std::nullopt, {{"Hue", "200"}, {"Saturation", "80%"}}}}})},
        {"screengrab color", "screengrab", "color", "#AABBCC", S(S::Swatches{{{"", {"#AABBCC"}}}})},
        {"diff summary only is plain", "diff", "lines", "2 changes", S::plain()},
        {"diff without summary", "diff", "lines", "+ new\n- old\n  same\nraw",
         S(S::Diff{std::nullopt,
                   {{S::DiffLine::Kind::added, "new"},
                    {S::DiffLine::Kind::removed, "old"},
                    {S::DiffLine::Kind::same, "same"},
                    {S::DiffLine::Kind::same, "raw"}}})},
        {"jsonx diff", "jsonx", "diff", "1 change\n\n+ a",
         S(S::Diff{"1 change", {{S::DiffLine::Kind::added, "a"}}})},
        {"language detect bars", "language", "detect", "English  92.5%\nFrench 7.5%",
         S(S::Bars{{{"English", 0.925, "92.5%"}, {"French", 0.075, "7.5%"}}})},
        {"frequency words bars", "frequency", "words", "plan  4  26.7%\nthe 3 20%",
         S(S::Bars{{{"plan", 0.267, "4 · 26.7%"}, {"the", 0.2, "3 · 20%"}}})},
        {"frequency phrases plain", "frequency", "phrases", "the plan  4\nis good  2", S::plain()},
        {"limits bars", "limits", "all", "X  120 / 280  160 left\nSMS 200/160",
         S(S::Bars{{{"X", 120.0 / 280.0, "120 / 280 · 160 left"}, {"SMS", 1.25, "200 / 160"}}})},
        {"csv table", "csv", "dedupe", "name,age\nAnn,31\n\nBo,27",
         S(S::Table{{"name", "age"}, {{"Ann", "31"}, {"Bo", "27"}}})},
        {"csv profile skips table", "csv", "profile", "a,b\nc,d", hero("a,b", "c,d")},
        {"csvjson toTSV", "csvjson", "toTSV", "a\tb\n1\t2", S(S::Table{{"a", "b"}, {{"1", "2"}}})},
        {"mock csv", "mock", "csv", "x,y\n1,2", S(S::Table{{"x", "y"}, {{"1", "2"}}})},
        {"unicode inspect table", "unicode", "inspect",
         "é\tU+00E9\tC3 A9\tLATIN SMALL LETTER E WITH ACUTE",
         S(S::Table{{"Char", "Code point", "UTF-8", "Name"},
                    {{"é", "U+00E9", "C3 A9", "LATIN SMALL LETTER E WITH ACUTE"}}})},
        {"unicode other mode plain", "unicode", "escape", "a\tb", S::plain()},
        {"language pos table", "language", "pos", "Ann\tNoun\nflies\tVerb",
         S(S::Table{{"Word", "Part of speech"}, {{"Ann", "Noun"}, {"flies", "Verb"}}})},
        {"uuid single line is a hero", "uuid", "v4", uuid, hero(uuid)},
        {"uuid list", "uuid", "v4", " a \nb\n\n", list({"a", "b"})},
        {"lines sortLength list", "lines", "sortLength", "a\nbb\nccc", list({"a", "bb", "ccc"})},
        {"lines other mode plain", "lines", "sort", "a\nbb\nccc", S::plain()},
        {"sysinfo network list", "sysinfo", "network", "eth0 10.0.0.2\nlo 127.0.0.1",
         list({"eth0 10.0.0.2", "lo 127.0.0.1"})},
        {"hero 140", "case", "upper", len140, hero(len140)},
        {"plain 141", "case", "upper", len141, S::plain()},
        {"two lines 90", "case", "upper", std::string(90, 'y') + "\nz",
         hero(std::string(90, 'y'), "z")},
        {"two lines 91", "case", "upper", std::string(91, 'y') + "\nz", S::plain()},
        {"140 accented characters", "case", "upper",
         [] {
             // Each round adds a letter and a combining accent: two code points and three bytes,
             // but one character to a reader. The text is therefore 280 code points and 420 bytes
             // long, and it is a hero only if the limit of 140 counts whole characters.
             std::string s;
             for (int i = 0; i < 140; ++i) s += "e\u0301";
             return s;
         }(),
         [] {
             // Built the same way as the input, since a hero must carry the text through
             // unchanged, accents included.
             std::string s;
             for (int i = 0; i < 140; ++i) s += "e\u0301";
             return hero(s);
         }()},
        {"five short lines plain", "case", "upper", "a\nb\nc\nd\ne", S::plain()},
        {"semicolon plain", "case", "upper", "a; b", S::plain()},
        {"leading space plain", "case", "upper", "  42\nword", S::plain()},
        {"leading tab is not a space", "case", "upper", "\t42", hero("\t42")},
        {"number and word", "count", "words", "42\nwords", hero("42", "words")},
        {"blank lines skipped in caption", "count", "x", "42\n\n  \nwords\nmore",
         hero("42", "words\nmore")},
        {"text transform plain", "clean", "trim", "42", S::plain()},
        {"key-value report", "count", "all", "Words  12\nCharacters\t80\nSentences:  2",
         S(S::KeyValue{
             {{std::nullopt, {{"Words", "12"}, {"Characters", "80"}, {"Sentences", "2"}}}}})},
        {"titled sections", "sysinfo", "all", "System\nOS  Linux\nCPU  8 cores",
         S(S::KeyValue{{{"System", {{"OS", "Linux"}, {"CPU", "8 cores"}}}}})},
    };
    // Failures carry the row's name, because the line number is the same for all rows.
    for (const auto& c : cases) {
        S got = detect(c.tool, c.mode, c.output);
        // Bars hold computed fractions, such as 26.7% read as 0.267, so they are compared field by
        // field with a tolerance for rounding. When only one side is bars, the row falls through
        // to the whole comparison below, which then fails.
        if (auto bars = got.as<S::Bars>(); bars && c.expected.as<S::Bars>()) {
            const auto& want = c.expected.as<S::Bars>()->bars;
            // The size must stop the test when it differs, or the loop would index past the
            // shorter vector.
            ASSERT_EQ(bars->bars.size(), want.size()) << c.name;
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(bars->bars[i].label, want[i].label) << c.name;
                EXPECT_EQ(bars->bars[i].value, want[i].value) << c.name;
                // Allows a few units in the last place, where exact equality could fail on the
                // division alone.
                EXPECT_DOUBLE_EQ(bars->bars[i].fraction, want[i].fraction) << c.name;
            }
            // Skips the exact comparison, which would undo the tolerance given to the fractions.
            continue;
        }
        // The shape has no printed form here, so the message gives the index of the variant's
        // alternative that was found.
        EXPECT_TRUE(got == c.expected) << c.name << " gave case " << got.value().index();
    }
}

TEST(Detect, IsPlainOnlyForPlain) {
    EXPECT_TRUE(S::plain().isPlain());
    EXPECT_FALSE(hero("x").isPlain());
    // The tools whose results are transformed text, always shown plain.
    std::size_t transforms = 0;
    // Walks the whole catalogue rather than a fixed list of names, so adding or removing a tool
    // that is always plain changes the count.
    for (const Tool* tool : ToolRegistry::tools()) {
        for (const ResultLayout& layout : tool->layouts()) {
            // A layout with neither `modes` nor `except` covers the whole tool; one that is plain
            // for some modes only is not counted.
            if (layout.kind == ResultLayout::Kind::plain && layout.modes.empty() &&
                layout.except.empty())
                ++transforms;
        }
    }
    // The total depends on the catalogue and has to be changed together with it.
    EXPECT_EQ(transforms, 14u);
}

// Both inputs must come out plain; no time is measured, so a reader that became slow would show
// only in how long the test runs.
TEST(Detect, HugeResultsStayWithinBounds) {
    // Many short lines: key-value reading walks them all, then the line count makes it plain.
    std::string big;
    // The single space in each line is too little for a key-value separator, so none of the 200000
    // lines becomes a row.
    for (int i = 0; i < 200000; ++i) big += "line " + std::to_string(i) + "\n";
    EXPECT_TRUE(detect("count", "x", big).isPlain());
    // One very long line: only the first characters are counted.
    EXPECT_TRUE(detect("count", "x", std::string(2'000'000, 'z')).isPlain());
}

}  // namespace
}  // namespace quorvant
