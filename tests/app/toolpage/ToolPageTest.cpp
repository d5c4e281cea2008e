// The tool page driven through its real widgets on the offscreen platform: live text tools,
// failures, generators with history, image results with copy and save, the arrangement at its
// width edges, "--run", and modes that destroy data. Screenshots go to the build folder.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include "FileOverride.hpp"
#include "ToolPageTestSupport.hpp"
#include "app/Toast.hpp"
#include "app/design/Controls.hpp"
#include "app/results/ShapeViews.hpp"
#include "app/toolpage/LaunchRun.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ParamControls.hpp"
#include "app/toolpage/ToolPage.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/store/AtomicFile.hpp"
#include "platform/locale/NumberFormat.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;
namespace fs = std::filesystem;

// The page is declared in the derived struct, so it is destroyed before the model and the clock of
// ModelFixture that it works with. Tests drive the page through widgets and read the effect back
// from the page or from the model.
struct PageFixture : ModelFixture {
    std::unique_ptr<ToolPage> page;
    // The scheduler in the options is always replaced by the test clock, so delayed work waits
    // until a test fires it. Opening again builds the new page before the old one is destroyed,
    // and both share the model, which is how a test sees what carries over from page to page. The
    // events processed at the end deliver the show and resize events, so layout-dependent checks
    // can follow at once.
    void open(const Tool& tool, QSize size = {1200, 800}, ToolPageOptions options = {}) {
        options.scheduler = clock.scheduler();
        page = std::make_unique<ToolPage>(tool, model, std::move(options));
        page->resize(size);
        page->show();
        QCoreApplication::processEvents();
    }
    // ASSERT_TRUE leaves only the function it stands in and needs a void return type, so an
    // unknown id ends this helper with the id in the message and opens no page.
    void openTool(const std::string& id, QSize size = {1200, 800}) {
        const Tool* tool = ToolRegistry::tool(id);
        ASSERT_TRUE(tool) << id;
        open(*tool, size);
    }
    // Lets waiting live runs start and waits for the outcome.
    bool settle() {
        // The clock has to be fired before waiting: a run still held back by its delay doesn't
        // count as working, so the wait alone would end at once with the old output.
        clock.fire();
        return waitUntil([&] { return !page->runner().working(); });
    }
    // The text the output shows: the raw editor's, or the value of a one-line result, which
    // shows as a large value.
    QString outputText() const { return shownOutput(*page); }
    // A card without a subtitle reads as an empty string here, so a comparison with an expected
    // text fails plainly instead of touching an empty optional.
    QString outputSubtitle() const { return page->outputCard()->subtitle().value_or(QString()); }
};

TEST(ToolPage, TypingIntoALiveTextToolAndPickingAModeShowsTheResult) {
    PageFixture f;
    f.openTool("case");
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.page->inputCard()->subtitle(), "Showing an example \u2014 type or paste your own");
    EXPECT_TRUE(f.page->runButtonTitle().isEmpty());  // live: no run button
    QTest::keyClicks(f.page->inputEditor()->editor(), "hello world");
    // Checked before the clock fires, so the count has to follow the typing itself and not the
    // run. It is 11 for "hello world" alone, which also shows that the example isn't part of the
    // input.
    EXPECT_EQ(f.page->inputCard()->subtitle(), "11 characters");
    auto* chip = f.page->findChild<QAbstractButton*>(QStringLiteral("mode.upper"));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text(), "UPPERCASE");
    QTest::mouseClick(chip, Qt::LeftButton);
    // The picked mode is kept in the model under the tool's id, so it doesn't live in the page
    // alone.
    EXPECT_EQ(f.model.modes().at("case"), "upper");
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.outputText(), "HELLO WORLD");
    EXPECT_EQ(f.outputSubtitle(), "11 characters");
    EXPECT_TRUE(f.page->split());
    toolPageShot(f.page.get(), "text-side-by-side");
    ASSERT_TRUE(f.page->button("Copy output"));
    QTest::mouseClick(f.page->button("Copy output"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "HELLO WORLD");
    // The button confirms the copy by changing its own title, and the old title returns only when
    // the clock fires. Looking it up by title therefore tells the two states apart.
    EXPECT_TRUE(f.page->button("Copied"));
    f.clock.fire();
    EXPECT_TRUE(f.page->button("Copy output"));
    // 800 is below the width of 1000 where the cards go side by side, so this resize forces the
    // stacked arrangement. The output must survive the move without a new run.
    f.page->resize(800, 900);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.page->split());
    EXPECT_EQ(f.outputText(), "HELLO WORLD");
    toolPageShot(f.page.get(), "text-stacked");
}

TEST(ToolPage, TheInputFollowsEveryKindOfEdit) {
    PageFixture f;
    f.openTool("case");
    QPlainTextEdit* editor = f.page->inputEditor()->editor();
    // Both sides are compared after each step, with the editor's own plain text as the measure.
    // Whatever the editor makes of special characters or line ends, the model has to hold the
    // same; the step's name marks the edit that broke it.
    auto same = [&](const char* step) {
        EXPECT_EQ(f.model.input(), editor->toPlainText()) << step;
    };
    QTest::keyClicks(editor, "one two");
    same("typing");
    QTest::keyClick(editor, Qt::Key_Return);
    // The emoji lies outside the basic plane and takes two UTF-16 units, so positions counted in
    // characters and in units differ from here on. The Backspace that follows removes it, and Home
    // with Delete then takes the "c" at the start of the second line.
    editor->insertPlainText(QString::fromUtf8("caf\u00E9\u00A0\U0001F44D"));
    same("a new line, a no-break space and an emoji");
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete);
    same("deleting");
    editor->selectAll();
    QTest::keyClicks(editor, "x");
    same("replacing everything");
    // Undo changes the text without any typed character, so a model that followed only key presses
    // would keep the "x".
    editor->undo();
    same("undo");
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    same("emptied");
    // Equality alone would also hold if neither side had been emptied, so the empty input is
    // checked by itself.
    EXPECT_TRUE(f.model.input().isEmpty());
    editor->insertPlainText(QStringLiteral("a\nb\r\nc"));
    same("pasted lines");
    // Changes made elsewhere reach the editor.
    QTest::mouseClick(f.page->button("Clear"), Qt::LeftButton);
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    // From here the change runs the other way, from the model to the editor. The key typed
    // afterwards shows that taking over a text from outside leaves the editor still reporting its
    // edits.
    f.model.setInput(QStringLiteral("from the host"));
    EXPECT_EQ(editor->toPlainText(), "from the host");
    QTest::keyClicks(editor, "!");
    same("typing after a change from elsewhere");
}

TEST(ToolPage, AFailedRunShowsItsMessage) {
    PageFixture f;
    // Mode and input are set before the page exists, so its very first run is the failing one. "@"
    // is not in the Base64 alphabet, which makes "@@@" undecodable.
    f.model.setMode("encode", "b64d");
    f.model.setInput("@@@");
    f.openTool("encode");
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.outputSubtitle(), "Something went wrong");
    auto* message = f.page->findChild<QLabel*>(QStringLiteral("failureMessage"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "Input isn\u2019t valid Base64.");
    // A failure leaves nothing to copy, so the button must be gone and not merely stay there with
    // the message as its text.
    EXPECT_FALSE(f.page->button("Copy output"));
    toolPageShot(f.page.get(), "error");
}

TEST(ToolPage, GeneratorSliderKeysAndHistory) {
    PageFixture f;
    f.openTool("password");
    ASSERT_TRUE(f.settle());
    ParamControl* length = f.page->paramControl("length");
    ASSERT_TRUE(length && length->number() && length->number()->slider());
    Slider* slider = length->number()->slider();
    // The drag starts and ends 7 pixels inside the slider's ends. Reaching the right end has to
    // give the slider's largest value, which is 64 for this parameter.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(7, 10));
    QTest::mouseMove(slider, QPoint(slider->width() - 7, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 7, 10));
    EXPECT_EQ(f.model.params(f.page->tool())["length"], "64");
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.outputText().size(), 64);
    QLineEdit* field = length->number()->field();
    field->setFocus();
    // Shift with Up steps by ten, from 64 to 74. The field may therefore go past the slider's end,
    // and the next run has to use the larger value: the output grows to 74 characters.
    QTest::keyClick(field, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(f.model.params(f.page->tool())["length"], "74");
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.outputText().size(), 74);
    // A secret-free generator: Ctrl+R makes a new result each time.
    EXPECT_EQ(f.page->runButtonTitle(), "Generate new");
    for (int i = 0; i < 2; ++i) {
        // The key goes to the output card and not to a field, so the shortcut has to work from
        // there. Each round waits for its result before the next key, otherwise two presses could
        // end in one run.
        QTest::keyClick(f.page->outputCard(), Qt::Key_R, Qt::ControlModifier);
        ASSERT_TRUE(f.settle());
    }
    // Results were asked for on opening, after the drag, after the key step and twice by Ctrl+R.
    // The check sets only a lower bound of three, so it doesn't depend on how the current result
    // is counted.
    ASSERT_GE(f.page->history().size(), 3u);
    auto* history = f.page->findChild<QWidget*>(QStringLiteral("history"));
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->findChild<QLabel*>() &&
                history->findChild<QLabel*>()->text() == "Earlier this session");
    toolPageShot(f.page.get(), "generator-history");
}

TEST(ToolPage, ImageResultCopiesPngAndAFailedSaveSaysSoAndLeavesNothing) {
    PageFixture f;
    // Static, because the page in f refers to the tool and f is declared first: a local tool would
    // be destroyed before the page that uses it.
    static ImageTool tool;
    ScratchDir target;
    const fs::path folder = target / "read-only";
    fs::create_directories(folder);
    // The folder can be listed and entered but not written to, so creating a file in it fails with
    // EACCES.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    ToolPageOptions options;
    // Stands in for the save dialog. It checks the name the page proposes and then answers with a
    // different one, so the message below has to name the chosen file, square.png, and not the
    // proposal.
    options.askSavePath = [&](const QString& proposed) {
        EXPECT_EQ(proposed, "testimage-square.png");
        return std::optional<Path>(folder / "square.png");
    };
    f.open(tool, {1200, 800}, options);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.outputSubtitle(), "Image");
    auto* caption = f.page->findChild<QLabel*>(QStringLiteral("imageCaption"));
    ASSERT_TRUE(caption);
    // The expected caption is built from the same picture and the same byte formatter, so the test
    // holds whatever number format the locale gives.
    const auto png = testPng(320, 200);
    EXPECT_EQ(caption->text(),
              QStringLiteral("320 \u00D7 200 \u00B7 %1 PNG \u00B7 drag it anywhere")
                  .arg(QString::fromStdString(
                      locale::formatByteCount(static_cast<std::int64_t>(png.size())))));
    toolPageShot(f.page.get(), "image");
    QTest::mouseClick(f.page->button("Copy image"), Qt::LeftButton);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat("image/png"));
    EXPECT_EQ(data->data("image/png").size(), static_cast<qsizetype>(png.size()));
    {
        // Held only around the click. A process that may override file permissions, as root may,
        // could write into the read-only folder, and the failure this test waits for would never
        // come.
        WithoutFileOverride asAnyUser;
        QTest::mouseClick(f.page->button("Save\u2026"), Qt::LeftButton);
    }
    // The reason is taken from strerror, so the check follows the wording of the system it runs
    // on.
    EXPECT_EQ(Toast::message(),
              "Couldn\u2019t save square.png: " + QString::fromLocal8Bit(std::strerror(EACCES)));
    // Write access is given back so that the folder can be removed later. That it is empty shows
    // that the failed save left neither a partial nor a temporary file behind.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(folder));
    // Saved where it may: the file is the result.
    const Path saved = target / "снимок 写真.png";
    // open takes the options by value, so this change reaches only the page opened next. The file
    // name mixes Cyrillic, Japanese and a space to show that the path gets through unchanged.
    options.askSavePath = [&](const QString&) { return std::optional<Path>(saved); };
    f.open(tool, {1200, 800}, options);
    ASSERT_TRUE(f.settle());
    QTest::keyClick(f.page->outputCard(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(files::readWhole(saved).bytes.size(), png.size());
    // ImageMagick reads it as the picture shown.
    QProcess identify;
    // Needs ImageMagick's identify on the search path; if it can't be started, waitForFinished
    // returns false and the assertion below stops the test. An outside reader is used so that the
    // check doesn't rest on the program's own PNG code.
    identify.start(QStringLiteral("identify"),
                   {QStringLiteral("-format"), QStringLiteral("%m %wx%h"),
                    QString::fromStdString(saved.string())});
    ASSERT_TRUE(identify.waitForFinished(30000));
    EXPECT_EQ(identify.readAllStandardOutput(), "PNG 320x200");
}

TEST(ToolPage, SettingsShowTheSliderColourWellAndToggle) {
    PageFixture f;
    static ImageTool tool;
    f.open(tool, {1200, 800});
    ASSERT_TRUE(f.settle());
    ASSERT_TRUE(f.page->findChild<ColorWell*>());
    EXPECT_EQ(f.page->findChild<ColorWell*>()->color(), QColor("#3B82F6"));
    // Below 1000 wide the page is stacked, so the screenshot shows the settings in that
    // arrangement.
    f.page->resize(820, 900);
    QCoreApplication::processEvents();
    toolPageShot(f.page.get(), "settings");
    // The password page carries a slider with presets and a caption.
    f.openTool("password", {820, 1100});
    ASSERT_TRUE(f.settle());
    toolPageShot(f.page.get(), "settings-slider");
}

// A section card of any size looks as if its rounded box were drawn whole at that size.
TEST(ToolPage, SectionCardsOfEverySizeKeepTheirCornersEdgesAndShadow) {
    // No fixture is used here, and widgets can't be created before the application object exists.
    ensureApp();
    // A tall, a wide and a small card, so that a fault in stretching shows in either direction or
    // where the corners lie close together.
    for (const QSize want : {QSize(360, 900), QSize(960, 140), QSize(300, 60)}) {
        SectionCard card(QStringLiteral("Files"), false);
        card.resize(want);
        card.show();
        QCoreApplication::processEvents();
        // Read back after showing, because layout limits may have given the card another size than
        // the one asked for. Both images must match the real one.
        const QSize size = card.size();
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        // Empty render flags leave out the child widgets and the window background, so only what
        // the card paints itself lands in the image.
        card.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
        QImage whole(size, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            // The block ends the painter before the pixels are read.
            QPainter p(&whole);
            // The box keeps 1 pixel free at each side and 2 below, which leaves room for the
            // shadow. At 360 by 900 it spans x from 1 to 359 and y from 0 to 898, and the shadow,
            // moved down by 1.5, ends at 899.5, still inside the image.
            const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1, 0, -1, -2);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 8));
            p.drawRoundedRect(r.translated(0, 1.5), 12, 12);
            drawBox(p, r, 12, tokenColor(design::Token::surface, &card),
                    std::make_pair(1.0, tokenColor(design::Token::border, &card)));
            // The rule's child widget only gives the height at which the line lies; the line
            // itself is filled here, half a pixel in from each side of the box. A card without
            // such a child gets no line.
            if (auto* rule = card.findChild<QWidget*>(QStringLiteral("rule")))
                p.fillRect(QRectF(r.left() + 0.5, rule->y(), r.width() - 1, 1),
                           tokenColor(design::Token::border, &card));
        }
        int worst = 0;
        QPoint at;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = whole.pixel(x, y);
                // The distance of two pixels is their largest difference in any one channel, alpha
                // included, so errors can't cancel out. Alpha 8 against 5 gives 3 and fails, while
                // the limit of 2 leaves room for rounding. Only the first of equally bad points is
                // kept for the message.
                const int d =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                if (d > worst) worst = d, at = QPoint(x, y);
            }
        }
        EXPECT_LE(worst, 2) << size.width() << "x" << size.height() << " at " << at.x() << ","
                            << at.y();
    }
}

TEST(ToolPage, SideBySideFromAThousandWide) {
    PageFixture f;
    // The bare rule is tried first, then the same edge on a real page. 999 is too narrow and 1000
    // is enough, while a false last argument keeps the page stacked even at 1400.
    EXPECT_FALSE(ToolPage::splitFor(999, true, true));
    EXPECT_TRUE(ToolPage::splitFor(1000, false, true));
    EXPECT_FALSE(ToolPage::splitFor(1400, false, false));
    f.openTool("case", {999, 800});
    EXPECT_FALSE(f.page->split());
    f.page->resize(1000, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.page->split());
    // Going back to 999 has to stack the page again: the edge is the same in both directions, so
    // the arrangement depends on the width alone and not on how it was reached.
    f.page->resize(999, 800);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.page->split());
    // The page margin has an edge of its own at 700, where it goes from 24 to 32.
    for (auto [w, m] : std::vector<std::pair<int, int>>{{699, 24}, {700, 32}}) {
        f.page->resize(w, 800);
        QCoreApplication::processEvents();
        auto* page = f.page->findChild<Page*>();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->currentMargin(), m) << w;
    }
}

TEST(ToolPage, LaunchRunStartsOnlyTheFirstFileToolPage) {
    static CountingFileTool tool;
    ScratchDir dir;
    const Path file = dir.write("a.txt", "hello");
    // The armed request outlives a single page, so whatever an earlier test left is cleared before
    // arming.
    LaunchRun::reset();
    LaunchRun::arm({QStringLiteral("quorvant"), QStringLiteral("--run")});
    {
        // A text tool shown first leaves the request for the file tool.
        PageFixture f;
        f.openTool("case");
        ASSERT_TRUE(f.settle());
    }
    PageFixture f;
    f.model.setFiles({file});
    f.open(tool);
    // The start is the only thing waiting on the clock, with a delay of 500, so the page is on
    // screen before its run begins. settle then fires it.
    ASSERT_EQ(f.clock.pending.size(), 1u);
    EXPECT_EQ(f.clock.pending[0].first, 500);
    ASSERT_TRUE(f.settle());
    // Waits for the tool's own counter, which proves that the run took place; that nothing is
    // working could also mean that nothing was started.
    ASSERT_TRUE(waitUntil([&] { return tool.runs == 1; }));
    EXPECT_EQ(f.outputText(), "1 files");
    // Every page opened later waits for the user.
    f.open(tool);
    // The first page has used up the request, so opening the same tool again with the same file
    // schedules nothing.
    EXPECT_TRUE(f.clock.pending.empty());
    EXPECT_EQ(f.page->runButtonTitle(), "Run on 1 file");
    EXPECT_EQ(f.outputSubtitle(), "Ready \u2014 press Run or Ctrl \u21A9");
    QTest::keyClick(f.page->outputCard(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return tool.runs == 2; }));
}

TEST(ToolPage, ADestructiveModeRunsOnlyWhenAsked) {
    PageFixture f;
    static WipingTool tool;
    f.open(tool);
    ASSERT_TRUE(f.settle());
    // The mode the page opens on destroys nothing and runs by itself, once.
    EXPECT_EQ(tool.lists, 1);
    QTest::mouseClick(f.page->findChild<QAbstractButton*>(QStringLiteral("mode.clear")),
                      Qt::LeftButton);
    // Gives a live run every chance to start: the clock is fired and the events are processed.
    // Only then does a count of zero show that picking the mode doesn't run it.
    f.clock.fire();
    QCoreApplication::processEvents();
    EXPECT_EQ(tool.clears, 0);
    EXPECT_EQ(f.page->runButtonTitle(), "Run");
    auto* run = f.page->button("Run");
    ASSERT_TRUE(run);
    EXPECT_EQ(static_cast<design::Button*>(run)->kind(), design::ButtonStyle::Kind::primary);
    QTest::mouseClick(run, Qt::LeftButton);
    // The counter may rise while the run is still under way, so settle waits for the outcome
    // before the text is read.
    ASSERT_TRUE(waitUntil([&] { return tool.clears == 1; }));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.outputText(), "Cleared.");
}

TEST(ToolPage, AModeThatNeedsAMissingModelSaysSoAndOffersNoRun) {
    PageFixture f;
    f.openTool("analyze");
    // Gives the note only if it can be seen within the page. A missing label and a hidden one both
    // read as empty, so the checks needn't tell them apart.
    const auto note = [&]() -> QString {
        auto* label = f.page->findChild<QLabel*>(QStringLiteral("modeNeedsModel"));
        return label && label->isVisibleTo(f.page.get()) ? label->text() : QString();
    };
    const auto enabledRun = [&] {
        auto* run = f.page->findChild<QAbstractButton*>(QStringLiteral("runButton"));
        return run && run->isVisibleTo(f.page.get()) && run->isEnabled();
    };
    QTest::mouseClick(f.page->findChild<QAbstractButton*>(QStringLiteral("mode.tags")),
                      Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(note(), "Describe (tags) (needs a model that isn\u2019t installed)");
    EXPECT_TRUE(f.page->runButtonTitle().isEmpty());
    EXPECT_FALSE(enabledRun());
    toolPageShot(f.page.get(), "needs-model");
    // The shortcut must not get round the missing run button.
    QTest::keyClick(f.page->outputCard(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(f.page->runner().working());

    // A mode beside it that runs here keeps its run button and shows no note.
    QTest::mouseClick(f.page->findChild<QAbstractButton*>(QStringLiteral("mode.codes")),
                      Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(note(), QString());
    EXPECT_EQ(f.page->runButtonTitle(), "Add files to run");

    // Every mode of the writing assistant needs one.
    f.openTool("write");
    EXPECT_TRUE(note().endsWith(QStringLiteral(" (needs a model that isn\u2019t installed)")))
        << note().toStdString();
    EXPECT_FALSE(enabledRun());
}

// A page on a mode that needs a missing model promises nothing it can't give: no run, no example
// of what it would get, no "Press Run"; it says what it needs once, where the output would be.
TEST(ToolPage, AModeThatNeedsAMissingModelSaysWhatItNeedsOnceAndPromisesNothing) {
    // A null note accepts any wording, which suits a tool whose opening mode isn't fixed by this
    // test; the count of notes is checked all the same.
    struct Case {
        const char* tool;
        const char* mode;  // picked on the page, or "" for the one it opens on
        const char* note;
    };
    const Case cases[] = {
        {"semantic", "", "Search (needs a model that isn\u2019t installed)"},
        {"analyze", "tags", "Describe (tags) (needs a model that isn\u2019t installed)"},
        {"write", "", nullptr},
    };
    for (const Case& c : cases) {
        PageFixture f;
        f.openTool(c.tool);
        if (*c.mode) {
            QTest::mouseClick(f.page->findChild<QAbstractButton*>(QStringLiteral("mode.") +
                                                                  QString::fromUtf8(c.mode)),
                              Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        QStringList notes, promises;
        // Looks at each visible label of the whole page, not just the output card, so the same
        // note repeated in another card makes the count 2 and fails.
        for (auto* label : f.page->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(f.page.get())) continue;
            const QString text = label->text();
            if (text.contains(QStringLiteral("needs a model that isn\u2019t installed")))
                notes << text;
            for (const char* promise : {"press Run", "What you\u2019ll get", "best-matching",
                                        "Results are saved next to the originals", "then run"})
                if (text.contains(QString::fromUtf8(promise), Qt::CaseInsensitive))
                    promises << text;
        }
        EXPECT_EQ(notes.size(), 1) << c.tool << ": " << notes.join(u'|').toStdString();
        // The list may be empty here, because the count above only reports a failure and goes on.
        if (c.note && !notes.isEmpty()) EXPECT_EQ(notes[0], QString::fromUtf8(c.note)) << c.tool;
        EXPECT_TRUE(promises.isEmpty()) << c.tool << ": " << promises.join(u'|').toStdString();
        auto* note = f.page->findChild<QLabel*>(QStringLiteral("modeNeedsModel"));
        ASSERT_TRUE(note) << c.tool;
        EXPECT_TRUE(f.page->outputCard()->isAncestorOf(note)) << c.tool;
        EXPECT_TRUE(f.page->runButtonTitle().isEmpty()) << c.tool;
        // The joined string is a temporary that lives until the end of this statement, so its
        // c_str stays valid for the call.
        toolPageShot(f.page.get(), (std::string("needs-model-") + c.tool).c_str());
    }
}

TEST(ToolPage, ASecretTypedOnThePageStaysOutOfTheSettingsFile) {
    PageFixture f;
    f.openTool("hmac");
    ParamControl* key = f.page->paramControl("key");
    ASSERT_TRUE(key);
    auto* field = key->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    // Masked on screen as well. The steps below then show that the page really holds the value,
    // without which its absence from the file would prove nothing.
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    QTest::keyClicks(field, "correct-horse");
    EXPECT_EQ(f.page->params()["key"], "correct-horse");
    // Fires what is waiting on the clock and lets the run finish before the file is read.
    ASSERT_TRUE(f.settle());
    const std::string file = files::readWhole(f.dir / "defaults.json").bytes;
    EXPECT_EQ(file.find("correct-horse"), std::string::npos) << file;
}

}  // namespace
}  // namespace quorvant::app
