// The palette's panel and view driven through their real widgets on the offscreen platform:
// keys, clicks, sizes, footer texts and the close after a copy. Screenshots of each state go to
// the build folder for a person to look at.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "AppTestSupport.hpp"
#include "PaletteTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/StatusMenu.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Palette.hpp"
#include "app/palette/PaletteController.hpp"
#include "app/palette/PaletteView.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "core/catalog/ToolRegistry.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;

// Makes the folder if it is missing and handles pending events before the grab, so that layouts
// and repaints already asked for are in the picture. The folder is joined to the file name as
// adjacent literals, so the macro must be a string literal. A failed save is reported, but the
// test goes on.
void screenshot(QWidget* w, const char* name) {
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(
        QStringLiteral(QUORVANT_SCREENS_DIR "/palette-%1.png").arg(QLatin1String(name))));
}

// Members are built in the order of their declarations at the end of the struct, whatever order
// the constructor lists. The controller is given the board and the clock's scheduler, so both have
// to be declared before it, and it is destroyed before them.
struct Fixture {
    explicit Fixture(PaletteCatalog catalog = PaletteCatalog::registry())
        : board(std::make_shared<FakeClipboard>()),
          palette(board, clock.scheduler(), std::move(catalog)) {
        ensureApp();
    }
    QLineEdit* field() { return palette.view()->searchField(); }
    void type(const QString& text) { QTest::keyClicks(field(), text); }
    // Sends the key to the search field, even one that should move the highlight, run a command or
    // close the panel, so these have to be picked up from there.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(field(), k, m);
    }
    // The board is filled first because show() is what captures it. Motion is reduced so that a
    // new status is at full opacity at once and no screenshot catches it halfway through a fade.
    void open(const QString& clipboardText) {
        board->set(clipboardText);
        palette.show();
        palette.view()->setReduceMotion(true);
    }
    std::shared_ptr<FakeClipboard> board;
    ManualClock clock;
    PaletteController palette;
};

TEST(PaletteViewTest, FrameOnTheScreenUnderThePointer) {
    struct Case {
        QRect available;
        int count;
        QRect frame;
    };
    // The panel is 640 wide and centred: on the second screen 1440 + (1920 - 640) / 2 = 2080. In
    // each case its top lies two ninths of the available height below the upper edge, rounded
    // down, so 900 gives 200, 1080 gives 240 and 768 gives 170. The offset of the screen is added
    // to both, and the number of rows changes only the height.
    const std::vector<Case> cases = {
        {{0, 0, 1440, 900}, 3, {400, 200, 640, 206}},
        {{1440, 0, 1920, 1080}, 0, {2080, 240, 640, 154}},
        {{0, 32, 1280, 768}, 50, {320, 32 + 170, 640, 386}},
    };
    for (const auto& t : cases) EXPECT_EQ(paletteFrame(t.available, t.count), t.frame) << t.count;
}

TEST(PaletteViewTest, HeightFollowsTheRowsAndKeepsTheTopEdge) {
    Fixture f;
    f.open(QStringLiteral("hello"));
    ASSERT_TRUE(f.palette.isShown());
    // Taken once before any typing. Each later height is checked against it, so the panel may grow
    // and shrink only at its lower edge.
    const int top = f.palette.panel()->y();
    struct Case {
        QString query;
        int rows;
        int height;
    };
    // A -1 leaves that value unchecked, because the number of matches depends on the tools in the
    // registry. The panel still has to have the height that belongs to however many rows came up.
    const std::vector<Case> cases = {
        {"", 50, 386}, {"qzx", 0, 154}, {"case.upper", -1, -1}, {"?", 0, 154}, {"a", -1, 386}};
    for (const auto& t : cases) {
        f.field()->clear();
        // Puts the model back to the full list as well as the field, so no case depends on the one
        // before. The first case types nothing, and this reset alone gives it its fifty rows.
        f.palette.model().setQuery(QString());
        f.type(t.query);
        const int n = static_cast<int>(f.palette.model().results().size());
        if (t.rows >= 0) {
            EXPECT_EQ(n, t.rows) << t.query.toStdString();
        }
        EXPECT_EQ(f.palette.panel()->height(), paletteHeight(n)) << t.query.toStdString();
        EXPECT_EQ(f.palette.view()->height(), paletteHeight(n));
        if (t.height > 0) {
            EXPECT_EQ(f.palette.panel()->height(), t.height) << t.query.toStdString();
        }
        EXPECT_EQ(f.palette.panel()->y(), top) << t.query.toStdString();
    }
}

TEST(PaletteViewTest, KeysMoveTheHighlightOrReachTheField) {
    Fixture f;
    f.open(QStringLiteral("hello"));
    screenshot(f.palette.panel(), "rows");
    auto& model = f.palette.model();
    // Counted from the rows shown, so the cases that wrap don't depend on the size of the
    // catalogue.
    const int last = static_cast<int>(model.results().size()) - 1;
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int from, to;
        QString fieldAfter;
    };
    // Ctrl+N and Ctrl+P move only with exactly that modifier: adding Shift leaves the highlight on
    // row 3. None of the Ctrl keys may leave text in the field. A plain n is a new query, so the
    // letter appears and the highlight goes back from row 3 to row 0.
    const std::vector<Case> cases = {
        {"down", Qt::Key_Down, Qt::NoModifier, 0, 1, ""},
        {"up wraps to the last row", Qt::Key_Up, Qt::NoModifier, 0, last, ""},
        {"down wraps to the first", Qt::Key_Down, Qt::NoModifier, last, 0, ""},
        {"ctrl+n", Qt::Key_N, Qt::ControlModifier, 3, 4, ""},
        {"ctrl+p", Qt::Key_P, Qt::ControlModifier, 3, 2, ""},
        {"ctrl+shift+n is not a move", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, 3, 3,
         ""},
        {"ctrl+k is not a move", Qt::Key_K, Qt::ControlModifier, 3, 3, ""},
        {"a plain n is typed", Qt::Key_N, Qt::NoModifier, 3, 0, "n"},
    };
    for (const auto& t : cases) {
        f.field()->clear();
        model.setQuery(QString());
        // Set after the query, since a new query puts the highlight back on the first row.
        model.setSelection(t.from);
        f.key(t.key, t.mods);
        EXPECT_EQ(model.selection(), t.to) << t.name;
        EXPECT_EQ(f.field()->text(), t.fieldAfter) << t.name;
        EXPECT_TRUE(f.palette.isShown()) << t.name;
    }
    // Past the eighth row the list scrolls to keep the highlight in view.
    model.setSelection(0);
    for (int i = 0; i < 12; ++i) f.key(Qt::Key_Down);
    QScrollArea* scroller = f.palette.view()->scroller();
    // The rectangle is in the list's coordinates. Taking off the scroll offset turns it into a
    // position in the viewport, and both edges must lie inside for the row to be wholly visible.
    const QRect row = f.palette.view()->list()->rowRect(12);
    const int offset = scroller->verticalScrollBar()->value();
    EXPECT_GE(row.top() - offset, 0);
    EXPECT_LE(row.bottom() - offset, scroller->viewport()->height());
    screenshot(f.palette.panel(), "rows-scrolled");
}

TEST(PaletteViewTest, HintsAndTheRequestRow) {
    Fixture f;
    f.open(QStringLiteral("hello"));
    PaletteMessage* message = f.palette.view()->message();
    struct Case {
        QString typed;
        bool request;
        QString hint;
        const char* shot;
    };
    // Each case leaves the list empty, and the message takes its place. A lone question mark
    // explains how to ask, and three unmatched letters are quoted back. With a fourth letter the
    // same word becomes a request, which is shown as a row of its own and has no hint. A null shot
    // means that no picture is taken.
    const std::vector<Case> cases = {
        {"?", false, QStringLiteral("Type a request, like \u201C?make this title case\u201D."),
         "hint"},
        {"qzx", false, QStringLiteral("No tools match \u201Cqzx\u201D."), nullptr},
        {"qzxj", true, {}, nullptr},
        {"?make this title case", true, {}, "request"},
    };
    for (const auto& t : cases) {
        f.field()->clear();
        f.type(t.typed);
        EXPECT_TRUE(f.palette.model().results().empty()) << t.typed.toStdString();
        EXPECT_TRUE(message->isVisible()) << t.typed.toStdString();
        EXPECT_FALSE(f.palette.view()->scroller()->isVisible());
        EXPECT_EQ(message->showsRequest(), t.request) << t.typed.toStdString();
        EXPECT_EQ(message->hint(), t.hint) << t.typed.toStdString();
        if (t.shot) screenshot(f.palette.panel(), t.shot);
    }
    // Return on a request that no command matches ends in the message, and the panel stays.
    f.field()->clear();
    f.type(QStringLiteral("?qzxjqzxj"));
    f.key(Qt::Key_Return);
    // The answer comes after the key press has returned, so the test waits for the failed status
    // before it reads the footer.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return f.palette.model().status().kind == PaletteStatus::Kind::failed; }, 5000));
    EXPECT_EQ(f.palette.view()->statusShown(),
              QStringLiteral("Couldn\u2019t find a tool for that."));
    EXPECT_TRUE(f.palette.isShown());
}

TEST(PaletteViewTest, ReturnRunsOnTheClipboardAndTheCloseWaitsUnlessTheUserTypes) {
    for (bool typeMeanwhile : {false, true}) {
        // Made anew for each pass, so the count of writes and the list of pending calls start
        // empty.
        Fixture f;
        f.open(QStringLiteral("hello"));
        EXPECT_EQ(f.palette.view()->statusShown(), QStringLiteral("Clipboard \u00B7 5\u00A0chars"));
        f.type(QStringLiteral("upper"));
        ASSERT_EQ(f.palette.model().selected()->id(), "case.upper");
        f.key(Qt::Key_Return);
        // While a command runs the footer shows this fixed word, not the text of the model's
        // status, which names the command.
        EXPECT_EQ(f.palette.view()->statusShown(), QStringLiteral("Working\u2026"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.board->writes == 1; }, 10000));
        EXPECT_EQ(f.board->text(), QStringLiteral("HELLO"));
        EXPECT_EQ(f.palette.view()->statusShown(), QStringLiteral("Copied"));
        if (!typeMeanwhile) screenshot(f.palette.panel(), "copied");
        // Exactly one call is waiting, the close. It was scheduled by the copy and nothing else in
        // the test adds to it.
        ASSERT_EQ(f.clock.pending.size(), 1u);
        EXPECT_EQ(f.clock.pending.front().first, 800);
        if (typeMeanwhile) f.type(QStringLiteral("x"));
        f.clock.fire();
        // The panel should still be there exactly when a letter was typed between the copy and the
        // firing of the clock.
        EXPECT_EQ(f.palette.isShown(), typeMeanwhile) << typeMeanwhile;
    }
}

TEST(PaletteViewTest, EmptyClipboardAndToolErrorsShowInTheFooter) {
    FuncTool broken("broken", [](const std::string&) -> std::string {
        throw ToolError::invalidInput(
            "This text is far too long to fit the footer of the palette, so it is cut at its "
            "end where the key hints begin.");
    });
    Fixture f(catalogOf({&broken}));
    struct Case {
        QString clipboard;
        QString shown;
    };
    // The two failures come from different places: with an empty clipboard the model refuses
    // before the tool is reached, and with "x" the tool throws. The long message is expected in
    // full, because statusShown() gives the whole text even where the drawn footer is cut.
    const std::vector<Case> cases = {
        {"", QStringLiteral("Clipboard has no text. Copy something first, or press Ctrl \u21A9 to "
                            "open the tool.")},
        {"x", QStringLiteral("This text is far too long to fit the footer of the palette, so it is "
                             "cut at its end where the key hints begin.")},
    };
    for (const auto& t : cases) {
        // The second pass opens the palette while it is still shown and carries the first failure.
        // The clipboard has to be captured again, and its summary has to replace the old message.
        f.open(t.clipboard);
        EXPECT_EQ(f.palette.view()->statusShown(),
                  t.clipboard.isEmpty() ? QStringLiteral("Clipboard empty")
                                        : QStringLiteral("Clipboard \u00B7 1\u00A0chars"));
        f.key(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return f.palette.model().status().kind == PaletteStatus::Kind::failed; }, 5000));
        EXPECT_EQ(f.palette.view()->statusShown(), t.shown);
        EXPECT_EQ(f.board->writes, 0);
        EXPECT_TRUE(f.palette.isShown());
    }
    screenshot(f.palette.panel(), "error");
}

TEST(PaletteViewTest, ClipboardFilesPutTheirToolsFirst) {
    ScratchDir dir;
    const Path png = dir.write("photo.png", "\x89PNG\r\n\x1a\n");
    FuncTool text("text-tool", [](const std::string& s) { return s; });
    ImageFilesTool images("image-tool", true);
    Fixture f(catalogOf({&text, &images}));
    // Sets the board directly because open() passes on text only. The text beside the file must be
    // ignored, both in the order of the tools and in the footer.
    f.board->set(QStringLiteral("ignored"), {png});
    f.palette.show();
    ASSERT_EQ(f.palette.model().results().size(), 2u);
    EXPECT_EQ(f.palette.model().results()[0].tool->id(), "image-tool");
    EXPECT_EQ(f.palette.view()->statusShown(), QStringLiteral("Clipboard \u00B7 photo.png"));
    f.key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.board->writes == 1; }, 10000));
    // The tool reports how many files it was given, so this shows that the captured image reached
    // it and not the text.
    EXPECT_EQ(f.board->text(), QStringLiteral("1 files"));
}

// A text tool whose first mode needs a model that isn't installed.
class ModelModesTool : public TextTool {
  public:
    // The two modes become the commands rewriter.model and rewriter.plain. The one marked as
    // needing a model is declared first, so it can only end up as the last row by being moved
    // behind the others.
    ModelModesTool()
        : TextTool(ToolDeclaration{
              .id = "rewriter",
              .title = "Rewriter",
              .category = ToolCategory::ai,
              .modes = {{"model", "Rewrite with a model", true}, {"plain", "Rewrite plainly"}},
              .inputKind = InputKind::text()}) {}
    std::string run(const std::string& text, const std::string&, const Params&) const override {
        return text;
    }
};

// A row whose command needs a model that isn't installed says so beside its title; the rows
// that run here say nothing more.
TEST(PaletteViewTest, RowsThatNeedAMissingModelSaySo) {
    ModelModesTool rewriter;
    FuncTool other("other-text", [](const std::string& s) { return s; });
    Fixture f(catalogOf({&rewriter, &other}));
    f.open(QStringLiteral("Some words to work on."));
    const auto& rows = f.palette.model().results();
    // Two rows come from the modes of the rewriter and one from the other tool.
    ASSERT_EQ(rows.size(), 3u);
    for (const Command& c : rows)
        EXPECT_EQ(
            PaletteList::note(c),
            c.needsModel() ? QStringLiteral("needs a model that isn\u2019t installed") : QString())
            << c.id();
    EXPECT_EQ(rows.back().id(), "rewriter.model");
    // One step up from the first row wraps to the last, so the picture shows the marked row
    // highlighted.
    f.key(Qt::Key_Up);
    screenshot(f.palette.view()->window(), "needs-model-row");
}

// A query that names a command needing a model ranks it where it matches, with its note, as
// `quorvant list` ranks it: never moved behind every other match, and so never cut off.
TEST(PaletteViewTest, RowsThatNeedAModelKeepTheirRankForAQuery) {
    Fixture f;
    f.open(QStringLiteral("Some words to work on."));
    const PaletteCatalog catalog = PaletteCatalog::registry();
    for (const char* query : {"proofread", "writing assistant", "tldr"}) {
        SCOPED_TRACE(query);
        f.field()->clear();
        f.type(QString::fromLatin1(query));
        const auto& rows = f.palette.model().results();
        // The expected leader is asked from the same catalogue with a limit of one, so the test
        // names no tool and survives changes to the registry. Only the tools are compared: the
        // palette may lead with another mode of the same one.
        const std::vector<Command> ranked = catalog.search(query, 1);
        ASSERT_FALSE(rows.empty());
        ASSERT_FALSE(ranked.empty());
        EXPECT_EQ(rows.front().tool->id(), ranked.front().tool->id());
        // The test doesn't fix which command leads, so the note is checked only where the leading
        // one says that it needs a model.
        if (rows.front().needsModel()) {
            EXPECT_EQ(PaletteList::note(rows.front()),
                      QStringLiteral("needs a model that isn\u2019t installed"));
        }
        // Wrapped in a string_view to compare the characters. Comparing the two pointers would
        // compare addresses.
        if (std::string_view(query) == "proofread") screenshot(f.palette.panel(), "proofread");
    }
}

// The typed text follows a live switch of the appearance, both ways, as the rows, the background
// and the footer do: light ink on the dark panel, dark ink on the light one.
TEST(PaletteViewTest, TheTypedTextFollowsALiveAppearanceSwitch) {
    using design::Appearance;
    struct Case {
        Appearance from, to;
        const char* shot;
    };
    for (const Case& c : {Case{Appearance::light, Appearance::dark, "typed-after-dark-switch"},
                          Case{Appearance::dark, Appearance::light, "typed-after-light-switch"}}) {
        // Applied before the fixture is made, so the palette is built and the text typed under the
        // old appearance, and only the switch below can bring the new ink.
        design::ColorScheme::apply(c.from);
        Fixture f;
        f.open(QStringLiteral("hello"));
        f.type(QStringLiteral("blur the photo"));
        design::ColorScheme::apply(c.to);
        // Lets changes that are still queued reach the widgets before colours are read or pixels
        // grabbed.
        QCoreApplication::processEvents();
        const QColor ink = design::Palette::color(design::Token::gray1000, c.to);
        EXPECT_EQ(f.field()->palette().color(QPalette::Text), ink) << c.shot;
        screenshot(f.palette.panel(), c.shot);
        // What is drawn: the typed text's extreme pixel on the panel.
        QWidget* panel = f.palette.panel();
        const QImage shot = panel->grab().toImage();
        // The field's place in the panel's coordinates, used to index the picture. This takes one
        // image pixel for one widget pixel, so it needs a display scale of 1.
        const QRect field(f.field()->mapTo(panel, QPoint(0, 0)), f.field()->size());
        // Each starts at the opposite end of the range from 0 to 255, so the first pixel that
        // counts replaces both.
        int lightest = 0, darkest = 255;
        for (int y = field.top(); y <= field.bottom(); ++y) {
            // Only the left third of the field is read, which is where the typed text starts.
            for (int x = field.left(); x < field.left() + field.width() / 3; ++x) {
                const QColor pixel = QColor::fromRgba(shot.pixel(x, y));
                // A pixel that isn't fully opaque would bring in a colour that is not what the
                // user sees, so it is left out.
                if (pixel.alpha() < 255) continue;
                lightest = std::max(lightest, pixel.lightness());
                darkest = std::min(darkest, pixel.lightness());
            }
        }
        // The ink is the light extreme on the dark panel and the dark extreme on the light one, so
        // only that end is checked. The limits of 200 and 60 leave room for thin, smoothed strokes
        // that don't reach the full colour.
        if (c.to == Appearance::dark) {
            EXPECT_GT(lightest, 200) << c.shot;
        } else {
            EXPECT_LT(darkest, 60) << c.shot;
        }
        f.palette.close();
    }
    // The appearance belongs to the whole process and not to the fixture, so it is put back to
    // light for the tests that follow, whichever case ran last.
    design::ColorScheme::apply(Appearance::light);
}

TEST(PaletteViewTest, EscapeAnotherWindowAndTheHotKeyClose) {
    Fixture f;
    QWidget other;
    other.resize(200, 100);
    // Each entry names a way to close the palette and carries it out. The functions hold the
    // fixture and the other window by reference, so both are declared before the list.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"escape", [&] { f.key(Qt::Key_Escape); }},
        {"another window takes the keyboard", [&] { other.activateWindow(); }},
        {"the hot key again", [&] { f.palette.toggle(); }},
    };
    other.show();
    for (const auto& [name, close] : ways) {
        // Another window had the keyboard before the palette opened, as on a desktop.
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 2000)) << name;
        // The same call opens the palette here and closes it in the last case, depending on
        // whether it is shown.
        f.palette.toggle();
        // The panel must really have the keyboard first. Otherwise the other window would take
        // nothing from it, and the second case could not show that losing the keyboard closes the
        // panel.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.palette.panel()->isActiveWindow(); }, 2000))
            << name;
        close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.palette.isShown(); }, 2000)) << name;
    }
    // Reopening captures the clipboard afresh and shows the full list.
    f.board->set(QStringLiteral("again"));
    f.palette.show();
    EXPECT_EQ(f.palette.model().clipboard(), QStringLiteral("again"));
    EXPECT_EQ(f.field()->text(), QString());
    // Fifty is the most that the model shows, so the empty query is in force again and not the one
    // from before.
    EXPECT_EQ(f.palette.model().results().size(), 50u);
}

TEST(PaletteViewTest, StatusChangesFadeInUnlessMotionIsReduced) {
    Fixture f;
    f.open(QStringLiteral(""));
    for (bool reduce : {true, false}) {
        f.palette.setReduceMotion(reduce);
        f.type(QStringLiteral("upper"));
        f.key(Qt::Key_Return);  // nothing to run on: an error replaces the summary
        PaletteStatusText* status = f.palette.view()->statusText();
        // Read straight after the key press, when a fade is still at its start: 0.0 with motion,
        // and 1.0 at once when it is reduced. The start and end values are exact, so comparing
        // them with == is fine.
        EXPECT_EQ(status->opacity(), reduce ? 1.0 : 0.0) << reduce;
        EXPECT_TRUE(QTest::qWaitFor([&] { return status->opacity() == 1.0; }, 2000)) << reduce;
        // Empties the field for the next pass, which would otherwise type "upper" behind the first
        // one and search for "upperupper".
        f.field()->clear();
        f.palette.model().setQuery(QString());
    }
}

TEST(PaletteViewTest, ReducingMotionEndsAFadeUnderWay) {
    Fixture f;
    f.open(QStringLiteral(""));
    f.palette.setReduceMotion(false);
    f.type(QStringLiteral("upper"));
    f.key(Qt::Key_Return);  // an error replaces the summary and starts to fade in
    PaletteStatusText* status = f.palette.view()->statusText();
    ASSERT_EQ(status->opacity(), 0.0);
    // The switch has to reach a fade that is already running. The opacity is read in the next line
    // without any wait, so the fade must end inside this call and not with its next step.
    f.palette.setReduceMotion(true);
    EXPECT_EQ(status->opacity(), 1.0);
}

// A text result goes onto the desktop's clipboard in both forms made on the worker: this program
// reads the text back, other programs get the UTF-8 bytes.
TEST(PaletteViewTest, TheSystemClipboardHandsOutTheTextAndItsBytes) {
    ensureApp();
    // The characters take one to four bytes in UTF-8: the e with its accent two, the check mark
    // three, and the emoji four, which is also a surrogate pair in UTF-16. A wrong encoding or a
    // lost half would change the text. The line break must survive too.
    const QString text = QStringLiteral("Cr\u00E8me \u2713 \U0001F600\nline two");
    SystemClipboard board;
    board.writeText({text, text.toUtf8()});
    EXPECT_EQ(board.text(), text);
    // Read through Qt's own clipboard instead of the class under test, so the check sees what was
    // really put there.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasText());
    EXPECT_EQ(data->text(), text);
    // A program may ask for either name, and both have to give the same bytes.
    for (const char* format : {"text/plain", "text/plain;charset=utf-8"})
        EXPECT_EQ(data->data(QString::fromLatin1(format)), text.toUtf8()) << format;
    EXPECT_TRUE(board.files().empty());
}

TEST(PaletteViewTest, HoverHighlightsAndAClickRuns) {
    Fixture f;
    f.open(QStringLiteral("hello"));
    f.type(QStringLiteral("case"));
    PaletteList* list = f.palette.view()->list();
    // Rows count from 0, so this is the third. The rectangle is in the list's own coordinates, as
    // are the mouse events sent to it below.
    const QRect third = list->rowRect(2);
    QTest::mouseMove(list, third.center());
    EXPECT_EQ(f.palette.model().selection(), 2);
    // Noted before the click, so the result is judged by the command that was under the pointer,
    // whatever the model shows afterwards.
    const std::string expected = f.palette.model().results()[2].id();
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, third.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.board->writes == 1; }, 10000));
    // Runs the same command directly on the same text, which gives the expected result without
    // naming a tool here.
    for (const Command& c : ToolRegistry::commands()) {
        if (c.id() == expected) {
            EXPECT_EQ(f.board->text(), QString::fromStdString(c.run("hello")));
        }
    }
}

}  // namespace
}  // namespace quorvant::app

namespace quorvant::app {
namespace {

TEST(PaletteWiringTest, TheTrayRowShowsTheHotKeyOnlyWhenItIsRegistered) {
    struct Case {
        // Empty means that the hot key is registered and the row shows it. Any string means that
        // it is not: the shortcut goes away, and the string, if it says something, becomes the
        // tooltip. An empty string therefore gives a row with neither.
        std::optional<QString> missing;
        QString shortcut, tooltip;
    };
    const std::vector<Case> cases = {
        {std::nullopt, QStringLiteral("Ctrl+Shift+Space"), QString()},
        {QString(), QString(), QString()},
        {QStringLiteral("Global hot keys need an X11 session."), QString(),
         QStringLiteral("Global hot keys need an X11 session.")},
    };
    for (const auto& t : cases) {
        StatusMenuState state;
        state.actions = {"openPalette"};
        state.paletteKeyMissing = t.missing;
        const auto rows = buildStatusMenu(state);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().title, QStringLiteral("Search tools\u2026"));
        EXPECT_EQ(rows.front().shortcut, t.shortcut);
        EXPECT_EQ(rows.front().tooltip, t.tooltip);
    }
}

TEST(PaletteWiringTest, TheTrayRowOpensThePaletteOnTheClipboard) {
    ensureApp();
    testing::ScratchDir config;
    // Settings are looked up in an empty scratch folder, so the launch depends on nothing that the
    // user has saved. Both variables are set before the delegate is made and are put back only
    // after it is gone.
    testing::ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    // A session without X11 grabs: the row says why there is no shortcut.
    testing::ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
    // This test uses the desktop's clipboard and not a fake one, as the delegate makes its own
    // palette. The text has to be there before the row is chosen, because opening captures it.
    QGuiApplication::clipboard()->setText(QStringLiteral("from the tray"));
    AppDelegate delegate;
    delegate.launch();
    EXPECT_FALSE(delegate.paletteKeyRegistered());
    const auto rows = delegate.menuEntries();
    EXPECT_EQ(rows.front().tooltip, QStringLiteral("Global hot keys need an X11 session."));
    EXPECT_TRUE(rows.front().shortcut.isEmpty());
    // Goes through the action's name, as a choice in the tray menu would, so the link from the
    // name to the palette is tested as well.
    ASSERT_TRUE(delegate.perform("openPalette"));
    ASSERT_NE(delegate.palette(), nullptr);
    EXPECT_TRUE(delegate.palette()->isShown());
    EXPECT_EQ(delegate.palette()->model().clipboard(), QStringLiteral("from the tray"));
    delegate.palette()->close();
}

}  // namespace
}  // namespace quorvant::app
