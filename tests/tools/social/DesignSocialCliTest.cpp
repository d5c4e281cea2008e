// The design and social tools through the built quorvant program: worked examples, error
// sentences and exit codes as a user meets them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TestSupport.hpp"

namespace {

struct Outcome {
    std::string out, err;
    // Not an exit code the tests expect, so an outcome that was never filled in can't pass for
    // success.
    int code = -1;
};

// Input is apart from the arguments because a case can give its text with -t or feed it to the
// program.
Outcome run(const std::vector<std::string>& args, const std::optional<std::string>& input = {}) {
    quorvant::testing::ProgramOptions options;
    options.input = input;
    auto r = quorvant::testing::runProgram(QUORVANT_BIN, args, options);
    return {std::move(r.out), std::move(r.err), r.code};
}

TEST(DesignSocialCliTest, WorkedExamples) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> input;
        std::string out;
    };
    // Worked numbers: each tint moves a further 15% towards white, so red goes 0, 38 (26 hex), 77
    // (4D); shades scale down likewise, green 112 to 95 (5F). The clamp slope is 32 px over 1065
    // px of viewport, 3.005vw. At 300 DPI, 1920 px are 6.40 inches.
    const std::vector<Case> cases = {
        {{"run", "palette.shades", "-t", "#0070F3"},
         {},
         "Tints   #2685F5  #4D9BF7  #73B0F8  #99C6FA  #BFDBFC\nShades  #005FCF  #004EAA  #003E86  "
         "#002D61  "
         "#001C3D\n"},
        {{"run", "css.clamp"}, {}, "font-size: clamp(1rem, 0.296rem + 3.005vw, 3rem);\n"},
        {{"run", "css.radius", "-p", "br=0"}, {}, "border-radius: 12px 12px 0px 12px;\n"},
        {{"run", "aspect"},
         {},
         "Ratio      16:9 (1.778:1)\nNew size   1280 × 720\nPixels     2.07 MP\n"},
        {{"run", "aspect.dpi"}, {}, "6.40 × 3.60 in\n16.3 × 9.1 cm\nat 300 DPI\n"},
        {{"run", "hashtags.tags"},
         "new york, summer 2024\nbeach,beach",
         "#NewYork #Summer2024 #Beach\n"},
        {{"run", "hashtags.dedupe", "-t", "#a #b #A c"}, {}, "#a #b c\n"},
        {{"run", "thread", "-t", "Short enough."}, {}, "Short enough.\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.args, c.input);
        // The second argument names the tool in failure messages, so each case needs at least two
        // arguments.
        EXPECT_EQ(o.code, 0) << c.args[1] << o.err;
        EXPECT_EQ(o.out, c.out) << c.args[1];
    }
    const Outcome limits = run({"run", "limits", "-t", "Hello world"});
    // Only the first row is compared: 280 - 11 leaves 269.
    EXPECT_EQ(limits.out.substr(0, limits.out.find('\n')),
              "X post                   11 / 280  269 left");
    EXPECT_NE(limits.out.find("\n\nSMS                  11 chars · 1 message (GSM)"),
              std::string::npos);
}

TEST(DesignSocialCliTest, ErrorSentences) {
    // 300 is below the minimum viewport in use when none is given.
    const Outcome viewport = run({"run", "css.clamp", "-p", "maxVw=300"});
    EXPECT_EQ(viewport.code, 1);
    EXPECT_EQ(viewport.err, "Max viewport must be larger than min viewport.\n");
    // The sentence goes to the error stream only, which keeps standard output free for results.
    EXPECT_TRUE(viewport.out.empty());
    // A colour that can't be read is asked for again: no result for a script to take.
    const Outcome colour = run({"run", "palette.scale"}, "not a colour");
    EXPECT_EQ(colour.code, 1);
    EXPECT_EQ(colour.err, "Couldn’t read that color.\n");
    EXPECT_TRUE(colour.out.empty());
}

}  // namespace
