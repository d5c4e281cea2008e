// The dispatch between the rich result views and the generic shape views, driven offscreen:
// edge cases of the choice, the caps on long results, copying with its timed feedback, and the
// bar animation with and without reduced motion.
#include <gtest/gtest.h>

#include <QTest>

#include "ResultTestSupport.hpp"
#include "app/results/ShapeViews.hpp"
#include "app/results/VisualOutput.hpp"

namespace quorvant::app::results {
namespace {

using namespace quorvant::testing;
using Special = VisualOutput::Special;
using Kind = OutputShape::DiffLine::Kind;

// The rows vary one argument at a time to show what decides. "Color" fails where "color" passes,
// so the id is matched by exact case. Most views also need output they can read: "Strong" without
// its bits gives no view. The css modes gradient and brutal take any text, even none, because they
// are chosen by mode alone.
TEST(VisualOutputTest, ChoosesTheToolsOwnViewByExactIdModeAndOutput) {
    struct Case {
        const char* tool;
        const char* mode;
        const char* output;
        std::optional<Special> want;
    };
    const std::vector<Case> cases = {
        {"color", "convert", "HEX: #3B82F6", Special::color},
        {"color", "convert", "no colour here", std::nullopt},
        {"Color", "convert", "HEX: #3B82F6", std::nullopt},
        {"contrast", "check", "4.54 : 1\nNormal text  AA Pass  AAA Fail", Special::contrast},
        {"contrast", "check", "no ratio", std::nullopt},
        {"strength", "check", "Strong\n72.4 bits", Special::strength},
        {"strength", "check", "Strong", std::nullopt},
        {"css", "gradient", "anything", Special::css},
        {"css", "brutal", "", Special::css},
        {"css", "clamp", "font-size: clamp(1rem, 2vw, 2rem);", std::nullopt},
        {"css", "rem", "1rem = 16px", std::nullopt},
        {"css", "typescale", "--step-0: 16px;\n--step-1: 20px;", Special::typeScale},
        {"css", "typescale", "nothing to read", std::nullopt},
        {"markdown", "toHTML", "<p>x</p>", Special::markdown},
        {"markdown", "stripHTML", "x", std::nullopt},
        {"bizwrite", "anything", "", Special::bizwrite},
        {"regex", "matches", "2 matches\n\nab\nab", Special::regex},
        {"regex", "groups", "Match 1 @ 0: ab", Special::regex},
        {"regex", "matches", "Enter a pattern.", std::nullopt},
        {"regex", "split", "a\nb", std::nullopt},
        {"regex", "escape", "a\\.b", std::nullopt},
    };
    // One loop covers the whole table, so a failure has to print all three arguments to tell which
    // row it came from.
    for (const auto& c : cases) {
        EXPECT_EQ(VisualOutput::special(c.tool, c.mode, c.output), c.want)
            << c.tool << " " << c.mode << " " << c.output;
    }
}

TEST(VisualOutputTest, FallsBackToTheDetectedShapeOnceAndKeepsIt) {
    // The braces hold tool, mode, output, input text, parameters and the parameters' page order.
    // "mock" has no view of its own, so chosen() is false while available() is true through the
    // detected table.
    const auto table = VisualOutput::choose({"mock", "csv", "a,b\n1,2\n3,4", "", {}, {}});
    EXPECT_FALSE(table.chosen());
    EXPECT_TRUE(table.available());
    EXPECT_NE(table.shape().as<OutputShape::Table>(), nullptr);

    // A colour tool answer without a colour draws whatever the detector finds, here nothing.
    const auto none = VisualOutput::choose({"color", "convert", "", "", {}, {}});
    EXPECT_FALSE(none.available());
    ensureApp();
    // build() hands back a widget without a parent, so the test owns it. Even with nothing to draw
    // it returns a real, childless widget rather than null.
    std::unique_ptr<QWidget> empty(none.build(Env{}));
    EXPECT_EQ(empty->children().size(), 0);
}

TEST(VisualOutputTest, ContrastInputIsTheParametersInPageOrderThenTheInput) {
    Params params{{"fg", "#111111"}, {"bg", "#FAFAFA"}};
    // The values are joined with one space, then a space and the text follow. A name without a
    // value still takes its place as an empty string: "#FAFAFA", "#111111" and "" with the text
    // "x" give two spaces before the x. With no names at all the separating space remains, as in "
    // typed".
    auto input = [&](std::vector<std::string> order, std::string text) {
        return VisualOutput::choose(
                   {"contrast", "check", "4.5 : 1", std::move(text), params, std::move(order)})
            .contrastInput();
    };
    EXPECT_EQ(input({"fg", "bg"}, ""), "#111111 #FAFAFA ");
    EXPECT_EQ(input({"bg", "fg", "missing"}, "x"), "#FAFAFA #111111  x");
    EXPECT_EQ(input({}, "typed"), " typed");
}

TEST(ColorFromHexTest, ReadsTheHexTextExactlyAsWritten) {
    struct Case {
        const char* text;
        QColor want;
    };
    const QColor navy = QColor::fromRgb(26, 43, 60);
    // Hashes are dropped from both ends and the rest is read as one hexadecimal number whose low
    // 24 bits are the colour. "#FFF" is therefore not the CSS short form but 0x000FFF: red 0,
    // green 0x0F or 15, blue 255. In "#80FF0000" the leading 80 falls away. A plus sign is
    // accepted; a leading space, a minus sign, a wrong digit or a number beyond 32 bits gives
    // black.
    const std::vector<Case> cases = {
        {"#1A2B3C", navy},
        {"1A2B3C", navy},
        {"##1A2B3C#", navy},
        {"#1a2b3c", navy},
        {"+1A2B3C", navy},
        {" #1A2B3C", Qt::black},
        {"", Qt::black},
        {"#GG0000", Qt::black},
        {"#-12345", Qt::black},
        {"#FFF", QColor::fromRgb(0, 15, 255)},
        {"#80FF0000", QColor::fromRgb(255, 0, 0)},
        {"#000000001", QColor::fromRgb(0, 0, 1)},  // leading zeros are not significant
        {"#1FFFFFFFF", Qt::black},                 // nine significant digits
    };
    for (const auto& c : cases) {
        const QColor got = colorFromHex(c.text);
        EXPECT_EQ(got.rgb(), c.want.rgb()) << c.text;
        // The alpha is checked apart from the colour so that eight digits, as in "#80FF0000",
        // cannot make the result translucent.
        EXPECT_EQ(got.alpha(), 255) << c.text;
    }
}

TEST(HeroValueTest, SizeAndTrackingFollowTheCharacterCount) {
    struct Case {
        int characters;
        HeroValue::Style want;
    };
    // The pairs sit on both sides of each limit: up to 24 characters get 32 pixels, 25 to 60 get
    // 22, and from 61 on 16 pixels without tightened tracking.
    for (const auto& c :
         std::vector<Case>{{24, {32, -0.5}}, {25, {22, -0.5}}, {60, {22, -0.5}}, {61, {16, 0}}}) {
        EXPECT_EQ(HeroValue::styleFor(c.characters), c.want) << c.characters;
    }
    // Characters as a person counts them: 24 flags are 48 code points but 24 characters.
    Recorder r;
    Host host;
    QString flags;
    // Each flag is two code points of two UTF-16 units each, so the string's size() ends at 96.
    // Counting units would choose 16 pixels and counting code points 22; only counting whole
    // characters gives the 32 expected below.
    for (int i = 0; i < 24; ++i) flags += QStringLiteral("🇫🇷");
    auto* hero = host.hold(new HeroValue(flags, std::nullopt, r.env()));
    EXPECT_EQ(hero->valueText()->font().pixelSize(), 32);
    // Without a caption no label is made at all, so callers of captionText() must be ready for
    // null.
    EXPECT_EQ(hero->captionText(), nullptr);
    Host other;
    auto* long61 = other.hold(
        new HeroValue(QString(61, QLatin1Char('x')), QStringLiteral("caption"), r.env()));
    EXPECT_EQ(long61->valueText()->font().pixelSize(), 16);
    EXPECT_EQ(long61->valueText()->font().letterSpacing(), 0);
    ASSERT_NE(long61->captionText(), nullptr);
    EXPECT_GT(long61->captionText()->y(), long61->valueText()->y() + long61->valueText()->height());
}

// tiles() runs through all sections in one flat list, which is why three and two tiles make five
// expectations. A second section takes the lead away even from a first section that would have had
// one alone.
TEST(KVGridTest, OnlyTheFirstTileOfASingleSectionOfThreeOrMoreLeads) {
    using KV = OutputShape::KV;
    const OutputShape::KVSection three{std::nullopt, {KV{"A", "1"}, KV{"B", "2"}, KV{"C", "3"}}};
    const OutputShape::KVSection two{std::string("Two"), {KV{"A", "1"}, KV{"B", "2"}}};
    struct Case {
        std::vector<OutputShape::KVSection> sections;
        std::vector<bool> leads;
    };
    const std::vector<Case> cases = {
        {{three}, {true, false, false}},
        {{two}, {false, false}},
        {{three, two}, {false, false, false, false, false}},
    };
    Recorder r;
    for (const auto& c : cases) {
        KVGrid grid(c.sections, r.env());
        // This has to stop the test on a mismatch, because the loop below indexes tiles() by the
        // expected count.
        ASSERT_EQ(grid.tiles().size(), c.leads.size());
        for (std::size_t i = 0; i < c.leads.size(); ++i) {
            EXPECT_EQ(grid.tiles()[i]->lead(), c.leads[i]) << i;
            EXPECT_EQ(grid.tiles()[i]->valueSize(), c.leads[i] ? 20 : 14);
        }
    }
}

TEST(KVGridTest, ClickingATileCopiesItsValueAndSaysCopiedFor1100Ms) {
    Recorder r;
    Host host;
    auto* grid = host.hold(new KVGrid({{std::nullopt, {{"Label", "value"}}}}, r.env()));
    ValueTile* tile = grid->tiles().front();
    EXPECT_EQ(tile->toolTip(), QStringLiteral("Click to copy value"));
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(r.copies, std::vector<QString>{QStringLiteral("value")});
    EXPECT_TRUE(tile->copied());
    // Each pending entry pairs a delay in milliseconds with the callback to run. Reading the delay
    // here and firing by hand checks the 1100 ms without waiting for them.
    ASSERT_EQ(r.clock.pending.size(), 1u);
    EXPECT_EQ(r.clock.pending.front().first, 1100);
    r.clock.fire();
    EXPECT_FALSE(tile->copied());
}

TEST(CopyChipTest, ASecondClickDoesNotProlongTheFirstFeedback) {
    Recorder r;
    Host host;
    auto* chip = host.hold(new CopyChip(QStringLiteral("text"), QStringLiteral("Copy"), r.env()));
    // The clock moves only when the test moves it, so both clicks fall at the same moment. Each
    // copies again and queues its own reset; the second does not cancel the first.
    QTest::mouseClick(chip, Qt::LeftButton);
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(r.copies.size(), 2u);
    ASSERT_EQ(r.clock.pending.size(), 2u);
    // The first click's reset ends the feedback although the second click's is still due.
    r.clock.pending.front().second();
    // The first callback was called directly and not through the clock, so both entries are still
    // in the pending list at this point.
    EXPECT_FALSE(chip->copied());
}

TEST(CopyListTest, DrawsFiveHundredRowsButCountsAndCopiesAll) {
    std::vector<std::string> items;
    for (int i = 1; i <= 750; ++i) items.push_back("item " + std::to_string(i));
    Recorder r;
    Host host;
    auto* list = host.hold(new CopyList(items, r.env()));
    EXPECT_EQ(list->countText(), QStringLiteral("750 items"));
    EXPECT_EQ(list->rows()->drawn(), 500u);
    QTest::mouseClick(list->copyAll(), Qt::LeftButton);
    ASSERT_EQ(r.copies.size(), 1u);
    // The split also checks the joining: 750 items have 749 newlines between them, and a trailing
    // newline would make 751 parts.
    EXPECT_EQ(r.copies[0].split(QLatin1Char('\n')).size(), 750);
    EXPECT_TRUE(r.copies[0].endsWith(QStringLiteral("item 750")));
    // Read after the click and before the clock is fired, so label() keeps its wording while the
    // feedback is still due.
    EXPECT_EQ(list->copyAll()->label(), QStringLiteral("Copy all"));

    // A row's own chip copies that row only.
    ListRows* rows = list->rows();
    // The rows are painted by one widget and have no child buttons, so the click is aimed at the
    // chip's rectangle. Row indexes start at 0, which makes index 2 "item 3".
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->chipRect(2).center().toPoint());
    ASSERT_EQ(r.copies.size(), 2u);
    EXPECT_EQ(r.copies[1], QStringLiteral("item 3"));
    EXPECT_TRUE(rows->copied(2));
    EXPECT_FALSE(rows->copied(1));
    r.clock.fire();
    EXPECT_FALSE(rows->copied(2));
}

TEST(SwatchRowsTest, StripOnlyForTwoOrMoreRowsOfOneColourEach) {
    using Row = OutputShape::SwatchRow;
    struct Case {
        std::vector<Row> rows;
        bool strip;
        qreal height;
    };
    // A single row with two colours rules out the strip for the whole view, and its neighbours get
    // the taller 56 blocks as well. In the empty case the height is never compared, as there are
    // no swatches to loop over.
    const std::vector<Case> cases = {
        {{Row{"a", {"#111111"}}, Row{"b", {"#222222"}}}, true, 40},
        {{Row{"a", {"#111111"}}}, false, 56},
        {{Row{"a", {"#111111"}}, Row{"", {"#222222", "#333333"}}, Row{"c", {"#444444"}}},
         false,
         56},
        {{}, false, 0},
    };
    Recorder r;
    for (const auto& c : cases) {
        SwatchRows view(c.rows, r.env());
        EXPECT_EQ(view.strip(), c.strip);
        for (Swatch* s : view.swatches()) EXPECT_EQ(s->blockHeight(), c.height);
    }
}

TEST(SwatchRowsTest, ClickCopiesTheHexWithItsHashAndConfirmsFor1000Ms) {
    Recorder r;
    Host host;
    auto* view = host.hold(new SwatchRows({{"", {"#1A2B3C"}}}, r.env()));
    Swatch* swatch = view->swatches().front();
    EXPECT_EQ(swatch->toolTip(), QStringLiteral("Copy #1A2B3C"));
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(r.copies, std::vector<QString>{QStringLiteral("#1A2B3C")});
    ASSERT_EQ(r.clock.pending.size(), 1u);
    // Swatches hold their confirmation for 1000 ms, not the 1100 ms of the value tiles; the two
    // delays are separate.
    EXPECT_EQ(r.clock.pending.front().first, 1000);
    EXPECT_TRUE(swatch->copied());
    r.clock.fire();
    EXPECT_FALSE(swatch->copied());
}

TEST(DiffViewTest, CountsEveryLineButDrawsAThousand) {
    std::vector<OutputShape::DiffLine> lines;
    for (int i = 0; i < 1500; ++i) {
        lines.push_back({i < 1200 ? Kind::added : (i < 1400 ? Kind::removed : Kind::same), "line"});
    }
    DiffView withSummary(std::string("1500 lines"), lines);
    EXPECT_EQ(withSummary.body()->drawn(), 1000u);
    EXPECT_EQ(withSummary.addedText(), QStringLiteral("+1200"));
    // The minus is the typographic sign U+2212 and not the keyboard hyphen, so a comparison with
    // "-200" would fail.
    EXPECT_EQ(withSummary.removedText(), QStringLiteral("\u2212200"));

    // Without a summary the lines start at the top; an empty line keeps a full row.
    Host host;
    auto* bare = host.hold(new DiffView(std::nullopt, {{Kind::same, ""}}));
    EXPECT_TRUE(bare->addedText().isEmpty());
    EXPECT_EQ(bare->body()->y(), 0);
    EXPECT_EQ(bare->body()->height(), static_cast<int>(DiffLines::rowHeight()));
}

TEST(BarListTest, FillLengthsFollowTheFraction) {
    struct Case {
        double fraction;
        qreal want;
    };
    // The arguments are the fraction, the full track width and the progress of the growth. 0.5 of
    // 200 is 100, and 1.2 is held at 200. Zero, negative fractions and zero progress all keep a
    // stub of 3, so every bar stays visible.
    for (const auto& c : std::vector<Case>{{0.5, 100}, {1, 200}, {1.2, 200}, {0, 3}, {-1, 3}}) {
        EXPECT_EQ(BarList::fillWidth(c.fraction, 200, 1), c.want) << c.fraction;
        EXPECT_EQ(BarList::fillWidth(c.fraction, 200, 0), 3) << c.fraction;
    }
    std::vector<OutputShape::Bar> bars(41, OutputShape::Bar{"x", 0.5, "50%"});
    BarList list(bars, Env{});
    EXPECT_EQ(list.drawn(), 40u);
}

TEST(BarListTest, GrowsOverFourHundredMsUnlessMotionIsReduced) {
    const std::vector<OutputShape::Bar> bars = {{"a", 0.5, "50%"}, {"b", 1.2, "12/10"}};
    {
        Recorder r;
        Host host;
        auto* list = host.hold(new BarList(bars, r.env(true)));
        // With reduced motion the bars are at full length from the start and nothing is queued, so
        // no frame ever has to run.
        EXPECT_EQ(list->shown(), 1);
        EXPECT_TRUE(r.clock.pending.empty());
    }
    Recorder r;
    Host host;
    auto* list = host.hold(new BarList(bars, r.env(false)));
    EXPECT_EQ(list->shown(), 0);
    int elapsed = 0, frames = 0;
    // Each frame queues the next, so adding up the delays gives the length of the animation. The
    // limit of 100 frames ends the loop if the animation never stopped queueing. The delays must
    // add up to exactly 400, not merely pass it.
    while (!r.clock.pending.empty() && frames < 100) {
        elapsed += r.clock.pending.front().first;
        r.clock.fire();
        ++frames;
        if (elapsed < 400) {
            EXPECT_GT(list->shown(), 0);
            EXPECT_LT(list->shown(), 1);
        }
    }
    EXPECT_EQ(elapsed, 400);
    EXPECT_EQ(list->shown(), 1);
}

TEST(DataTableTest, ThreeHundredRowsAtMostAndTheFooterNamesTheTotal) {
    auto make = [](int n) {
        std::vector<std::vector<std::string>> rows(n, std::vector<std::string>{"1", "2"});
        return rows;
    };
    struct Case {
        int rows;
        std::size_t drawn;
        QString title, footer;
    };
    // 300 rows fit exactly and need no footer; 301 is the first count that does. The title always
    // gives the full count, and it keeps the plural even for a single row.
    const std::vector<Case> cases = {
        {300, 300, "300 rows × 2 columns", ""},
        {301, 300, "301 rows × 2 columns",
         "Showing 300 of 301 rows — switch to Text to see everything."},
        {1250, 300, "1250 rows × 2 columns",
         "Showing 300 of 1250 rows — switch to Text to see everything."},
        {1, 1, "1 rows × 2 columns", ""},
    };
    for (const auto& c : cases) {
        DataTable table({"a", "b"}, make(c.rows));
        EXPECT_EQ(table.title(), c.title);
        EXPECT_EQ(table.footer(), c.footer);
        EXPECT_EQ(table.grid()->drawn(), c.drawn);
    }
    // The title counts header cells, so a table without a header reports 0 columns although its
    // row has a cell, and that row is still drawn.
    DataTable headless({}, {{"x"}});
    EXPECT_EQ(headless.title(), QStringLiteral("1 rows × 0 columns"));
    EXPECT_EQ(headless.grid()->drawn(), 1u);
}

TEST(DataTableTest, ColumnsHoldBetweenEightyAndTwoHundredSixtyPlusPadding) {
    const std::string wide(200, 'W');
    // The second row is shorter than the header on purpose: missing cells must not upset the
    // measuring. A narrow or empty column is raised to 80 and the 200 letters are cut back to 260,
    // each with 24 of padding added, giving 104, 284 and 104.
    DataTable table({"a", "b", "c"}, {{"x", wide, ""}, {"y"}});
    const auto& widths = table.grid()->columnWidths();
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(widths[0], 80 + 24);
    EXPECT_EQ(widths[1], 260 + 24);
    EXPECT_EQ(widths[2], 80 + 24);
    EXPECT_EQ(TableGrid::shown(QString()), QStringLiteral("\u2014"));
    // Cells beyond the header make further columns.
    DataTable extra({"a"}, {{"1", "2", "3"}});
    EXPECT_EQ(extra.grid()->columnWidths().size(), 3u);
}

}  // namespace
}  // namespace quorvant::app::results
