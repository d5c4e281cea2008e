// The tools' own result pictures offscreen: colour, contrast, strength, CSS samples, the type
// scale, the Markdown preview (and which links it lets open) and the regex highlight, whose
// matching must never hold up the window.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "ResultTestSupport.hpp"
#include "app/results/MarkdownPreview.hpp"
#include "app/results/RegexHighlight.hpp"
#include "app/results/ToolViews.hpp"
#include "app/results/VisualOutput.hpp"

namespace quorvant::app::results {
namespace {

using namespace quorvant::testing;
using Block = MarkdownPreview::Block;
using BK = MarkdownPreview::Block::Kind;

// Feeds the bits in as the second line of the tool's output, then checks the colour, the text and
// the meter against one table, with values on both sides of each limit.
TEST(StrengthResultTest, ColourBitsAndMeterFollowTheThresholds) {
    struct Case {
        double bits;
        Token token;
        const char* text;
        int segments;
    };
    // Red lies below 40 bits, amber from 40 and green from 64. The text drops the fraction, so
    // 39.9 reads "39 bits" and stays red. The meter's limits are separate: its segments fit a
    // quarter of 128 bits each, rounded up, so 32 bits fill one, 39.9 fill two, 64 still two and
    // 64.5 three.
    const std::vector<Case> cases = {
        {0, Token::red, "0 bits", 0},       {20, Token::red, "20 bits", 1},
        {32, Token::red, "32 bits", 1},     {39.9, Token::red, "39 bits", 2},
        {40, Token::amber, "40 bits", 2},   {63.9, Token::amber, "63 bits", 2},
        {64, Token::green, "64 bits", 2},   {64.5, Token::green, "64 bits", 3},
        {96.1, Token::green, "96 bits", 4}, {200, Token::green, "200 bits", 4},
    };
    Recorder r;
    for (const auto& c : cases) {
        const std::string output = "Verdict\n" + Params::format(c.bits) + " bits";
        StrengthResult view(output, r.env(true));
        EXPECT_EQ(view.strengthToken(), c.token) << c.bits;
        EXPECT_EQ(view.bitsText(), QString::fromLatin1(c.text)) << c.bits;
        // The share is capped at 1 before it reaches the meter, so 200 bits fill the same four
        // segments as 128 would.
        EXPECT_EQ(StrengthMeter::filledFor(std::min(1.0, c.bits / 128)), c.segments) << c.bits;
    }
}

// Runs the same output twice, first with reduced motion, where the final state must be there at
// once, then without it, where the test drives the animation by hand through the recorder's clock.
TEST(StrengthResultTest, MeterFillsAtOnceWithReducedMotionElseFadesIn) {
    const std::string output = "Strong\n80 bits of entropy\nLength  14\nClasses  4";
    {
        Recorder r;
        Host host;
        auto* view = host.hold(new StrengthResult(output, r.env(true)));
        EXPECT_EQ(view->meter()->shown(), 1);
        // 80 of 128 bits is 0.625, or 2.5 of 4 segments, rounded up to 3. Index 2 is thus the last
        // green segment and index 3 the first gray one.
        EXPECT_EQ(view->meter()->segmentColor(2), tokenColor(Token::green, view));
        EXPECT_EQ(view->meter()->segmentColor(3), tokenColor(Token::gray200, view));
    }
    Recorder r;
    Host host;
    auto* view = host.hold(new StrengthResult(output, r.env(false)));
    EXPECT_EQ(view->meter()->segmentColor(0), tokenColor(Token::gray200, view));
    int elapsed = 0;
    // Adds up the delays of the pending timers while firing them, so the animation is measured
    // without real waiting. The bound of 1000 ends the loop if the view keeps scheduling new
    // steps.
    while (!r.clock.pending.empty() && elapsed < 1000) {
        elapsed += r.clock.pending.front().first;
        r.clock.fire();
    }
    // The total is compared exactly, so a change to the length of the fade or to its delays has to
    // be made here too.
    EXPECT_EQ(elapsed, 350);
    EXPECT_EQ(view->meter()->segmentColor(0), tokenColor(Token::green, view));
}

// A verdict with nothing after it must not leave an empty area under the card, so both the
// remainder and the grid are null. Labelled lines bring the grid.
TEST(StrengthResultTest, BelowTheCardTheRemainderOrNothing) {
    Recorder r;
    StrengthResult alone("Weak\n", r.env(true));
    EXPECT_EQ(alone.remainder(), nullptr);
    EXPECT_EQ(alone.grid(), nullptr);
    StrengthResult labelled("Fair\nEntropy  50 bits\nLength  9\nCrack time  days", r.env(true));
    EXPECT_NE(labelled.grid(), nullptr);
}

// The two colours are read from the input, while the ratio and the pills come from the output,
// which is the same for each case.
TEST(ContrastResultTest, ColoursComeFromTheInputWithDefaults) {
    struct Case {
        const char* input;
        QColor fg, bg;
        const char* line;
    };
    // Surrounding spaces are ignored. A single colour is taken as the foreground on white, and
    // with none the pair is black on white. The label is written in capitals even when the input
    // wasn't.
    const std::vector<Case> cases = {
        {"#112233 #FAFAFA ", QColor(0x11, 0x22, 0x33), QColor(0xFA, 0xFA, 0xFA),
         "#112233 on #FAFAFA"},
        {" #abcdef", QColor(0xAB, 0xCD, 0xEF), Qt::white, "#ABCDEF on #FFFFFF"},
        {" ", Qt::black, Qt::white, "#000000 on #FFFFFF"},
    };
    for (const auto& c : cases) {
        // The last line has no label before its verdict, yet its pill counts: two from the second
        // line and one from the third make the three expected below.
        ContrastResult view(c.input, "4.54 : 1\nNormal text  AA Pass  AAA Fail\n  AA Pass");
        EXPECT_EQ(view.foreground().rgb(), c.fg.rgb()) << c.input;
        EXPECT_EQ(view.background().rgb(), c.bg.rgb()) << c.input;
        EXPECT_EQ(view.colorsText(), QString::fromLatin1(c.line));
        EXPECT_EQ(view.ratioText(), QStringLiteral("4.54 : 1"));
        // Must be an ASSERT, as the lines below index into the list.
        ASSERT_EQ(view.pills().size(), 3u);
        EXPECT_EQ(view.pills()[0]->text(), QStringLiteral("AA Pass"));
        EXPECT_EQ(view.pills()[0]->color(), Token::green);
        EXPECT_EQ(view.pills()[1]->text(), QStringLiteral("AAA Fail"));
        EXPECT_EQ(view.pills()[1]->color(), Token::red);
    }
}

// Each of the three labelled lines becomes a tile, and the swatch takes its colour from the first.
// Output in which no colour can be found falls back to black.
TEST(ColorResultTest, SwatchIsTheFirstColourWithItsValues) {
    Recorder r;
    ColorResult view("HEX  #3b82f6\nRGB  rgb(59, 130, 246)\nHSL  hsl(217, 91%, 60%)", r.env());
    EXPECT_EQ(view.color().rgb(), QColor(0x3B, 0x82, 0xF6).rgb());
    ASSERT_NE(view.grid(), nullptr);
    EXPECT_EQ(view.grid()->tiles().size(), 3u);
    ColorResult black("no colour", r.env());
    EXPECT_EQ(black.color().rgb(), QColor(Qt::black).rgb());
}

TEST(CssPreviewTest, RadiusIsHeldAtSixtyFiveButLabelledAsWritten) {
    struct Case {
        const char* css;
        qreal radius;
        const char* label;
    };
    // Drawing and label part ways above 65: 120px is drawn at 65 but labelled "120 px". A fraction
    // is kept for drawing while the label shows whole pixels, so 12.5px reads "12 px". A value
    // without a number falls back to 12.
    for (const auto& c : std::vector<Case>{{"border-radius: 8px;", 8, "8 px"},
                                           {"border-radius: 120px;", 65, "120 px"},
                                           {"border-radius: 12.5px;", 12.5, "12 px"},
                                           {"border-radius: none;", 12, "12 px"}}) {
        CssStage stage(QStringLiteral("radius"), c.css);
        EXPECT_EQ(stage.radius(), c.radius) << c.css;
        EXPECT_EQ(stage.radiusLabel(), QString::fromLatin1(c.label)) << c.css;
    }
    // A radial gradient has no angle: the stage stays without a sample.
    CssStage radial(QStringLiteral("gradient"), "background: radial-gradient(#FF0000, #0000FF);");
    EXPECT_TRUE(radial.sampleRect().isEmpty());
    CssStage linear(QStringLiteral("gradient"),
                    "background: linear-gradient(45deg, #FF0000 0%, #0000FF 100%);");
    EXPECT_EQ(linear.sampleRect().size(), QSizeF(320, 170));
    // With two radii in the text, the glass stage reports 12 and not the 4 that comes first.
    CssStage glass(QStringLiteral("glass"), "border-radius: 4px; x; border-radius: 12px;");
    EXPECT_EQ(glass.radius(), 12);
}

TEST(CssPreviewTest, CopyChipCopiesTheCss) {
    Recorder r;
    Host host;
    auto* view =
        host.hold(new CSSPreview(QStringLiteral("radius"), "border-radius: 8px;", r.env()));
    EXPECT_EQ(view->copyChip()->label(), QStringLiteral("Copy CSS"));
    // A real click is sent to the chip, so the test covers the way from the mouse to the copy
    // callback that the recorder stands behind.
    QTest::mouseClick(view->copyChip(), Qt::LeftButton);
    // Comparing the whole list also rules out a second copy, and the text must arrive exactly as
    // it was passed in.
    EXPECT_EQ(r.copies, std::vector<QString>{QStringLiteral("border-radius: 8px;")});
}

TEST(TypeScalePreviewTest, FaceSizeAndSizeText) {
    struct Case {
        double px;
        int weight;
        int size;
        const char* text;
    };
    // The weight goes by the exact size and the pixel size by the rounded one: 23.9 is drawn at 24
    // pixels but stays normal, while 24 turns semi-bold. Samples stop growing at 72 pixels, though
    // the text still says "96 px". 17.5 rounds up to 18, and a whole number is written without
    // decimals.
    for (const auto& c : std::vector<Case>{{23.9, QFont::Normal, 24, "23.9 px"},
                                           {24, QFont::DemiBold, 24, "24 px"},
                                           {96, QFont::DemiBold, 72, "96 px"},
                                           {14.0, QFont::Normal, 14, "14 px"},
                                           {17.5, QFont::Normal, 18, "17.5 px"}}) {
        const QFont f = TypeScalePreview::sampleFont(c.px);
        EXPECT_EQ(f.weight(), c.weight) << c.px;
        EXPECT_EQ(f.pixelSize(), c.size) << c.px;
        EXPECT_EQ(TypeScalePreview::sizeText(c.px), QString::fromLatin1(c.text)) << c.px;
    }
    // The line that isn't a step is skipped without leaving a gap, so step-2 sits at index 2.
    // Names lose their leading dashes.
    TypeScalePreview view("--step-0: 16px;\n--step-1: 20px;\nnothing\n--step-2: 25px;");
    ASSERT_EQ(view.steps().size(), 3u);
    EXPECT_EQ(view.steps()[2].name, "step-2");
}

// Checks the sorting of single lines first, then how whole texts are cut into lines.
TEST(MarkdownPreviewTest, EachLineIsOneBlockByItsPrefix) {
    struct Case {
        QString line;
        Block want;
    };
    // Pins down a small dialect. Three heading levels exist, so "#### Four" stays a paragraph with
    // its marks, and a prefix needs its space, so "#word" and "-word" are plain text. Spaces
    // around a rule are ignored, but a trailing carriage return makes it a paragraph. "- - -" is
    // an item, not a rule. Two leading spaces indent an item by 12, while a leading tab adds
    // nothing. Numbered lines stay paragraphs.
    const std::vector<Case> cases = {
        {"", {BK::space, "", 0}},
        {" \t ", {BK::space, "", 0}},
        {"### Three", {BK::heading3, "Three", 0}},
        {"## Two", {BK::heading2, "Two", 0}},
        {"# One", {BK::heading1, "One", 0}},
        {"#### Four", {BK::paragraph, "#### Four", 0}},
        {"#word", {BK::paragraph, "#word", 0}},
        {"-word", {BK::paragraph, "-word", 0}},
        {"1. word", {BK::paragraph, "1. word", 0}},
        {"---", {BK::rule, "", 0}},
        {" --- ", {BK::rule, "", 0}},
        {"***", {BK::rule, "", 0}},
        {"- - -", {BK::item, "- -", 0}},
        {"---\r", {BK::paragraph, "---\r", 0}},
        {"  - two spaces", {BK::item, "two spaces", 12}},
        {"\t- tab", {BK::item, "tab", 0}},
        {"* star", {BK::item, "star", 0}},
        {"+ plus", {BK::item, "plus", 0}},
        {"> quoted", {BK::quote, "quoted", 0}},
        {"plain text", {BK::paragraph, "plain text", 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkdownPreview::line(c.line), c.want) << c.line.toStdString();
    }
    Recorder r;
    // Lines are split at each newline and empty ones are kept, so an empty text still gives one
    // block and a lone newline gives two.
    MarkdownPreview empty(QString(), std::nullopt, r.env());
    EXPECT_EQ(empty.blocks().size(), 1u);
    MarkdownPreview two(QStringLiteral("\n"), std::nullopt, r.env());
    EXPECT_EQ(two.blocks().size(), 2u);
}

TEST(MarkdownPreviewTest, InlineMarkupAndLiteralFallback) {
    struct Case {
        QString text;
        QString contains;
    };
    // Besides the inline marks, this holds text that a full Markdown parser would take for a list,
    // quote, code fence or link definition. Here it must come out as written, since line() has
    // already decided the kind of block. Runs of spaces survive, and raw HTML is escaped so that
    // the label shows it instead of rendering it.
    const std::vector<Case> cases = {
        {"*em* and **strong**", "<i>em</i> and <b>strong</b>"},
        {"`code`", "font-family:monospace\">code</span>"},
        {"~~gone~~", "<s>gone</s>"},
        {"a \\*b\\*", "a *b*"},
        {"- - not a list", "- - not a list"},
        {"1. not a list", "1. not a list"},
        {"> not a quote", "&gt; not a quote"},
        {"```js", "```js"},
        {"[ref]: https://example.com", "[ref]: https://example.com"},
        {"a   b", "a   b"},
        {"<b>raw</b>", "&lt;b&gt;raw&lt;/b&gt;"},
    };
    for (const auto& c : cases) {
        // Looks for a part of the result, so markup wrapped around the whole text doesn't matter.
        EXPECT_TRUE(MarkdownPreview::inlineHtml(c.text).contains(c.contains))
            << c.text.toStdString() << " → " << MarkdownPreview::inlineHtml(c.text).toStdString();
    }
}

TEST(MarkdownPreviewTest, OnlyWebAndMailLinksOpen) {
    struct Case {
        QString markdown;
        bool link;
    };
    // Web and mail addresses become links, whether written with a label or in angle brackets.
    // Other schemes, and relative paths, which have no scheme at all, give no link.
    const std::vector<Case> cases = {
        {"[site](https://example.com)", true},
        {"[site](http://example.com)", true},
        {"<https://example.com>", true},
        {"[mail](mailto:a@example.com)", true},
        {"<a@example.com>", true},
        {"[run](file:///usr/bin/xterm)", false},
        {"[tool](quorvant://run/hash)", false},
        {"[js](javascript:alert(1))", false},
        {"[rel](notes.md)", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkdownPreview::inlineHtml(c.markdown).contains(QStringLiteral("<a href")),
                  c.link)
            << c.markdown.toStdString();
    }
    Recorder r;
    MarkdownPreview view(
        QStringLiteral("[run](file:///usr/bin/xterm) and [site](https://example.com)"),
        std::nullopt, r.env());
    // Calls activate directly with addresses that the rendering wouldn't have turned into links,
    // so its own check of the scheme is tested apart from inlineHtml.
    view.activate(QStringLiteral("file:///usr/bin/xterm"));
    view.activate(QStringLiteral("quorvant://run/hash"));
    EXPECT_TRUE(r.opened.empty());
    view.activate(QStringLiteral("https://example.com"));
    ASSERT_EQ(r.opened.size(), 1u);
    EXPECT_EQ(r.opened[0], QUrl(QStringLiteral("https://example.com")));
    ASSERT_EQ(view.labels().size(), 1u);
    // The refused address is left out of the label's text altogether, not just made unclickable.
    EXPECT_FALSE(view.labels()[0]->text().contains(QStringLiteral("file:")));
    // With this property on, QLabel would open links by itself and go past the check in activate.
    EXPECT_FALSE(view.labels()[0]->openExternalLinks());
}

TEST(MarkdownPreviewTest, TheMarkdownToolPreviewsItsInputWithACaption) {
    Recorder r;
    // The third value is the tool's output and the fourth its input. The Markdown tool previews
    // the input, so "# Title" must appear and not the HTML.
    const auto md = VisualOutput::choose({"markdown", "toHTML", "<h1>x</h1>", "# Title", {}, {}});
    // No host takes this widget in, so the unique_ptr owns it.
    std::unique_ptr<QWidget> view(md.build(r.env()));
    auto* preview = dynamic_cast<MarkdownPreview*>(view.get());
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->caption(), nullptr);
    EXPECT_EQ(preview->caption()->text(), QStringLiteral("Rendered preview of your Markdown"));
    EXPECT_EQ(preview->blocks().front().kind, BK::heading1);
    // Here it is the other way round: the output is previewed, the input is ignored, and there is
    // no caption because the text shown is the tool's own result.
    const auto biz = VisualOutput::choose({"bizwrite", "email", "Hello", "ignored", {}, {}});
    std::unique_ptr<QWidget> bizView(biz.build(r.env()));
    auto* bizPreview = dynamic_cast<MarkdownPreview*>(bizView.get());
    ASSERT_NE(bizPreview, nullptr);
    EXPECT_EQ(bizPreview->caption(), nullptr);
    EXPECT_EQ(bizPreview->blocks().front().text, QStringLiteral("Hello"));
}

TEST(RegexHighlightTest, FindsCountsAndMarks) {
    struct Case {
        const char* text;
        const char* pattern;
        bool i, m;
        std::size_t count;
        std::size_t marked;
    };
    // The first flag ignores case and the second lets ^ match at the start of every line, which is
    // why "a\nb\nc" gives three matches with it and one without. "x*" matches the empty string at
    // positions 0 to 3 of "abc", hence four. A pattern that doesn't compile gives zero instead of
    // an exception.
    const std::vector<Case> cases = {
        {"ab ab", "ab", false, false, 2, 2},
        {"ab AB", "ab", true, false, 2, 2},
        {"ab AB", "ab", false, false, 1, 1},
        {"a\nb\nc", "^\\w", false, true, 3, 3},
        {"a\nb\nc", "^\\w", false, false, 1, 1},
        {"abc", "x*", false, false, 4, 0},  // empty matches count, nothing to mark
        {"abc", "(", false, false, 0, 0},   // does not compile
    };
    for (const auto& c : cases) {
        const auto found = RegexHighlight::find(c.text, c.pattern, c.i, c.m);
        EXPECT_EQ(found.count, c.count) << c.text << " /" << c.pattern << "/";
        EXPECT_EQ(found.ranges.size(), c.marked) << c.text << " /" << c.pattern << "/";
    }
    EXPECT_EQ(RegexHighlight::countText(0), QStringLiteral("0 matches"));
    EXPECT_EQ(RegexHighlight::countText(1), QStringLiteral("1 match"));
    EXPECT_EQ(RegexHighlight::countText(2), QStringLiteral("2 matches"));
    // The heading line is dropped because the matches alone belong in the list. A line goes when
    // it consists of nothing but a number and "match" or "matches", so "10 match" is removed while
    // "1 match here" is kept. Blank lines go too, and repeated matches stay.
    EXPECT_EQ(RegexHighlight::outputLines("2 matches\n\nab\n1 match here\n10 match\nab"),
              (std::vector<std::string>{"ab", "1 match here", "ab"}));
}

TEST(RegexHighlightTest, MarksAtMostTenThousandRangesButCountsAll) {
    // One match per character: the marks stop at 10000 to bound what the view has to draw, but
    // counting goes on to 25000.
    const auto found = RegexHighlight::find(std::string(25000, 'a'), "a", false, false);
    EXPECT_EQ(found.count, 25000u);
    EXPECT_EQ(found.ranges.size(), 10000u);
}

TEST(RegexHighlightTest, ACatastrophicPatternGivesUpOffTheGuiThread) {
    // The forty letters can be shared out between the nested repeats in 2^39 ways, and the final
    // "!" makes each of them fail, so a backtracking search can't finish by trying them all. It
    // has to give up and report no match.
    const std::string text = std::string(40, 'a') + "!";
    QElapsedTimer timer;
    timer.start();
    const auto found = RegexHighlight::find(text, "(a+)+$", false, false);
    // Kept as the yardstick for the view below: its constructor must take less than half of this
    // time, which it can't if it runs the search itself.
    const qint64 search = timer.elapsed();
    EXPECT_EQ(found.count, 0u);
    EXPECT_LT(search, 20000);

    Recorder r;
    Host host;
    timer.restart();
    auto* view = new RegexHighlight(text, "(a+)+$", false, false, "", r.env());
    // The view is built with the text unmarked while a worker searches.
    EXPECT_LT(timer.elapsed(), std::max<qint64>(search / 2, 1));
    host.hold(view);
    // The search alone is allowed almost 20 seconds above, so this wait gets a longer limit than
    // the default.
    ASSERT_TRUE(waitUntil([&] { return view->finished(); }, 30000));
    EXPECT_EQ(view->pill()->text(), QStringLiteral("0 matches"));
    EXPECT_EQ(view->pill()->color(), Token::red);
    // Marks are drawn with a background colour, so its absence shows that the text is still
    // complete but unmarked.
    EXPECT_FALSE(view->body()->text().contains(QStringLiteral("background-color")));
}

TEST(RegexHighlightTest, TheRegexToolShowsItsMatchesThroughTheDispatch) {
    Recorder r;
    Host host;
    // Flags arrive as text: "true" switches one on and "0" leaves one off. The last one is set as
    // well, yet flagsText() shows just the pattern and the flag for ignoring case.
    Params params{{"pattern", "b+"}, {"i", "true"}, {"m", "0"}, {"s", "1"}};
    const auto visual =
        VisualOutput::choose({"regex", "matches", "2 matches\n\nbb\nB", "abb aB", params, {}});
    auto* view = dynamic_cast<RegexHighlight*>(host.hold(visual.build(r.env())));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->flagsText(), QStringLiteral("/b+/i"));
    ASSERT_TRUE(waitUntil([&] { return view->finished(); }));
    // "abb aB" holds "bb" and, ignoring case, "B". The pill counts what the view found itself; the
    // list further down is built from the tool's output and must agree.
    EXPECT_EQ(view->pill()->text(), QStringLiteral("2 matches"));
    EXPECT_EQ(view->pill()->color(), Token::blue);
    EXPECT_EQ(view->body()->text().count(QStringLiteral("text-decoration:underline")), 2);
    ASSERT_NE(view->list(), nullptr);
    EXPECT_EQ(view->list()->countText(), QStringLiteral("2 items"));

    // An empty pattern still reaches the view, which finds nothing.
    const auto empty = VisualOutput::choose({"regex", "groups", "No matches.", "abc", {}, {}});
    // Checks the choice alone, with no parameters at all; no widget is built here.
    ASSERT_EQ(empty.chosen(), VisualOutput::Special::regex);
}

}  // namespace
}  // namespace quorvant::app::results
