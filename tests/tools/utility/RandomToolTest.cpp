/*
 * Checks RandomTool by what must be true whichever values it draws: ranges, row counts, sums and
 * membership, with exact text where the parameters leave a single outcome. No seed is set, so an
 * assertion that relies on one particular draw would fail now and then. draw runs a mode and hands
 * back its text, lines cuts that text into rows for indexing or sorting, and refusal turns a
 * thrown ToolError into its message, to be compared like a result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "TestHostileInputs.hpp"
#include "tools/utility/RandomTool.hpp"

using namespace quorvant;

namespace {

// Parameters left out fall back to the tool's defaults, so an empty map for "number" still draws
// from 1 to 100.
std::string draw(const std::string& mode, std::map<std::string, std::string> params,
                 const std::string& input = "") {
    RandomTool tool;
    return tool.perform(ToolInput::makeText(input), mode, Params(std::move(params)), ToolContext{})
        .text();
}

// Empty rows are kept because the team checks index past the blank row between teams. "5\n5" gives
// two rows and "" gives one empty row.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

std::string refusal(const std::string& mode, std::map<std::string, std::string> params) {
    try {
        draw(mode, std::move(params));
    } catch (const ToolError& e) {
        // A fatal ASSERT_EQ would not compile here, as it needs a function that returns void.
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        return e.what();
    }
    // Matches no expected message, so a draw that goes through without an error fails the
    // comparison.
    return "(no error)";
}

TEST(RandomTool, Declaration) {
    RandomTool tool;
    EXPECT_FALSE(tool.needsInput());
    EXPECT_EQ(tool.inputKind().kind, InputKind::Kind::text);
    Params defaults = tool.defaultParams();
    EXPECT_EQ(defaults["min"], "1");
    EXPECT_EQ(defaults["max"], "100");
    EXPECT_EQ(defaults["unique"], "1");
}

TEST(RandomTool, NumbersStayInRange) {
    for (int i = 0; i < 200; ++i) {
        long v = std::stol(draw("number", {}));
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 100);
    }
    EXPECT_EQ(draw("number", {{"min", "5"}, {"max", "5"}}), "5");
    EXPECT_EQ(draw("number", {{"min", "5"}, {"max", "5"}, {"count", "2"}, {"unique", "0"}}),
              "5\n5");
    // A count of 0 still yields one number.
    EXPECT_EQ(draw("number", {{"min", "-3"}, {"max", "-3"}, {"count", "0"}}), "-3");
}

TEST(RandomTool, UniqueNumbersCoverTheWholeRange) {
    std::vector<std::string> got =
        lines(draw("number", {{"min", "1"}, {"max", "10"}, {"count", "10"}}));
    // Ten unique draws from ten values must be a permutation. The order is numeric because as text
    // "10" would come before "2".
    std::sort(got.begin(), got.end(), [](auto& a, auto& b) { return std::stoi(a) < std::stoi(b); });
    EXPECT_EQ(got, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
}

TEST(RandomTool, ExtremeRangesDrawWithoutOverflow) {
    const std::string full = draw("number", {{"min", "-1e30"}, {"max", "1e30"}, {"count", "3"}});
    // 1e30 lies far beyond a 64-bit integer, whose top is about 9.2e18, so the test pins the
    // number of rows and not their values.
    EXPECT_EQ(lines(full).size(), 3u);
    const std::string top = draw("number", {{"min", "9.2e18"}, {"max", "1e30"}, {"count", "2"}});
    EXPECT_EQ(lines(top).size(), 2u);
}

TEST(RandomTool, Refusals) {
    EXPECT_EQ(refusal("number", {{"min", "10"}, {"max", "1"}}), "Min must be ≤ max.");
    // The count is over the limit as well, but the range error wins.
    EXPECT_EQ(refusal("number", {{"min", "10"}, {"max", "1"}, {"count", "1e9"}}),
              "Min must be ≤ max.");
    EXPECT_EQ(refusal("number", {{"min", "5"}, {"max", "5"}, {"count", "2"}}),
              "Range too small for 2 unique numbers.");
    // pick and teams get empty input here and still report the count, so the limit is applied
    // before the input is looked at.
    for (const std::string mode : {"number", "dice", "coin", "pick", "teams"})
        EXPECT_EQ(refusal(mode, {{"count", "1e12"}}), "How many can be at most 1000.") << mode;
    RandomTool tool;
    try {
        tool.run("", "cards");
        ADD_FAILURE();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unknownMode);
    }
}

TEST(RandomTool, Dice) {
    // One side is raised to two, hence a possible "2".
    std::string one = draw("dice", {{"sides", "1"}});
    EXPECT_TRUE(one == "1" || one == "2") << one;
    const std::vector<std::string> rolls = lines(draw("dice", {{"count", "3"}}));
    ASSERT_EQ(rolls.size(), 2u);
    int a, b, c, total;
    ASSERT_EQ(sscanf(rolls[0].c_str(), "%d  %d  %d", &a, &b, &c), 3) << rolls[0];
    ASSERT_EQ(sscanf(rolls[1].c_str(), "Total %d", &total), 1) << rolls[1];
    EXPECT_EQ(a + b + c, total);
    for (int roll : {a, b, c}) EXPECT_TRUE(roll >= 1 && roll <= 6);
    // Sums past 64 bits are still written exactly.
    const std::vector<std::string> big =
        lines(draw("dice", {{"count", "1000"}, {"sides", "9e18"}}));
    ASSERT_EQ(big.size(), 2u);
    // A thousand rolls averaging 4.5e18 add up to about 4.5e21, which has 22 digits against the 19
    // of the largest signed 64-bit value.
    EXPECT_GT(big[1].size(), std::string("Total 9223372036854775807").size());
}

TEST(RandomTool, Coins) {
    std::string one = draw("coin", {});
    EXPECT_TRUE(one == "Heads" || one == "Tails") << one;
    const std::vector<std::string> many = lines(draw("coin", {{"count", "3"}}));
    ASSERT_EQ(many.size(), 2u);
    int heads = 0;
    for (std::size_t at = 0; (at = many[0].find("Heads", at)) != std::string::npos; ++at) ++heads;
    EXPECT_EQ(many[1], std::to_string(heads) + " heads, " + std::to_string(3 - heads) + " tails");
}

TEST(RandomTool, PickReadsTrimmedNonBlankLines) {
    const std::string input = "  Ann \n\n\t\nBob\t\n";
    // With unique left on, asking for 5 of 2 items gives both once instead of an error.
    std::vector<std::string> both = lines(draw("pick", {{"count", "5"}}, input));
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::string>{"Ann", "Bob"}));
    std::vector<std::string> repeats =
        lines(draw("pick", {{"count", "6"}, {"unique", "0"}}, input));
    EXPECT_EQ(repeats.size(), 6u);
    for (const auto& r : repeats) EXPECT_TRUE(r == "Ann" || r == "Bob") << r;
    // Trimming takes spaces and tabs but leaves the carriage return.
    EXPECT_EQ(draw("pick", {}, "Carol\r\n"), "Carol\r");
    // An empty list is answered with a hint as ordinary text; a ToolError would escape draw.
    EXPECT_EQ(draw("pick", {}, " \n\t\n"), "Type one item per line in the input.");
    EXPECT_EQ(draw("teams", {}, "\n\n"), "Type one name per line in the input.");
}

TEST(RandomTool, TeamsAreDealtRoundRobin) {
    const std::string six = draw("teams", {{"count", "2"}}, "a\nb\nc\nd\ne\nf");
    std::vector<std::string> rows = lines(six);
    // Two headers, six members and one blank row between the teams make nine.
    ASSERT_EQ(rows.size(), 9u) << six;
    EXPECT_EQ(rows[0], "Team 1");
    EXPECT_EQ(rows[4], "");
    EXPECT_EQ(rows[5], "Team 2");
    std::set<std::string> members;
    for (int i : {1, 2, 3, 6, 7, 8}) {
        EXPECT_TRUE(rows[i].starts_with("  ")) << rows[i];
        members.insert(rows[i].substr(2));
    }
    EXPECT_EQ(members.size(), 6u);

    const std::string five = draw("teams", {{"count", "5"}}, "x\ny\nz");
    rows = lines(five);
    EXPECT_EQ(rows[0], "Team 1");
    // Three names leave teams 4 and 5 empty: the header's newline is followed by no member, then
    // by the blank row.
    EXPECT_TRUE(five.ends_with("\n\nTeam 4\n\n\nTeam 5\n")) << five;
    EXPECT_EQ(lines(draw("teams", {{"count", "0"}}, "x\ny\nz"))[0], "Team 1");
    // A count of 1 is raised to two teams.
    EXPECT_NE(draw("teams", {{"count", "1"}}, "x\ny\nz").find("Team 2"), std::string::npos);
}

TEST(RandomTool, HostileInputs) {
    quorvant::testing::runHostile(RandomTool());
}

}  // namespace
