// Every result view in both appearances, saved under the build folder's screens for a person to
// judge: results-<view>-<light|dark>.png.
#include <gtest/gtest.h>

#include "ResultTestSupport.hpp"
#include "app/results/RegexHighlight.hpp"
#include "app/results/VisualOutput.hpp"

namespace quorvant::app::results {
namespace {

using namespace quorvant::testing;

// One picture to take. The name becomes part of the file name, so two shots with the same name
// would overwrite each other.
struct Shot {
    const char* name;
    VisualOutput::Request request;
};

// Builds a text of n lines. The callback gets an index from 0, and the last line ends in a newline
// as well; n of 0 gives an empty text.
std::string lines(int n, const std::function<std::string(int)>& line) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line(i) + "\n";
    return out;
}

// The samples, each a request with the tool, its action, its output, its input, its parameters and
// a last list of names. VisualOutput::choose picks the view from these alone, so a sample has to
// look like real output of its tool to end up in the view its name promises. Several tools appear
// more than once because the shape of their output or the action leads to another look.
std::vector<Shot> shots() {
    // The contrast sample leaves the input empty and gives its colours as parameters, with their
    // names in the last list of the request.
    Params contrast{{"fg", "#1E3A8A"}, {"bg", "#DBEAFE"}};
    // Matches addresses ending in .com, so two of the three in the regex sample's text are marked
    // and the .org one stays plain for comparison.
    Params regex{{"pattern", "\\b\\w+@\\w+\\.com\\b"}, {"i", "1"}};
    return {
        {"hero", {"uuid", "v4", "7f9c2ba4-e88f-4c5a-9b41-7a3c2e1d5f60", "", {}, {}}},
        {"keyvalue",
         {"sysinfo",
          "system",
          "OS        Debian 12\nKernel    6.1.0\nCPU       8 cores\nMemory    24 GB",
          "",
          {},
          {}}},
        {"list",
         {"uuid",
          "v4",
          lines(8, [](int i) { return "item-" + std::to_string(i + 1) + " 5c1e0a"; }),
          "",
          {},
          {}}},
        {"swatches-strip",
         {"palette",
          "shades",
          "50 #EFF6FF\n100 #DBEAFE\n300 #93C5FD\n500 #3B82F6\n700 #1D4ED8\n900 #1E3A8A",
          "",
          {},
          {}}},
        {"swatches-grouped",
         {"palette",
          "harmony",
          "Complementary: #3B82F6 #F6AF3B\nTriadic: #3B82F6 #F63B82 #82F63B",
          "",
          {},
          {}}},
        {"diff",
         {"diff",
          "lines",
          "2 added, 1 removed\n  first line\n- old second\n+ new second\n+ added third\n  \n  last",
          "",
          {},
          {}}},
        {"bars", {"frequency", "words", "the 42%\nand 30%\nof 18%\nto 10%", "", {}, {}}},
        {"table",
         {"mock",
          "csv",
          "name,email,city\nAda,ada@example.com,London\nGrace,grace@example.com,New "
          "York\nLinus,,Helsinki",
          "",
          {},
          {}}},
        {"color",
         {"color",
          "convert",
          "HEX   #3B82F6\nRGB   rgb(59, 130, 246)\nHSL   hsl(217, 91%, 60%)\nName  blue",
          "",
          {},
          {}}},
        {"contrast",
         {"contrast",
          "check",
          "8.59 : 1\nNormal text  AA Pass  AAA Pass\nLarge text  AA Pass  AAA Pass\nUI components  "
          "AA Pass",
          "",
          contrast,
          {"fg", "bg"}}},
        {"strength",
         {"strength",
          "check",
          "Strong\n78.2 bits of entropy\nLength          14\nCharacter sets  4\nCrack time      "
          "centuries",
          "",
          {},
          {}}},
        {"css-gradient",
         {"css",
          "gradient",
          "background: linear-gradient(135deg, #FF7A59 0%, #7928CA 50%, #0070F3 100%);",
          "",
          {},
          {}}},
        {"css-shadow",
         {"css",
          "shadow",
          "box-shadow: 0px 1px 2px 0px rgba(0, 0, 0, 0.08), 0px 8px 24px -4px rgba(0, 0, 0, 0.18);",
          "",
          {},
          {}}},
        {"css-radius", {"css", "radius", "border-radius: 24px;", "", {}, {}}},
        {"css-glass",
         {"css",
          "glass",
          "background: rgba(255, 255, 255, 0.15);\nbackdrop-filter: blur(12px);\nborder: 1px solid "
          "rgba(255, 255, 255, 0.25);\nborder-radius: 12px;",
          "",
          {},
          {}}},
        {"css-neumorph",
         {"css",
          "neumorph",
          "background: #E0E5EC;\nbox-shadow: 8px 8px 16px #BEC3C9, -8px -8px 16px #FFFFFF;",
          "",
          {},
          {}}},
        {"css-brutal",
         {"css",
          "brutal",
          "background: #FFD166;\nborder: 3px solid #000000;\nbox-shadow: 6px 6px 0 #000000;",
          "",
          {},
          {}}},
        {"typescale",
         {"css",
          "typescale",
          "--step--1: 13.3px;\n--step-0: 16px;\n--step-1: 20px;\n--step-2: 25px;\n--step-3: "
          "31.3px;\n--step-4: 39.1px;\n--step-5: 96px;",
          "",
          {},
          {}}},
        {"markdown",
         {"markdown",
          "toHTML",
          "",
          "# Release notes\n\nThe **new** viewer shows `code`, *emphasis* and ~~old~~ text.\n\n## "
          "Changes\n- Faster tables\n  - nested by two spaces\n- Links: "
          "[site](https://example.com) and [local](file:///etc/passwd)\n> Quoted with a "
          "bar\n---\n### Small heading\n1. numbered lines stay paragraphs",
          {},
          {}}},
        {"regex",
         {"regex",
          "matches",
          "2 matches\n\nada@example.com\ngrace@example.com",
          "Write to ada@example.com or GRACE@example.com, not linus@example.org.",
          regex,
          {}}},
    };
}

// Passing means that a view was available and a picture was saved; how it looks is left to the
// person who opens it.
TEST(ResultScreensTest, EveryViewInBothAppearances) {
    for (const auto appearance : {design::Appearance::light, design::Appearance::dark}) {
        for (const auto& shot : shots()) {
            // A new recorder and host for each picture, so no state or size carries over from the
            // view before.
            Recorder r;
            Host host(appearance);
            const auto visual = VisualOutput::choose(shot.request);
            // An EXPECT, so one missing view is reported without stopping the pictures of the
            // others.
            EXPECT_TRUE(visual.available()) << shot.name;
            // Asks for reduced motion, with which the strength meter is full at once. With motion
            // on, the picture would catch it still gray at the start of its fade.
            QWidget* view = host.hold(visual.build(r.env(true)));
            // This view starts with unmarked text and searches on a worker, so a picture taken
            // right away would lack the marks and the final count.
            if (auto* regex = dynamic_cast<RegexHighlight*>(view)) {
                // Unlike the EXPECTs around it, a timeout here ends the whole test, and the
                // remaining pictures aren't taken.
                ASSERT_TRUE(waitUntil([&] { return regex->finished(); }));
                // The contents changed when the search ended, after the host had laid the view
                // out, so the layout is done again before the picture.
                host.relayout();
            }
            // Takes the host, not the bare view, so the surroundings in the chosen appearance are
            // in the picture too.
            EXPECT_TRUE(screenshot(&host, QString::fromLatin1(shot.name))) << shot.name;
        }
    }
}

}  // namespace
}  // namespace quorvant::app::results
