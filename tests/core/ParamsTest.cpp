/*
 * Checks how parameter values kept as text are read back as numbers, whole numbers and flags, how
 * numbers are turned into text, and how parameters, modes, errors and inputs are built. The
 * reading tests store one text under the id "v" and ask for it in different forms, so each row
 * pins down one rule of the parser. The last test is about sharing instead: threads read copies of
 * two declarations at the same time, and a counter shows how often their lists were looked up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "core/tool/ToolValues.hpp"

using namespace quorvant;

namespace {

Params one(const std::string& value) {
    return Params({{"v", value}});
}

struct NumberCase {
    std::string text;
    double number;
    std::int64_t integer;
};

// googletest finds this overload by argument lookup and uses it to print a row, so a failing case
// shows its text in brackets, where leading and trailing blanks can be seen.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << "[" << c.text << "]";
}

class ParamsNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParamsNumberTest, ReadsNumbersAndWholeNumbers) {
    const auto& c = GetParam();
    Params p = one(c.text);
    EXPECT_DOUBLE_EQ(p.number("v"), c.number) << "text: [" << c.text << "]";
    EXPECT_EQ(p.integer("v"), c.integer) << "text: [" << c.text << "]";
}

// Commas are dropped wherever they stand, so "1234,,.5" is 1234.5. Tabs, no-break and ideographic
// spaces are trimmed at the ends, but a line break or an inner space makes the whole text read as
// 0, as a trailing unit does. Whole numbers round halves away from zero: 2.5 gives 3, -2.5 gives
// -3, while 0.49 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ParamsNumberTest,
    ::testing::Values(NumberCase{"1,234.5", 1234.5, 1235}, NumberCase{"1234,,.5", 1234.5, 1235},
                      NumberCase{"  42\t", 42, 42}, NumberCase{"\u00a042\u3000", 42, 42},
                      NumberCase{"42\n", 0, 0}, NumberCase{"\n42", 0, 0}, NumberCase{"1 000", 0, 0},
                      NumberCase{"12px", 0, 0}, NumberCase{"", 0, 0}, NumberCase{"1e3", 1000, 1000},
                      NumberCase{"2.5", 2.5, 3}, NumberCase{"-2.5", -2.5, -3},
                      NumberCase{"0.49", 0.49, 0}, NumberCase{"abc", 0, 0},
                      NumberCase{"0x10", 16, 16}, NumberCase{"+7", 7, 7}, NumberCase{".5", 0.5, 1},
                      NumberCase{"5.", 5, 5}));

// Finite values beyond 64 bits stop at the nearest limit, while infinity and NaN become 0 as whole
// numbers. 9223372036854775808 is 2^63, one more than the largest value, so it tests the exact
// edge where a plain cast would overflow.
TEST(ParamsTest, OutOfRangeWholeNumbersAreClampedOrZero) {
    EXPECT_EQ(one("1e30").integer("v"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(one("-1e30").integer("v"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(one("inf").integer("v"), 0);
    EXPECT_EQ(one("nan").integer("v"), 0);
    EXPECT_EQ(one("9223372036854775808").integer("v"), std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(std::isinf(one("inf").number("v")));
}

TEST(ParamsTest, AbsentIdReadsAsEmptyZeroFalse) {
    Params p;
    EXPECT_EQ(p["x"], "");
    EXPECT_EQ(p.string("x"), "");
    EXPECT_EQ(p.number("x"), 0);
    EXPECT_EQ(p.integer("x"), 0);
    EXPECT_FALSE(p.flag("x"));
    EXPECT_FALSE(p.has("x"));
}

// Case is ignored but blanks are not trimmed, unlike in number reading: " 1" and "true " are both
// false.
TEST(ParamsTest, Flags) {
    for (const char* yes : {"1", "true", "TRUE", "Yes", "ON", "on"})
        EXPECT_TRUE(one(yes).flag("v")) << yes;
    for (const char* no : {" 1", "y", "0", "", "true ", "off"})
        EXPECT_FALSE(one(no).flag("v")) << no;
}

// A value set to empty text still counts as present, which is what lets a user's cleared field
// differ from one never given.
TEST(ParamsTest, WritingKeepsEmptyValuesAndEqualityIgnoresOrder) {
    Params a;
    a.set("x", "");
    EXPECT_TRUE(a.has("x"));
    a.set("y", "2");
    Params b;
    b.set("y", "2");
    b.set("x", "");
    EXPECT_EQ(a, b);
    b.set("x", "1");
    EXPECT_NE(a, b);
}

// Whole numbers below 1e15 in size are written in full, larger ones with an exponent, and negative
// zero loses its sign.
TEST(ParamsTest, Format) {
    EXPECT_EQ(Params::format(20), "20");
    EXPECT_EQ(Params::format(-3), "-3");
    EXPECT_EQ(Params::format(-0.0), "0");
    EXPECT_EQ(Params::format(1e15 - 1), "999999999999999");
    EXPECT_EQ(Params::format(0.5), "0.5");
    EXPECT_EQ(Params::format(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(Params::format(1e15), "1e+15");
    EXPECT_EQ(Params::format(-1e15), "-1e+15");
    // Text must read back as exactly the same double, down to 5e-324, the smallest positive one;
    // hence EXPECT_EQ and not a tolerance.
    for (double x : {1e15, 1e300, 1e-7, 123.456, -0.0001, 5e-324}) {
        EXPECT_EQ(Params::readNumber(Params::format(x)), x) << Params::format(x);
    }
    EXPECT_EQ(Params::format(std::numeric_limits<double>::infinity()), "inf");
}

TEST(ParamsTest, ParameterFactories) {
    EXPECT_EQ(ToolParameter::toggle("t", "T", true).defaultValue, "1");
    EXPECT_EQ(ToolParameter::toggle("t", "T", false).defaultValue, "0");
    EXPECT_EQ(
        ToolParameter::choice("c", "C", {ToolMode("a", "A"), ToolMode("b", "B")}).defaultValue,
        "a");
    // A default named by the caller is kept even when no option has that id.
    EXPECT_EQ(ToolParameter::choice("c", "C", {ToolMode("a", "A")}, "b").defaultValue, "b");
    EXPECT_EQ(ToolParameter::choice("c", "C", {}).defaultValue, "");
    EXPECT_EQ(ToolParameter::number("n", "N", 0.25, 0, 1, 0.05).defaultValue, "0.25");
    EXPECT_EQ(ToolParameter::number("n", "N", 20, 0, 100, 1).defaultValue, "20");
    EXPECT_EQ(ToolParameter::secret("s", "S").defaultValue, "");
    auto scoped = ToolParameter::text("x", "X", "", "", std::set<std::string>{"a"});
    EXPECT_TRUE(scoped.showsIn("a"));
    EXPECT_FALSE(scoped.showsIn("b"));
    // An empty set of modes hides the parameter everywhere, whereas leaving the set out shows it
    // in any mode.
    auto hidden = ToolParameter::text("x", "X", "", "", std::set<std::string>{});
    EXPECT_FALSE(hidden.showsIn("a"));
    EXPECT_TRUE(ToolParameter::text("x", "X", "").showsIn("anything"));
}

TEST(ToolValuesTest, ModesErrorsInputs) {
    EXPECT_NE(ToolMode("a", "A"), ToolMode("a", "B"));
    EXPECT_EQ(ToolError::unknownMode("x").errorDescription(), "Unknown mode \u201cx\u201d.");
    EXPECT_STREQ(ToolError::failed("Boom.").what(), "Boom.");
    EXPECT_EQ(ToolError::failed("a"), ToolError::failed("a"));
    EXPECT_FALSE(ToolError::failed("a") == ToolError::invalidInput("a"));
    EXPECT_EQ(ToolInput::makeFiles({"/a"}).text(), "");
    EXPECT_TRUE(ToolInput::makeText("t").files().empty());
    EXPECT_EQ(ToolInput::makeNone().kind(), ToolInput::Kind::none);
}

}  // namespace

// Declarations that read the system (installed voices, MIME types) are found once, on the first
// read, whichever copy of the declaration and whichever thread reads first.
TEST(ToolValuesTest, FoundListsAreFoundOnceOnFirstRead) {
    // Atomic because the two lookups may run on different reader threads. It is declared before
    // the declarations whose lambdas refer to it, so it outlives them.
    std::atomic<int> finds = 0;
    const ToolParameter voice = ToolParameter::choice(
        "voice", "Voice",
        [&finds] {
            ++finds;
            return std::vector<ToolMode>{{"", "System default"}, {"en", "English"}};
        },
        std::string());
    const InputKind kind = InputKind::files(
        [&finds] {
            ++finds;
            return std::vector<FileType>{FileType::pdf()};
        },
        true);
    EXPECT_EQ(finds, 0);
    EXPECT_EQ(voice.defaultValue, "");
    EXPECT_TRUE(kind.isFiles());
    EXPECT_TRUE(kind.multiple);

    // Copied before anything has read the lists, so the copies must share the later result with
    // their originals instead of looking it up again.
    const ToolParameter copy = voice;
    const InputKind kindCopy = kind;
    std::vector<std::thread> readers;
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        readers.emplace_back([&, i] {
            const auto& p = i % 2 ? copy : voice;
            EXPECT_EQ(std::get<ToolParameter::Choice>(p.kind).options().size(), 2u);
            EXPECT_EQ((i % 2 ? kindCopy : kind).types(), std::vector<FileType>{FileType::pdf()});
        });
    }
    for (auto& t : readers) t.join();
    // Two lookups, one for each list, although eight threads read both.
    EXPECT_EQ(finds, 2);
}
