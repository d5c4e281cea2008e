// The readers of the tools' exact text forms.
#include <gtest/gtest.h>

#include "core/shape/OutputShape.hpp"
#include "core/shape/ShapeText.hpp"
#include "platform/regex/Regex.hpp"

namespace quorvant {
namespace {

using S = OutputShape;
using Lines = S::Lines;

// A line gives a bar only if its percentage is a proper number: "1.2.3%" and a line without a
// percentage are dropped.
TEST(Readers, PercentBars) {
    auto bars =
        S::percentBars({"English 1.2.3%", "Overflow 150%", "word only 12%", "none here"}, true);
    // Four lines go in and two bars come out, so the indexes below count bars and not input lines.
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].label, "Overflow");
    EXPECT_EQ(bars[0].value, "150%");
    // The fraction is held at 1 while the value keeps the text as written, "150%".
    EXPECT_EQ(bars[0].fraction, 1.0);
    EXPECT_EQ(bars[1].label, "word only");
    EXPECT_EQ(bars[1].value, "12%");
    // With the flag off, the 7 before the percentage stays in the label, and the spaces around the
    // line are trimmed.
    auto language = S::percentBars({"  Portuguese 7 3%  "}, false);
    ASSERT_EQ(language.size(), 1u);
    EXPECT_EQ(language[0].label, "Portuguese 7");
    EXPECT_EQ(language[0].value, "3%");
}

// A limit of 0 gives no bar, as there is nothing to divide by. Unlike percentages, fractions are
// not held at 1: 301 / 300 is about 1.003, which is how a value over its limit can be told.
TEST(Readers, LimitBars) {
    auto bars = S::limitBars({"Threads  10 / 0", "Bluesky 301 / 300  over", "no numbers"});
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].label, "Bluesky");
    EXPECT_EQ(bars[0].value, "301 / 300 · over");
    EXPECT_GT(bars[0].fraction, 1.0);
}

// A colour is "#" with exactly six hex digits and no word character after them. "#1234567" is
// refused rather than cut to six, and so is "#00FF00_x", but the full stop after "#0a0B0c" does no
// harm. Results are in upper case.
TEST(Readers, ColoursAndSwatches) {
    EXPECT_EQ(S::hexes("#abcdef, #1234567 and #00FF00_x #0a0B0c."),
              (std::vector<std::string>{"#ABCDEF", "#0A0B0C"}));
    EXPECT_EQ(S::colors("#abcdef"), S::hexes("#abcdef"));
    auto rows = S::swatchRows({"Sky #0070f3 and #FFAA00", "#111111 #222222", "no colour"});
    ASSERT_EQ(rows.size(), 2u);
    // The label is what remains once the colours are taken out, which leaves the two spaces that
    // stood around the first one. A row of colours alone has an empty label, and a line without a
    // colour gives no row.
    EXPECT_EQ(rows[0].label, "Sky  and");
    EXPECT_EQ(rows[0].hexes, (std::vector<std::string>{"#0070F3", "#FFAA00"}));
    EXPECT_EQ(rows[1].label, "");
}

// The first line starts with a mark, so it is a change and not a summary. The empty line is
// dropped, "x" has no mark and stays as it is, and "  kept" loses its two leading spaces.
TEST(Readers, Diff) {
    auto d = S::diff({"+ first", "x", "", "  kept"});
    ASSERT_TRUE(d.as<S::Diff>());
    EXPECT_FALSE(d.as<S::Diff>()->summary);
    EXPECT_EQ(d.as<S::Diff>()->lines.size(), 3u);
    EXPECT_EQ(d.as<S::Diff>()->lines[1].text, "x");
    EXPECT_EQ(d.as<S::Diff>()->lines[2].text, "kept");
    // A summary with only an empty line after it has no changes to show and is plain; a line
    // holding one space is not empty and is kept.
    EXPECT_TRUE(S::diff({"Summary", ""}).isPlain());
    EXPECT_EQ(S::diff({"Summary", " "}).as<S::Diff>()->lines.front().text, " ");
}

// Quotes may hold commas, and a doubled quote inside them stands for one. Text after a closing
// quote joins the same field, spaces are kept, and an empty line is one empty field.
TEST(Readers, CsvFields) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"", {""}},
        {"a,b", {"a", "b"}},
        {"\"Lisbon, PT\",2", {"Lisbon, PT", "2"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"ab\"cd,e", {"abcd", "e"}},
        {" a , b ", {" a ", " b "}},
    };
    for (const auto& c : cases) EXPECT_EQ(S::csvFields(c.line), c.fields) << c.line;
}

// A row one cell short of three columns is padded with an empty cell, but a row with two cells of
// four makes the whole text no table. Fewer than two columns, or no lines, is no table either.
TEST(Readers, Table) {
    auto padded = S::table({"a,b,c", "1,2,3", "4,5"}, std::nullopt);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->as<S::Table>()->rows.back(), (std::vector<std::string>{"4", "5", ""}));
    EXPECT_FALSE(S::table({"a,b,c,d", "1,2"}, std::nullopt));
    EXPECT_FALSE(S::table({"single", "column"}, std::nullopt));
    EXPECT_FALSE(S::table({}, std::nullopt));
    // With a header given, the first line counts as data, and the header is padded to the width of
    // that row: two names for three cells become "A", "B" and "".
    auto withHeader = S::table({"x\ty\tz"}, std::vector<std::string>{"A", "B"});
    ASSERT_TRUE(withHeader);
    EXPECT_EQ(withHeader->as<S::Table>()->header, (std::vector<std::string>{"A", "B", ""}));
    EXPECT_EQ(withHeader->as<S::Table>()->rows.size(), 1u);
    // Tabs count only when every line has one.
    auto mixed = S::table({"a\tb,c", "d,e"}, std::nullopt);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->as<S::Table>()->header, (std::vector<std::string>{"a\tb", "c"}));
}

// Titles must not be too many for the rows: one title with two rows is accepted, two titles with
// three rows are not. A single row is too few, and a line of 61 characters is too long for a
// title.
TEST(Readers, KeyValueSections) {
    EXPECT_TRUE(S::keyValue({"Title", "a  1", "b  2"}));
    EXPECT_FALSE(S::keyValue({"One", "a  1", "Two", "b  2", "c  3"}));
    EXPECT_FALSE(S::keyValue({"a  1"}));
    EXPECT_FALSE(S::keyValue({"a  1", "b  2", std::string(61, 't')}));
    // A title at the very end still opens a section, which then has no rows.
    auto empty = S::keyValue({"a  1", "b  2", "Empty"});
    ASSERT_TRUE(empty);
    ASSERT_EQ(empty->as<S::KeyValue>()->sections.size(), 2u);
    EXPECT_TRUE(empty->as<S::KeyValue>()->sections[1].rows.empty());
}

// The label may have up to 32 characters. Four digits can be a label and five cannot; "#A1B2C3"
// reads as a hex colour and is refused, while "#section" is not one. A colon at the end of the
// label is dropped, and two ideographic spaces separate as well as two plain ones.
TEST(Readers, SplitKV) {
    struct Case {
        std::string line;
        std::optional<S::KV> row;
    };
    const Case cases[] = {
        {std::string(32, 'L') + "  v", S::KV{std::string(32, 'L'), "v"}},
        {std::string(33, 'L') + "  v", std::nullopt},
        {"1234  v", S::KV{"1234", "v"}},
        {"12345  v", std::nullopt},
        {"#A1B2C3  v", std::nullopt},
        {"#section  v", S::KV{"#section", "v"}},
        {"Label:\tvalue", S::KV{"Label", "value"}},
        {"one space", std::nullopt},
        {"Größe\u3000\u3000v", S::KV{"Größe", "v"}},
        {"é́é́é́é́é́  v", S::KV{"é́é́é́é́é́", "v"}},
    };
    for (const auto& c : cases) EXPECT_EQ(S::splitKV(c.line), c.row) << c.line;
}

// The scan and the pattern must be changed together.
TEST(Readers, SeparatorScanAgreesWithTheRegexDialect) {
    // The direct scan stands in for "\\s{2,}|\\t"; both must find the same span.
    const regex::Regex separator("\\s{2,}|\\t");
    // Mixes white space, characters that are easily taken for it such as U+200B, and bytes that
    // are not valid UTF-8, where two implementations are most likely to part.
    const char* const spaces[] = {" ",      "\t",     "\n",     "\v",       "\f",     "\r",
                                  "\u0085", "\u00A0", "\u1680", "\u2000",   "\u200A", "\u2028",
                                  "\u2029", "\u202F", "\u205F", "\u3000",   "\u200B", "\uFEFF",
                                  "\u180E", "\x1C",   "\xFF",   "\xE2\x80", "é"};
    for (const char* a : spaces) {
        for (const char* b : spaces) {
            // All 529 ordered pairs stand between "b" and "c". The first of the pair is repeated
            // alone before "d", so a later tab can still match when the pair does not.
            const std::string line = std::string("ab") + a + b + "c" + a + "d";
            auto want = separator.firstMatch(line);
            auto got = shapetext::findSeparator(line);
            // Once both agree on whether there is a match, testing `want` is enough to read `got`.
            ASSERT_EQ(got.has_value(), want.has_value()) << line;
            if (want) {
                EXPECT_EQ(got->first, want->groups[0].begin) << line;
                EXPECT_EQ(got->second, want->groups[0].end) << line;
            }
        }
    }
}

// Angle brackets alone do not make code, so prose that uses them is left as text.
TEST(Readers, CodeTest) {
    for (const char* code : {"a {", "x;", "</p>", "a => b"})
        EXPECT_TRUE(S::looksLikeCode(code)) << code;
    EXPECT_FALSE(S::looksLikeCode("plain < text > here"));
}

// The size is the pixel figure, even when it stands in a comment: 1.25rem with "20px" after it
// gives 20. A malformed number or a line without a property gives no step.
TEST(Readers, TypeScaleAndPixels) {
    auto scale = S::typeScale(
        "--text-xl: 1.25rem; /* 20px */\n--h1: 39.06px\n--bad: 1.2.3px\nno property 12px");
    ASSERT_EQ(scale.size(), 2u);
    EXPECT_EQ(scale[0], (S::TypeStep{"text-xl", 20}));
    EXPECT_EQ(scale[1], (S::TypeStep{"h1", 39.06}));
    // The 0 has no unit and is passed over, so 12.5 is the first pixel figure.
    EXPECT_EQ(S::firstPx("margin: 0 12.5px 4px"), 12.5);
    EXPECT_FALSE(S::firstPx("1rem"));
}

// Stops keep their order and turn percentages into fractions, 40% into 0.4; a last stop without a
// position lands at 1.
TEST(Readers, Gradient) {
    auto g = S::gradient("linear-gradient(135deg, #ff0000 0%, #00ff00 40%, #0000ff)");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->angle, 135);
    EXPECT_EQ(g->stops,
              (std::vector<S::GradientStop>{{"#FF0000", 0}, {"#00FF00", 0.4}, {"#0000FF", 1}}));
    // The angle and colours are enough without the function's name around them. With no positions,
    // two stops go to 0 and 1. One colour, or no angle, gives no gradient.
    auto even = S::gradient("-45deg #111111, #222222");
    ASSERT_TRUE(even);
    EXPECT_EQ(even->angle, -45);
    EXPECT_EQ(even->stops[0].at, 0);
    EXPECT_EQ(even->stops[1].at, 1);
    EXPECT_FALSE(S::gradient("90deg #111111"));
    EXPECT_FALSE(S::gradient("#111111 #222222"));
}

// Commas inside rgba() do not split shadows, "px" may be left out, and a missing fourth length
// counts as 0. The third shadow has a hex colour instead of rgba() and is skipped, so two remain.
TEST(Readers, Shadows) {
    auto s = S::shadows(
        "box-shadow: 0px 4px 24px rgba(0, 0, 0, 0.15), -2 3 4 5px rgba(1,2,3,0.5), 1px 1px 1px "
        "#000;");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], (S::Shadow{0, 4, 24, 0, 0.15}));
    EXPECT_EQ(s[1], (S::Shadow{-2, 3, 4, 5, 0.5}));
}

// The first line, trimmed, is the label and must not be empty; a figure in bits must follow it.
TEST(Readers, Strength) {
    EXPECT_EQ(S::strength("  Strong \nEntropy: 72.4 bits"), (S::Strength{"Strong", 72.4}));
    EXPECT_FALSE(S::strength("\n72 bits"));
    EXPECT_FALSE(S::strength("Weak\nno figure"));
}

// The ratio comes first, and without it there is no result. A line with no pass or fail, such as
// "note", adds no row.
TEST(Readers, Contrast) {
    auto c =
        S::contrast("4.6 : 1\nNormal text  AA Pass  AAA Fail\nLarge text AA Pass AAA Pass\nnote");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->ratio, "4.6 : 1");
    ASSERT_EQ(c->rows.size(), 2u);
    EXPECT_EQ(c->rows[0].label, "Normal text");
    EXPECT_EQ(c->rows[0].levels,
              (std::vector<std::pair<std::string, bool>>{{"AA", true}, {"AAA", false}}));
    EXPECT_FALSE(S::contrast("Normal text  AA Pass"));
}

}  // namespace
}  // namespace quorvant
