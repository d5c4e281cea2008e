// The output section of the tool page with the rich result views, driven through the real page
// on the offscreen platform: the Visual/Text switch and its lasting choice, and a catalogue tool
// for each kind of picture. Screenshots go to the build folder as toolpage-visual-*.png.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QThread>

#include "ToolPageTestSupport.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Controls.hpp"
#include "app/design/Palette.hpp"
#include "app/results/Chips.hpp"
#include "app/results/MarkdownPreview.hpp"
#include "app/results/RegexHighlight.hpp"
#include "app/results/ShapeViews.hpp"
#include "app/results/ToolViews.hpp"
#include "app/results/VisualOutput.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ParamControls.hpp"
#include "app/toolpage/ToolPage.hpp"
#include "core/catalog/ToolRegistry.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;

// Runs a tool through a real page and finds the result views inside its output card. The page is
// destroyed before the model and clock of the base.
struct VisualFixture : ModelFixture {
    std::unique_ptr<ToolPage> page;

    // Opens the catalogue tool with this mode, input and values, runs it once and waits for the
    // outcome.
    void run(const std::string& id, const std::string& mode, const QString& input,
             std::map<std::string, std::string> values = {}, bool reduceMotion = false) {
        const Tool* tool = ToolRegistry::tool(id);
        ASSERT_TRUE(tool) << id;
        // Mode, input and values go into the model before the page is built, so it opens on them
        // and nothing has to be typed. Empty values leave the model's parameters as they are.
        model.setMode(id, mode);
        model.setInput(input);
        if (!values.empty()) model.setParamValues({{id, std::move(values)}});
        ToolPageOptions options;
        options.scheduler = clock.scheduler();
        options.reduceMotion = reduceMotion;
        page = std::make_unique<ToolPage>(*tool, model, std::move(options));
        page->resize(1200, 800);
        page->show();
        QCoreApplication::processEvents();
        runAgain();
    }
    void runAgain() {
        // Asks for the run directly instead of waiting for a live one, so it works alike for tools
        // that run by themselves and tools that don't. An outcome other than done fails with the
        // tool's own message. The events processed at the end let the page finish showing the new
        // result before views are looked up.
        page->runNow();
        ASSERT_TRUE(waitUntil([&] { return !page->runner().working(); }));
        ASSERT_EQ(page->runner().state().kind, RunState::Kind::done)
            << page->runner().state().message.toStdString();
        QCoreApplication::processEvents();
    }
    template <class View>
    View* view() const {
        // The views are plain widgets without meta-objects of their own, so no findChild.
        for (QWidget* w : page->outputCard()->findChildren<QWidget*>())
            if (auto* v = dynamic_cast<View*>(w)) return v;
        // Null means that the card holds no such view at all, shown or hidden, so tests can use it
        // to check that a view was taken away.
        return nullptr;
    }
    // The output card may hold a segmented control with another purpose, so the first one found
    // counts as the switch only if its first segment reads "Visual".
    Segmented* visualSwitch() const {
        auto* s = view<Segmented>();
        return s && s->segment(0) && s->segment(0)->text() == QStringLiteral("Visual") ? s
                                                                                       : nullptr;
    }
    // An editor that exists but is hidden counts as not there, because the question is what the
    // user sees.
    design::TextEditor* rawEditor() const {
        auto* e =
            page->outputCard()->findChild<design::TextEditor*>(QStringLiteral("outputEditor"));
        return e && e->isVisibleTo(page.get()) ? e : nullptr;
    }
};

TEST(ToolPageVisual, CsvShowsATableAndTextStaysForTheNextRun) {
    VisualFixture f;
    f.run("mock", "csv", {});
    ASSERT_TRUE(f.page->visualAvailable());
    EXPECT_FALSE(f.page->rawEditorShown());
    auto* table = f.view<results::DataTable>();
    ASSERT_TRUE(table);
    // The row count is fixed at 10, while the number of columns is left open as long as it is at
    // least one. The anchors keep any other text out of the title.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^10 rows \u00D7 [1-9][0-9]* columns$"))
                    .match(table->title())
                    .hasMatch())
        << table->title().toStdString();
    EXPECT_FALSE(f.rawEditor());
    Segmented* sw = f.visualSwitch();
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->selection(), 0);
    toolPageShot(f.page.get(), "visual-mock");

    QTest::mouseClick(sw->segment(1), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.page->rawEditorShown());
    // view also finds hidden widgets, so this holds only if the table has really left the card.
    EXPECT_FALSE(f.view<results::DataTable>());
    ASSERT_TRUE(f.rawEditor());
    EXPECT_EQ(f.rawEditor()->text(),
              QString::fromStdString(f.page->runner().state().result->text()));

    // A new run opens as raw text with "Text" still selected.
    f.runAgain();
    EXPECT_TRUE(f.page->visualAvailable());
    EXPECT_TRUE(f.page->rawEditorShown());
    EXPECT_FALSE(f.view<results::DataTable>());
    ASSERT_TRUE(f.rawEditor());
    ASSERT_TRUE(f.visualSwitch());
    EXPECT_EQ(f.visualSwitch()->selection(), 1);
    toolPageShot(f.page.get(), "visual-mock-text");

    // The switch is looked up afresh, since the one found before the second run may have been
    // replaced along with the header.
    QTest::mouseClick(f.visualSwitch()->segment(0), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.view<results::DataTable>());
    EXPECT_FALSE(f.rawEditor());
}

TEST(ToolPageVisual, PlainTextHasNoSwitchAndTheChoiceIsMadeOnTheWorker) {
    VisualFixture f;
    // Joined lines are plain text with no picture to offer, so there is nothing to switch between
    // and the raw editor is shown directly.
    f.run("lines", "join", QStringLiteral("beta\nalpha"));
    EXPECT_FALSE(f.page->visualAvailable());
    EXPECT_TRUE(f.page->rawEditorShown());
    EXPECT_FALSE(f.visualSwitch());
    ASSERT_TRUE(f.rawEditor());

    // The runner hands the choice to the worker and publishes it with the outcome.
    struct Echo : Tool {
        // Gives its input back unchanged, so the chooser below receives exactly the text passed to
        // the run.
        Echo() : Tool({.id = "testecho", .title = "Echo", .inputKind = InputKind::text()}) {}
        ToolResult perform(const ToolInput& in, const std::string&, const Params&,
                           const ToolContext&) const override {
            return ToolResult::makeText(in.text());
        }
    } echo;
    ToolRunner runner(f.clock.scheduler());
    // Atomic, because the worker writes it while this thread may be reading.
    std::atomic<bool> offMain{false};
    QThread* mainThread = QThread::currentThread();
    // The chooser is called with the tool's output text. It passes that text on as if it came from
    // the CSV mode of "mock", so "a,b", "1,2" and "3,4" make a table and the visual has to be
    // available. The comparison of threads shows that this work stays off the main thread.
    runner.run(echo, RunInput::makeText(QStringLiteral("a,b\n1,2\n3,4")), "m", {}, false,
               [&](const std::string& text) {
                   offMain = QThread::currentThread() != mainThread;
                   return std::make_shared<const results::VisualOutput>(
                       results::VisualOutput::choose({"mock", "csv", text, "", {}, {}}));
               });
    ASSERT_TRUE(waitUntil([&] { return !runner.working(); }));
    EXPECT_TRUE(offMain);
    // Once the runner has stopped working, the visual has to be in its state already, so a page
    // never sees a finished run whose picture is still to come.
    ASSERT_TRUE(runner.state().visual);
    EXPECT_TRUE(runner.state().visual->available());
}

TEST(ToolPageVisual, DiffShowsItsPills) {
    VisualFixture f;
    // Case counts: "two" is removed, and "TWO" and "four" are added, which gives +2 and 1 removed.
    // The removed count is written with the minus sign U+2212, not a hyphen.
    f.run("diff", "lines", QStringLiteral("one\ntwo\nthree"), {{"other", "one\nTWO\nthree\nfour"}});
    ASSERT_TRUE(f.page->visualAvailable());
    auto* diff = f.view<results::DiffView>();
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->addedText(), QStringLiteral("+2"));
    EXPECT_EQ(diff->removedText(), QStringLiteral("\u22121"));
    toolPageShot(f.page.get(), "visual-diff");
}

TEST(ToolPageVisual, FrequencyBarsGrowUnlessMotionIsReduced) {
    const QString text = QStringLiteral("apple pear apple plum apple pear");
    {
        VisualFixture f;
        // With motion reduced the bars stand at their full share of 1 straight away, without the
        // clock being fired.
        f.run("frequency", "words", text, {}, true);
        auto* bars = f.view<results::BarList>();
        ASSERT_TRUE(bars);
        EXPECT_EQ(bars->shown(), 1);
        toolPageShot(f.page.get(), "visual-frequency");
    }
    VisualFixture f;
    f.run("frequency", "words", text);
    auto* bars = f.view<results::BarList>();
    ASSERT_TRUE(bars);
    EXPECT_LT(bars->shown(), 1);
    // Each firing moves the growth on by a step. The limit of 100 rounds ends the loop even if the
    // bars never get there, and the check after it then fails.
    for (int i = 0; i < 100 && bars->shown() < 1; ++i) f.clock.fire();
    EXPECT_EQ(bars->shown(), 1);

    // Copying redraws the header; the bars stay as they are instead of growing again.
    QAbstractButton* copy = f.page->button(QStringLiteral("Copy output"));
    ASSERT_TRUE(copy);
    copy->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.page->copied());
    // The same pointer shows that the view was kept and not rebuilt; a new one would start growing
    // again from below 1.
    EXPECT_EQ(f.view<results::BarList>(), bars);
    EXPECT_EQ(bars->shown(), 1);
    EXPECT_TRUE(bars->isVisibleTo(f.page.get()));

    // A new result gets a new picture; the old one goes.
    QPointer<QWidget> old(bars);
    f.runAgain();
    // A widget given to deleteLater goes only when its deferred delete event is delivered, which
    // processEvents doesn't do by itself here. Without this line the guarded pointer would still
    // be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    ASSERT_TRUE(f.view<results::BarList>());
}

TEST(ToolPageVisual, ToolsWithPicturesOfTheirOwn) {
    {
        VisualFixture f;
        f.run("color", "convert", QStringLiteral("#3B82F6"));
        auto* color = f.view<results::ColorResult>();
        ASSERT_TRUE(color);
        EXPECT_EQ(color->color(), QColor(QStringLiteral("#3B82F6")));
        toolPageShot(f.page.get(), "visual-color");
    }
    {
        VisualFixture f;
        // This tool takes both colours from its parameters, so the input stays empty.
        f.run("contrast", "check", {}, {{"fg", "#222222"}, {"bg", "#FFFFFF"}});
        auto* contrast = f.view<results::ContrastResult>();
        ASSERT_TRUE(contrast);
        EXPECT_EQ(contrast->foreground(), QColor(QStringLiteral("#222222")));
        EXPECT_FALSE(contrast->ratioText().isEmpty());
        toolPageShot(f.page.get(), "visual-contrast");
    }
    {
        VisualFixture f;
        // Reduced motion: the meter is drawn full at once for the screenshot.
        f.run("strength", "check", QStringLiteral("correct horse battery staple"), {}, true);
        auto* strength = f.view<results::StrengthResult>();
        ASSERT_TRUE(strength);
        EXPECT_FALSE(strength->verdict().isEmpty());
        toolPageShot(f.page.get(), "visual-strength");
    }
}

TEST(ToolPageVisual, MarkdownPreviewsAndRegexCountsItsMatches) {
    {
        VisualFixture f;
        f.run("markdown", "toHTML",
              QStringLiteral("# Notes\n\nSome *light* text.\n\n- one\n- two"));
        auto* preview = f.view<results::MarkdownPreview>();
        ASSERT_TRUE(preview);
        ASSERT_FALSE(preview->labels().empty());
        // The heading has to come first among the labels, with its text kept whatever markup
        // surrounds it.
        EXPECT_TRUE(preview->labels().front()->text().contains(QStringLiteral("Notes")));
        // Side by side, a long preview scrolls inside the output card.
        ASSERT_TRUE(f.page->split());
        auto* scroll =
            f.page->outputCard()->findChild<QScrollArea*>(QStringLiteral("outputScroll"));
        ASSERT_TRUE(scroll);
        // The preview has to sit inside the scrolled widget; a scroll area merely beside it in the
        // card wouldn't keep a long text in bounds.
        EXPECT_TRUE(scroll->widget()->isAncestorOf(preview));
        toolPageShot(f.page.get(), "visual-markdown");
    }
    VisualFixture f;
    f.run("regex", "matches", QStringLiteral("ab cd ab"), {{"pattern", "ab"}});
    auto* regex = f.view<results::RegexHighlight>();
    ASSERT_TRUE(regex);
    // The highlight is still looking for matches when the run is done, so the pill is read only
    // once it has finished. "ab" occurs at positions 0 and 6 of "ab cd ab", which makes 2 matches.
    ASSERT_TRUE(waitUntil([&] { return regex->finished(); }));
    ASSERT_TRUE(regex->pill());
    EXPECT_EQ(regex->pill()->text(), QStringLiteral("2 matches"));
    toolPageShot(f.page.get(), "visual-regex");
}

// The JSON page side by side at 1410 px: the input card's subtitle shows whole (wrapped where
// it must), and pasting a long line leaves both columns as wide as they were.
TEST(ToolPageVisual, JsonColumnsKeepTheirWidthsAndTheSubtitleShowsWhole) {
    VisualFixture f;
    f.run("json", "format", QString());
    // Well above the split width of 1000, so the cards stand side by side and share the page's
    // width.
    f.page->resize(1410, 900);
    QCoreApplication::processEvents();
    // Both appearances go through the same checks, and the palette is forced on the page before
    // the refresh so that the refresh already works with the new colours.
    for (auto appearance : {design::Appearance::light, design::Appearance::dark}) {
        design::Palette::force(f.page.get(), appearance);
        design::refreshAppearance(f.page.get());
        auto* subtitle = f.page->inputCard()->findChild<QLabel*>(QStringLiteral("subtitle"));
        ASSERT_TRUE(subtitle);
        ASSERT_TRUE(subtitle->isVisibleTo(f.page.get()));
        // Nothing of it lies past the card's edge, and it has the lines it needs.
        const QPoint end = subtitle->mapTo(f.page->inputCard(), QPoint(subtitle->width(), 0));
        // The label's right end, measured in the card's coordinates, must not pass the card's
        // width, or the text would be cut off there.
        EXPECT_LE(end.x(), f.page->inputCard()->width());
        // heightForWidth gives the height that the wrapped text needs at the present width. A
        // label lower than that would hide its last line.
        EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width()));
        EXPECT_LE(
            f.page->inputCard()->mapTo(f.page.get(), QPoint(f.page->inputCard()->width(), 0)).x(),
            f.page->width());
        toolPageShot(f.page.get(),
                     appearance == design::Appearance::dark ? "json-1410-dark" : "json-1410");
    }
    // Taken before the long line goes in, with the page's size left alone afterwards, so that a
    // difference can only come from the content.
    const int input = f.page->inputCard()->width();
    const int output = f.page->outputCard()->width();
    QString line = QStringLiteral("{\"items\": [");
    // 200 values make a single line of more than 5,000 characters, far wider than either column.
    for (int i = 0; i < 200; ++i) line += QStringLiteral("\"a rather long value %1\", ").arg(i);
    // The closing value follows the last comma and keeps the JSON valid; runAgain accepts only a
    // run that succeeds.
    line += QStringLiteral("\"end\"]}");
    f.model.setInput(line);
    f.runAgain();
    QCoreApplication::processEvents();
    // The widths have to match exactly, so the long line scrolls or wraps inside its card and
    // can't push the other one aside.
    EXPECT_EQ(f.page->inputCard()->width(), input);
    EXPECT_EQ(f.page->outputCard()->width(), output);
}

}  // namespace
}  // namespace quorvant::app
