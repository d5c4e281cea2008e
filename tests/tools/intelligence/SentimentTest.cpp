// English sentiment by rules and the installed word list: the rules one by one on short phrases,
// the report's labels and per-paragraph lines, and the tool's answer for other languages.
#include <gtest/gtest.h>

#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"
#include "tools/intelligence/Sentiment.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// Scores come from the installed word list, so the expected numbers below depend on its weights as
// well as on the rules.
double score(const std::string& text) {
    return sentiment::compound(text, sentiment::installedLexicon());
}

}  // namespace

TEST(Sentiment, RulesMoveTheScoreTheRightWay) {
    EXPECT_NEAR(score("I love this wonderful product!"), 0.85, 0.02);
    EXPECT_NEAR(score("The delivery was terrible and support was not helpful."), -0.41, 0.02);
    // Exact, not near: a text with no sentiment must give zero itself, not a small remainder.
    EXPECT_EQ(score("The meeting is on Tuesday at the office."), 0);
    // The pairs fix only the order of two scores, not their size. In "bad but good" against "good
    // but bad" the words are the same, so only their place around "but" can decide.
    struct Case {
        const char* stronger;
        const char* weaker;
    };
    // Each pair: the first scores higher than the second.
    for (const Case& c : std::initializer_list<Case>{
             {"good", "not good"},
             {"very good", "good"},
             {"good", "slightly good"},
             {"GOOD product", "good product"},
             {"good!!!", "good"},
             {"bad but good", "good but bad"},
             {"good", "good but slow"},
             {"It isn\u2019t bad", "It is bad"},
             {"not bad", "bad"},
         })
        EXPECT_GT(score(c.stronger), score(c.weaker)) << c.stronger << " / " << c.weaker;
    // The pair above would also pass if negation merely weakened the word; here the sign has to
    // flip.
    EXPECT_LT(score("not good"), 0);
    EXPECT_LT(score("bad!!!!!!!!"), score("bad"));
    // Exclamation marks stop counting by the fourth, so eight score exactly the same as four.
    EXPECT_EQ(score("bad!!!!!!!!"), score("bad!!!!"));
    EXPECT_GT(score("good good good great excellent amazing love"), 0.9);
    // More praise and more marks may approach 1 but must not pass it, since the report prints a
    // range of −1 to +1.
    EXPECT_LE(score("good good good great excellent amazing love best!!!!"), 1);
}

TEST(Sentiment, ReportLabelsTheAverageAndListsParagraphs) {
    auto run = [](const std::string& text) {
        return runText("language", "sentiment", ToolInput::makeText(text));
    };
    // A single paragraph gives the headline alone, with no list below it.
    EXPECT_EQ(run("I love this wonderful product!"), "Positive (+0.85 on \u22121\u2026+1)");
    EXPECT_EQ(run("The delivery was terrible and support was not helpful."),
              "Negative (-0.41 on \u22121\u2026+1)");
    // Zero carries a plus sign too.
    EXPECT_EQ(run("The meeting is on Tuesday at the office."),
              "Neutral (+0.00 on \u22121\u2026+1)");
    // The headline averages the paragraphs: (0.64 - 0.77) / 2 is about -0.07, still labelled
    // neutral. The blank line gets no entry, and outer spaces are trimmed.
    EXPECT_EQ(run("I love it.\n\n  This is awful and I hate it.  \n"),
              "Neutral (-0.07 on \u22121\u2026+1)\n\n+0.64  I love it.\n-0.77  This is awful and "
              "I hate it.");
    const std::string longLine = "Great " + std::string(100, 'x');
    // One newline is enough to split paragraphs. The average is (0.44 + 0.62) / 2 = 0.53, and the
    // long line is cut to 80 characters without an ellipsis.
    EXPECT_EQ(
        run("Good.\n" + longLine),
        "Positive (+0.53 on \u22121\u2026+1)\n\n+0.44  Good.\n+0.62  " + longLine.substr(0, 80));
    EXPECT_EQ(errorMessage([&] { run("Esto es muy bueno y me encanta mucho este producto."); }),
              "Sentiment is available for English only.");
}
