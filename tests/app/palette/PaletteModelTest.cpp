// The palette's model: capture, search and ranking, requests, the highlight, runs and delivery.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "AppTestSupport.hpp"
#include "PaletteTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/palette/PaletteModel.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "tools/intelligence/Intent.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;

// Gives the tool's id for each command, not the command's own id, so two modes of one tool would
// come out as the same string twice. The order of the commands is kept, which the ranking checks
// below depend on.
std::vector<std::string> ids(const std::vector<Command>& commands) {
    std::vector<std::string> out;
    for (const auto& c : commands) out.push_back(c.tool->id());
    return out;
}

TEST(PaletteModelTest, HeightRule) {
    // From one row to eight the expected height is 98 plus 36 for each row: 3 rows give 98 + 108 =
    // 206 and 8 give 98 + 288 = 386, after which it stops growing. With no rows it is 154, more
    // than the 134 of a single row, so zero is a case of its own and not the 98 that the sum would
    // give.
    const std::vector<std::pair<int, int>> cases = {{0, 154}, {1, 134}, {3, 206}, {7, 350},
                                                    {8, 386}, {9, 386}, {50, 386}};
    for (auto [n, h] : cases) EXPECT_EQ(paletteHeight(n), h) << n << " rows";
}

TEST(PaletteModelTest, ToolsThatTakeTheClipboardFilesComeFirstInSearchOrder) {
    ensureApp();
    ScratchDir dir;
    const Path png = dir.write("photo.png", "\x89PNG\r\n\x1a\n");
    const Path txt = dir.write("notes.txt", "hello");
    FuncTool a("a-text", [](const std::string& s) { return s; });
    // The flag says whether the tool takes several images at once. A single image suits both
    // kinds, so b-image and d-images are both expected to move up.
    ImageFilesTool b("b-image", false);
    FuncTool c("c-text", [](const std::string& s) { return s; });
    ImageFilesTool d("d-images", true);
    auto board = std::make_shared<FakeClipboard>();
    PaletteModel model(board, {}, catalogOf({&a, &b, &c, &d}));

    struct Case {
        const char* name;
        QString text;
        std::vector<Path> files;
        std::vector<std::string> order;
        QString clipboard;
    };
    // Lifting is stable: with the image on the board b-image still comes before d-images, and
    // a-text before c-text behind them. In both cases with files the captured text is expected to
    // be empty, even where the board also holds "x".
    const std::vector<Case> cases = {
        {"text only keeps search order", "x", {}, {"a-text", "b-image", "c-text", "d-images"}, "x"},
        {"an image with text on the board",
         "x",
         {png},
         {"b-image", "d-images", "a-text", "c-text"},
         ""},
        {"a file nobody takes", "", {txt}, {"a-text", "b-image", "c-text", "d-images"}, ""},
    };
    for (const auto& t : cases) {
        board->set(t.text, t.files);
        // Gives the model a query and asks for a highlight other than the first, so the last two
        // checks of the loop show that prepare() puts both back to their start.
        model.setQuery(QStringLiteral("zz"));
        model.setSelection(2);
        model.prepare();
        EXPECT_EQ(ids(model.results()), t.order) << t.name;
        EXPECT_EQ(model.clipboard(), t.clipboard) << t.name;
        EXPECT_EQ(model.clipboardFiles(), t.files) << t.name;
        EXPECT_EQ(model.query(), QString()) << t.name;
        EXPECT_EQ(model.selection(), 0) << t.name;
    }
}

// The resident program makes the palette's model at start; the catalogue is searched only when
// the rows are first wanted, and the rows are those of the empty query as before.
TEST(PaletteModelTest, TheFirstRowsAreSearchedWhenFirstShown) {
    ensureApp();
    FuncTool a("a-text", [](const std::string& s) { return s; });
    FuncTool b("b-text", [](const std::string& s) { return s; });
    PaletteCatalog catalog = catalogOf({&a, &b});
    auto searches = std::make_shared<int>(0);
    // Counts each call and passes it on to the catalogue's own search. The init-capture copies
    // that function before the assignment replaces it, so the wrapper doesn't call itself. The
    // counter sits behind a shared pointer, so every copy of the wrapper adds to the same number.
    catalog.search = [searches, search = catalog.search](std::string_view q, std::size_t limit) {
        ++*searches;
        return search(q, limit);
    };
    PaletteModel model(std::make_shared<FakeClipboard>(), {}, catalog);
    EXPECT_EQ(*searches, 0);
    EXPECT_EQ(ids(model.results()), (std::vector<std::string>{"a-text", "b-text"}));
    ASSERT_TRUE(model.selected());
    EXPECT_EQ(model.selected()->tool->id(), "a-text");
    EXPECT_EQ(ids(model.results()).size(), 2u);
    // Reading the rows twice and the selected command twice has cost one search: the first
    // results() ran it, and the later calls used the rows it left.
    EXPECT_EQ(*searches, 1);
}

// A tool whose first mode needs a model that isn't installed.
class ModelModesTool : public TextTool {
  public:
    // The third value of a mode marks it as needing a model, and the plain mode leaves it out. The
    // marked mode is declared first, so finding it last in the rows means that it was moved there
    // and didn't merely keep its place.
    explicit ModelModesTool(std::string id)
        : TextTool(ToolDeclaration{.id = id,
                                   .title = id,
                                   .category = ToolCategory::ai,
                                   .modes = {{"model", "Model", true}, {"plain", "Plain"}},
                                   .inputKind = InputKind::text()}) {}
    std::string run(const std::string& text, const std::string&, const Params&) const override {
        return text;
    }
};

TEST(PaletteModelTest, CommandsThatNeedAMissingModelComeLast) {
    ensureApp();
    ScratchDir dir;
    const Path png = dir.write("photo.png", "\x89PNG\r\n\x1a\n");
    ModelModesTool a("a-model");
    FuncTool b("b-text", [](const std::string& s) { return s; });
    ImageFilesTool c("c-image", false);
    auto board = std::make_shared<FakeClipboard>();
    PaletteModel model(board, {}, catalogOf({&a, &b, &c}));
    // Collects the ids of the commands, tool and mode joined by a dot. With ids() above, the two
    // modes of a-model would look the same and their order could not be checked.
    const auto order = [&] {
        std::vector<std::string> out;
        for (const auto& cmd : model.results()) out.push_back(cmd.id());
        return out;
    };
    board->set(QStringLiteral("x"));
    model.prepare();
    EXPECT_EQ(order(), (std::vector<std::string>{"a-model.plain", "b-text.go", "c-image.go",
                                                 "a-model.model"}));
    // Matching the same query equally, the marked mode still follows its unmarked sibling.
    model.setQuery(QStringLiteral("a-model"));
    EXPECT_EQ(order(), (std::vector<std::string>{"a-model.plain", "a-model.model"}));
    // Files on the clipboard lift the tools that take them, but never above a runnable command.
    board->set(QString(), {png});
    model.prepare();
    EXPECT_EQ(order(), (std::vector<std::string>{"c-image.go", "a-model.plain", "b-text.go",
                                                 "a-model.model"}));
}

TEST(PaletteModelTest, RequestsFromQuestionMarksAndUnmatchedText) {
    ensureApp();
    auto board = std::make_shared<FakeClipboard>();
    PaletteModel model(board);
    // The cases below count on neither word matching a tool in the real registry. If a tool that
    // matches one is ever added, the test stops here with a plain reason instead of failing in the
    // middle of the table.
    ASSERT_TRUE(ToolRegistry::search("qzx", 1).empty());
    ASSERT_TRUE(ToolRegistry::search("qzxj", 1).empty());
    struct Case {
        QString query;
        bool hasResults;
        std::optional<QString> ask;
    };
    // After a question mark the rest is trimmed and becomes the request, and nothing is asked if
    // only blanks are left. Words without the mark turn into a request only when no tool matches
    // them and they are long enough: the three letters of "qzx" give none, the four of "qzxj" do,
    // and the blanks around it are dropped. "base" finds tools, so it shows rows and asks nothing.
    const std::vector<Case> cases = {
        {"?", false, std::nullopt},
        {"?   ", false, std::nullopt},
        {"?  make this title case  ", false, QStringLiteral("make this title case")},
        {"\t?base64 ", false, QStringLiteral("base64")},
        {"qzx", false, std::nullopt},
        {"qzxj", false, QStringLiteral("qzxj")},
        {"  qzxj  ", false, QStringLiteral("qzxj")},
        {"base", true, std::nullopt},
    };
    for (const auto& t : cases) {
        model.setQuery(t.query);
        EXPECT_EQ(!model.results().empty(), t.hasResults) << t.query.toStdString();
        EXPECT_EQ(model.askQuery(), t.ask) << t.query.toStdString();
    }
    // A space before the question mark is searched as text first: the search runs.
    model.setQuery(QStringLiteral(" ?upper"));
    // Compared with the registry's own answer to the same text instead of a fixed one, so the
    // check holds whether or not some tool matches it.
    EXPECT_EQ(model.results().empty(), ToolRegistry::search(" ?upper", 1).empty());
}

TEST(PaletteModelTest, SearchShowsAtMostFiftyRows) {
    ensureApp();
    PaletteModel model(std::make_shared<FakeClipboard>());
    model.setQuery(QString());
    // The registry has to offer more than fifty matches, or the next check would measure the size
    // of the catalogue and not the model's limit. The 200 only has to be larger than 50.
    ASSERT_GT(ToolRegistry::search("", 200).size(), 50u);
    EXPECT_EQ(model.results().size(), 50u);
}

TEST(PaletteModelTest, MovingWrapsAround) {
    ensureApp();
    // Each id contains an "a", so the query "a" keeps all three rows.
    FuncTool a("a", [](const std::string& s) { return s; });
    FuncTool b("ab", [](const std::string& s) { return s; });
    FuncTool c("abc", [](const std::string& s) { return s; });
    PaletteModel model(std::make_shared<FakeClipboard>(), {}, catalogOf({&a, &b, &c}));
    struct Case {
        int from, delta, to;
    };
    // With three rows the last index is 2: one step down from it lands on 0, and one step up from
    // 0 lands on 2.
    const std::vector<Case> cases = {{0, 1, 1}, {2, 1, 0}, {0, -1, 2}, {1, -1, 0}, {2, -1, 1}};
    model.setQuery(QStringLiteral("a"));
    ASSERT_EQ(model.results().size(), 3u);
    for (auto t : cases) {
        model.setSelection(t.from);
        model.move(t.delta);
        EXPECT_EQ(model.selection(), t.to) << t.from << " by " << t.delta;
    }
    model.setQuery(QStringLiteral("none"));
    ASSERT_TRUE(model.results().empty());
    // A wrap computed as a remainder by the number of rows would divide by zero here. With no rows
    // the highlight has to stay at 0, and there is no selected command to give.
    model.move(1);
    EXPECT_EQ(model.selection(), 0);
    EXPECT_EQ(model.selected(), std::nullopt);
}

TEST(PaletteModelTest, ClipboardSummary) {
    ensureApp();
    auto board = std::make_shared<FakeClipboard>();
    PaletteModel model(board);
    struct Case {
        QString text;
        std::vector<Path> files;
        QString summary;
    };
    // Files win over text: one is shown by its name without the folder, several by their number.
    // Otherwise the characters are counted as a reader sees them, with a comma between thousands.
    // The flag takes four UTF-16 units and the accented e two, so a string of length 6 is shown as
    // 2 chars.
    const std::vector<Case> cases = {
        {"", {}, "Clipboard empty"},
        {QString(1234, u'x'), {}, QStringLiteral("Clipboard \u00B7 1,234\u00A0chars")},
        // A flag is one character, a combining accent joins its letter.
        {QStringLiteral("\U0001F1EB\U0001F1F7e\u0301"),
         {},
         QStringLiteral("Clipboard \u00B7 2\u00A0chars")},
        {"text too", {"/tmp/report.pdf"}, QStringLiteral("Clipboard \u00B7 report.pdf")},
        {"",
         {"/tmp/a.png", "/tmp/b.png", "/tmp/c.png"},
         QStringLiteral("Clipboard \u00B7 3 files")},
    };
    for (const auto& t : cases) {
        board->set(t.text, t.files);
        model.prepare();
        EXPECT_EQ(model.clipboardSummary(), t.summary) << t.summary.toStdString();
    }
}

TEST(PaletteModelTest, EmptyClipboardFailsATextToolWithoutTouchingIt) {
    ensureApp();
    auto board = std::make_shared<FakeClipboard>();
    PaletteModel model(board);
    board->set(QString());
    model.prepare();
    model.setQuery(QStringLiteral("upper"));
    ASSERT_TRUE(model.selected());
    model.run(*model.selected());
    // The failure is already there when run() returns, so no wait is needed before reading it.
    EXPECT_EQ(model.status(),
              PaletteStatus::failed(QStringLiteral("Clipboard has no text. Copy something first, "
                                                   "or press Ctrl \u21A9 to open the tool.")));
    EXPECT_EQ(board->writes, 0);
    // White space is text.
    board->set(QStringLiteral(" "));
    model.prepare();
    // prepare() has emptied the query, so it must be set again before selected() can name the
    // upper-case command.
    model.setQuery(QStringLiteral("upper"));
    model.run(*model.selected());
    // run() reports running at once and the copy follows later. qWaitFor processes events while it
    // waits, for ten seconds at most, and returns as soon as the write is seen.
    EXPECT_EQ(model.status().kind, PaletteStatus::Kind::running);
    EXPECT_TRUE(QTest::qWaitFor([&] { return board->writes == 1; }, 10000));
}

TEST(PaletteModelTest, ARunCopiesItsResultAndClosesLaterUnlessTheUserTypes) {
    ensureApp();
    for (bool typeMeanwhile : {false, true}) {
        auto board = std::make_shared<FakeClipboard>();
        ManualClock clock;
        // The manual clock collects the delayed calls in pending, each with its delay, and runs
        // them when fire() is called. The close can so be tested without waiting for it.
        PaletteModel model(board, clock.scheduler());
        int closes = 0;
        model.onClose = [&] { ++closes; };
        board->set(QStringLiteral("hello"));
        model.prepare();
        model.setQuery(QStringLiteral("upper"));
        ASSERT_TRUE(model.selected());
        EXPECT_EQ(model.selected()->id(), "case.upper");
        model.run(*model.selected());
        EXPECT_EQ(model.status(), PaletteStatus::running(QStringLiteral("Case: UPPERCASE")))
            << model.status().text.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return board->writes == 1; }, 10000));
        EXPECT_EQ(board->text(), QStringLiteral("HELLO"));
        // The model's captured text follows its own result without another prepare().
        EXPECT_EQ(model.clipboard(), QStringLiteral("HELLO"));
        EXPECT_EQ(model.status(), PaletteStatus::copied(QStringLiteral("Copied")));
        ASSERT_EQ(clock.pending.size(), 1u);
        EXPECT_EQ(clock.pending.front().first, 800);
        // A new query between the copy and the close calls the close off and puts the status back
        // to idle. Left alone, the model closes once and still says that it has copied.
        if (typeMeanwhile) model.setQuery(QStringLiteral("u"));
        clock.fire();
        EXPECT_EQ(closes, typeMeanwhile ? 0 : 1) << typeMeanwhile;
        EXPECT_EQ(model.status().kind,
                  typeMeanwhile ? PaletteStatus::Kind::idle : PaletteStatus::Kind::copied);
    }
}

TEST(PaletteModelTest, AnOutcomeOfAReplacedRunIsDropped) {
    ensureApp();
    // Static, so the tool's function can read it without a capture and it outlives the test's
    // frame. It also keeps its value when the test is repeated in one process, which is why it is
    // set back to false.
    static std::atomic<bool> release{false};
    release = false;
    // Keeps its worker busy until release is set, so this run is certain to end after the quick
    // one.
    FuncTool slow("slow", [](const std::string&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::string("SLOW");
    });
    FuncTool quick("quick", [](const std::string& s) { return "quick " + s; });
    auto board = std::make_shared<FakeClipboard>();
    ManualClock clock;
    PaletteModel model(board, clock.scheduler(), catalogOf({&slow, &quick}));
    board->set(QStringLiteral("x"));
    model.prepare();
    model.run(model.results()[0]);
    // Replaces the first run while that is still held. The quick run can only end if it doesn't
    // queue behind the slow one, as release is set after its result has arrived.
    model.run(model.results()[1]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->writes == 1; }, 10000));
    release = true;
    // Processes events for a while after the slow run is let go, so that a late outcome would have
    // time to show up as a second write, or as "SLOW" on the board.
    QTest::qWait(100);
    EXPECT_EQ(board->writes, 1);
    EXPECT_EQ(board->text(), QStringLiteral("quick x"));
    EXPECT_EQ(model.status(), PaletteStatus::copied(QStringLiteral("Copied")));
}

// Quitting while runs are still working: the replaced run and the current one have both ended
// by the time the application object is gone, so neither touches what the program frees after
// it. A run left to finish on its own would write to the freed counter below, which
// AddressSanitizer reports.
TEST(PaletteModelQuitTest, QuittingDuringRunsLeavesNoWorkerBehind) {
    // In this style the child process starts the test program afresh and runs this test alone,
    // instead of forking from the current state. The application object and threads of earlier
    // tests are therefore not carried into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto quitDuringRuns = [] {
        // Has to be set before the QApplication is made, as the platform plugin is chosen in its
        // constructor.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char name[] = "app_palette_tests";
        // QApplication keeps referring to argc and argv, so they are declared outside the block
        // and outlive it. The name is a writable array because argv holds pointers to non-const
        // char.
        char* argv[] = {name, nullptr};
        static std::atomic<int>* finished = nullptr;
        // Held on the heap so that it can be freed while the process is still alive. The static
        // pointer lets the tool's function reach it without a capture.
        finished = new std::atomic<int>(0);
        {
            // Neither run looks at its stop token: each ends only when its time is up, the
            // replaced one last.
            static std::atomic<int> calls{0};
            FuncTool slow("slow", [](const std::string&) {
                // fetch_add returns the value from before the addition, so exactly one call sees 0
                // and takes the long sleep, even if both workers arrive together.
                const bool first = calls.fetch_add(1) == 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(first ? 600 : 100));
                finished->fetch_add(1);
                return std::string("SLOW");
            });
            // Locals are destroyed in reverse order, so at the end of the block the model goes
            // first, then the application, and the tool last. A run that is still being waited for
            // has its tool until the end.
            QApplication app(argc, argv);
            auto board = std::make_shared<FakeClipboard>();
            ManualClock clock;
            PaletteModel model(board, clock.scheduler(), catalogOf({&slow}));
            board->set(QStringLiteral("x"));
            model.prepare();
            model.run(model.results()[0]);
            model.run(model.results()[0]);
            // Leaves the event loop after 20 ms, while both runs are still asleep: the shorter one
            // takes 100 ms.
            QTimer::singleShot(20, &app, &QCoreApplication::quit);
            QApplication::exec();
        }
        // Read directly after the application is gone, so it is 2 only if both runs had ended by
        // then.
        const int ended = finished->load();
        delete finished;
        // Time for a run that outlived the application to reach the freed counter.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Any other count becomes exit code 3, which the check below rejects. The function must
        // end the process itself, because EXPECT_EXIT fails if its statement returns.
        std::exit(ended == 2 ? 0 : 3);
    };
    EXPECT_EXIT(quitDuringRuns(), ::testing::ExitedWithCode(0), "");
}

TEST(PaletteModelTest, FailuresAndFileResults) {
    ensureApp();
    ScratchDir dir;
    const Path one = dir.write("a.png", "\x89PNG");
    const Path two = dir.write("b.png", "\x89PNG");
    FuncTool broken("broken", [](const std::string&) -> std::string {
        throw ToolError::invalidInput("That is not a number.");
    });
    ImageFilesTool single("single", false);
    ImageFilesTool many("many", true);
    auto board = std::make_shared<FakeClipboard>();
    ManualClock clock;
    PaletteModel model(board, clock.scheduler(), catalogOf({&broken, &single, &many}));
    std::vector<std::string> handedOver;
    model.onOpenInToolbox = [&](const Command& c) { handedOver.push_back(c.tool->id()); };

    board->set(QStringLiteral("text"));
    model.prepare();
    model.setQuery(QStringLiteral("broken"));
    model.run(*model.selected());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.status().kind == PaletteStatus::Kind::failed; }, 10000));
    // The message of a ToolError is passed on word for word.
    EXPECT_EQ(model.status().text, QStringLiteral("That is not a number."));
    EXPECT_EQ(board->writes, 0);
    // A failure schedules no close, so the message stays until the user does something.
    EXPECT_TRUE(clock.pending.empty());

    // Two images for a tool that takes one go to the toolbox; a tool that takes several runs.
    board->set(QString(), {one, two});
    model.prepare();
    model.setQuery(QStringLiteral("single"));
    model.run(*model.selected());
    // The hand-over happens inside run(): the callback has been called by the time it returns, and
    // the status is idle, not running or failed.
    EXPECT_EQ(handedOver, std::vector<std::string>{"single"});
    EXPECT_EQ(model.status(), PaletteStatus::idle());
    // A new query doesn't drop the captured files, so the next tool gets both images without
    // another prepare().
    model.setQuery(QStringLiteral("many"));
    model.run(*model.selected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->writes == 1; }, 10000));
    EXPECT_EQ(board->text(), QStringLiteral("2 files"));
}

TEST(PaletteModelTest, AnUnplannedRequestFindsNoTool) {
    ensureApp();
    PaletteModel model(std::make_shared<FakeClipboard>());
    model.setQuery(QStringLiteral("?zzqqxxjj"));
    model.ask(false);
    // Even a request that will fail is first shown as thinking, and the failure arrives later.
    EXPECT_EQ(model.status(), PaletteStatus::running(QStringLiteral("Thinking")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.status().kind == PaletteStatus::Kind::failed; }, 10000));
    EXPECT_EQ(model.status().text, QStringLiteral("Couldn\u2019t find a tool for that."));
    // The failed request stays in the query, so the user can change it and doesn't have to type it
    // again.
    EXPECT_EQ(model.query(), QStringLiteral("?zzqqxxjj"));
    // Nothing to ask: nothing happens, and a lone "?" leaves the message standing.
    model.setQuery(QStringLiteral("?"));
    model.ask(false);
    EXPECT_EQ(model.status().text, QStringLiteral("Couldn’t find a tool for that."));
}

TEST(PaletteModelTest, APlannedRequestRunsTheBestCommandOnTheClipboard) {
    ensureApp();
    // Without a language model the planner's best shortlisted command runs on the clipboard.
    const auto plan = intent::plan("make it upper case");
    ASSERT_TRUE(plan);
    // The plan brings no text of its own, which leaves the clipboard as the input.
    EXPECT_EQ(plan->input, std::nullopt);
    // The planned command is looked up by its id and run directly further down, so the palette's
    // result is compared with that command's own output. The fixed text after it also holds the
    // planner to a command that makes upper case.
    const Command* planned = nullptr;
    for (const Command& c : ToolRegistry::commands())
        if (c.id() == plan->command) planned = &c;
    ASSERT_NE(planned, nullptr);
    auto board = std::make_shared<FakeClipboard>();
    board->set(QStringLiteral("hello quiet world"));
    PaletteModel model(board);
    model.prepare();
    model.setQuery(QStringLiteral("?make it upper case"));
    model.ask(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->writes == 1; }, 10000)) << plan->command;
    EXPECT_EQ(board->text().toStdString(), planned->run("hello quiet world"));
    EXPECT_EQ(board->text(), QStringLiteral("HELLO QUIET WORLD")) << plan->command;
}

}  // namespace
}  // namespace quorvant::app
