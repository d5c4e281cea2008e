// The tool runner and the toolbox model: debounced runs, replaced runs, failures, progress that
// belongs to a cancelled run, and what the model keeps in the settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ToolPageTestSupport.hpp"
#include "app/toolpage/ToolRunner.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/store/AtomicFile.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;

// Drives the runner and the model from outside and checks only what they publish. The runner tests
// share one gated tool, whose runs are told apart by their input text. A run stays blocked until
// the test releases that text, so each test decides the order in which runs end. Results come back
// through the event loop, so checks wait with waitUntil or pump events first. Because the tool is
// shared and remembers what started, every test needs texts of its own. The model tests instead
// compare getters with the bytes of a settings file in a scratch folder.
GatedTool& gate() {
    static GatedTool tool;  // outlives every detached run
    return tool;
}

TEST(ToolRunner, ABurstOfLiveEditsRunsOnceWithTheLastArgumentsAndKeepsTheShownOutcome) {
    ensureApp();
    ManualClock clock;
    ToolRunner runner(clock.scheduler());
    GatedTool& tool = gate();
    runner.run(tool, RunInput::makeText("burst-0"), "go", {}, false);
    tool.release("burst-0");
    ASSERT_TRUE(waitUntil([&] { return runner.state().kind == RunState::Kind::done; }));
    // Only burst-3 is released later, so the final wait can succeed only if the last request is
    // the one that ran.
    for (const char* name : {"burst-1", "burst-2", "burst-3"})
        runner.run(tool, RunInput::makeText(name), "go", {}, true);
    // The earlier outcome stays on show while the re-run waits.
    EXPECT_EQ(runner.state().text, "ran burst-0");
    // Each live request schedules its own timer, and a replaced one is not taken back: three edits
    // leave three entries. The entries of burst-1 and burst-2 must therefore do nothing when they
    // fire.
    ASSERT_EQ(clock.pending.size(), 3u);
    EXPECT_EQ(clock.pending[0].first, 120);
    clock.fire();
    tool.release("burst-3");
    ASSERT_TRUE(waitUntil([&] { return runner.state().text == "ran burst-3"; }));
    EXPECT_FALSE(tool.hasStarted("burst-1"));
    EXPECT_FALSE(tool.hasStarted("burst-2"));
}

TEST(ToolRunner, AWaitingRunReadsItsInputWhenItStartsAndAReplacedOneNever) {
    ensureApp();
    ManualClock clock;
    ToolRunner runner(clock.scheduler());
    GatedTool& tool = gate();
    // A waiting request holds no copy of the text: it asks for it once its 120 ms are over.
    int firstReads = 0, secondReads = 0;
    // Both lambdas capture this string by reference. Changing it between the request and the
    // firing shows when it is read: an early read would run late-1, a read at the start runs
    // late-2.
    QString text = QStringLiteral("late-1");
    runner.run(
        tool, [&] { return ++firstReads, RunInput::makeText(text); }, "go", {}, true);
    runner.run(
        tool, [&] { return ++secondReads, RunInput::makeText(text); }, "go", {}, true);
    EXPECT_EQ(firstReads + secondReads, 0);
    text = QStringLiteral("late-2");
    clock.fire();
    EXPECT_EQ(firstReads, 0);
    EXPECT_EQ(secondReads, 1);
    tool.release("late-2");
    ASSERT_TRUE(waitUntil([&] { return runner.state().text == "ran late-2"; }));
    EXPECT_FALSE(tool.hasStarted("late-1"));
}

// slow-1 is already inside the tool when fail-2 replaces it, so it can't be prevented from
// finishing; its outcome has to be discarded on arrival.
TEST(ToolRunner, ANewRequestDropsTheOldOutcomeAndAFailureShowsItsMessage) {
    ensureApp();
    ToolRunner runner;
    GatedTool& tool = gate();
    runner.run(tool, RunInput::makeText("slow-1"), "go", {}, false);
    ASSERT_TRUE(waitUntil([&] { return tool.hasStarted("slow-1"); }));
    runner.run(tool, RunInput::makeText("fail-2"), "go", {}, false);
    tool.release("slow-1");
    ASSERT_TRUE(waitUntil([&] { return tool.hasFinished("slow-1"); }));
    // Gives an outcome queued by slow-1 the chance to arrive. Without this the running check below
    // could pass merely because nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(runner.state().running());
    tool.release("fail-2");
    ASSERT_TRUE(waitUntil([&] { return runner.state().kind == RunState::Kind::failed; }));
    EXPECT_EQ(runner.state().message, "Nothing to do for fail-2.");
}

TEST(ToolRunner, ProgressOfACancelledRunNeverShowsOnTheNewOne) {
    ensureApp();
    ToolRunner runner;
    GatedTool& tool = gate();
    runner.run(tool, RunInput::makeText("old-run"), "go", {}, false);
    ASSERT_TRUE(waitUntil([&] { return tool.hasStarted("old-run"); }));
    runner.run(tool, RunInput::makeText("new-run"), "go", {}, false);
    ASSERT_TRUE(waitUntil([&] { return tool.hasStarted("new-run"); }));
    // The old run reports late, after the new one started.
    tool.release("old-run", 0.7);
    ASSERT_TRUE(waitUntil([&] { return tool.hasFinished("old-run"); }));
    // Several rounds, so that late progress and the late result both have time to be delivered
    // before the state is checked.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(runner.state().running());
    // A leak from the old run would show here as 0.7; the new run has reported nothing yet, so the
    // fraction must be empty.
    EXPECT_EQ(runner.state().fraction, std::nullopt);
    tool.release("new-run", 0.5);
    ASSERT_TRUE(waitUntil([&] { return runner.state().kind == RunState::Kind::done; }));
    EXPECT_EQ(runner.state().text, "ran new-run");
}

// The inner scope destroys the runner while its run is still blocked in the tool. The progress and
// result that follow have no state left to compare, so the test is that delivering them touches
// nothing that is gone.
TEST(ToolRunner, AGoneRunnerPublishesNothing) {
    ensureApp();
    GatedTool& tool = gate();
    {
        ToolRunner runner;
        runner.run(tool, RunInput::makeText("orphan"), "go", {}, false);
        ASSERT_TRUE(waitUntil([&] { return tool.hasStarted("orphan"); }));
    }
    tool.release("orphan", 0.3);
    EXPECT_TRUE(waitUntil([&] { return tool.hasFinished("orphan"); }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(ToolRunner, FilesAreCheckedAsOnTheCommandLine) {
    ensureApp();
    ScratchDir dir;
    static CountingFileTool tool;
    const Path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const Path gone = dir / "gone.txt";
    struct Case {
        Path file;
        std::string message;
    };
    const std::vector<Case> cases = {
        // A FIFO would hold the tool that opens it for ever.
        {pipe, "Couldn\u2019t read \u201cpipe\u201d: It isn\u2019t a regular file."},
        {gone, "Not found: " + gone.string()},
    };
    for (const auto& c : cases) {
        // A fresh runner for each case, so the failure of the previous file can't satisfy the
        // checks for this one.
        ToolRunner runner;
        runner.run(tool, RunInput::makeFiles({c.file}), "count", {}, false);
        ASSERT_TRUE(waitUntil([&] { return !runner.working(); })) << c.file;
        EXPECT_EQ(runner.state().kind, RunState::Kind::failed) << c.file;
        EXPECT_EQ(runner.state().message.toStdString(), c.message);
    }
    // Both files were refused before the tool was called, so the messages come from the check
    // ahead of it.
    EXPECT_EQ(tool.runs, 0);
}

// Counts grapheme clusters, not UTF-16 units: CR LF is one, so "a\r\nb" gives 3. The thumb with
// its skin tone takes four units yet counts 1, and the five units of the accented text give 3.
TEST(ToolRunner, CharactersAreUserPerceived) {
    struct Case {
        QString text;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"hello world", 11},
        {"a\r\nb", 3},
        {QString::fromUtf8("\U0001F44D\U0001F3FD"), 1},
        {QString::fromUtf8("e\u0301te\u0301"), 3},
    };
    for (const auto& t : cases) EXPECT_EQ(characterCount(t.text), t.count) << t.text.toStdString();
}

TEST(ToolboxModel, SavedValuesWinAndSecretsNeverReachTheFile) {
    ModelFixture f;
    const Tool* hmac = ToolRegistry::tool("hmac");
    ASSERT_TRUE(hmac);
    // Kept in a local because key and out refer to its elements. The test relies on their order:
    // the secret first, then the output option.
    const auto params = hmac->parameters();
    const ToolParameter& key = params[0];
    const ToolParameter& out = params[1];
    f.model.setValue(*hmac, key, "hunter2-secret");
    f.model.setValue(*hmac, out, "");
    EXPECT_EQ(f.model.params(*hmac)["key"], "hunter2-secret");
    EXPECT_EQ(f.model.params(*hmac)["out"], "");  // a saved empty value, not the default
    const std::string file = files::readWhole(f.dir / "defaults.json").bytes;
    EXPECT_EQ(file.find("hunter2"), std::string::npos) << file;
    // Shows that the tool's values were written at all; otherwise an empty file would pass the
    // search for the secret.
    EXPECT_NE(file.find("\"hmac\""), std::string::npos) << file;
    // A test tool unknown to the catalogue keeps its secret out as well.
    static const Tool* local = [] {
        struct T : Tool {
            T()
                : Tool({.id = "testsecret",
                        .title = "T",
                        .modes = {{"a", "A"}},
                        .parameters = {ToolParameter::secret("token", "Token")}}) {}
            ToolResult perform(const ToolInput&, const std::string&, const Params&,
                               const ToolContext&) const override {
                return ToolResult::makeText("");
            }
        };
        return new T;
    }();
    f.model.setValue(*local, local->parameters()[0], "s3cr3t-token");
    EXPECT_EQ(files::readWhole(f.dir / "defaults.json").bytes.find("s3cr3t"), std::string::npos);
    // A second model on the same file stands for the next start of the program: the secret comes
    // back empty because it was never stored, and out comes back empty because that was the saved
    // value.
    app::ToolboxModel again(std::make_shared<Defaults>(f.dir / "defaults.json"));
    EXPECT_EQ(again.params(*hmac)["key"], "");
    EXPECT_EQ(again.params(*hmac)["out"], "");
}

// One bad entry discards its whole map, valid neighbours included: with "b64" set to 2, the good
// "case" mode goes too, leaving 0 rather than 1.
TEST(ToolboxModel, StoredValuesOfTheWrongShapeAreIgnoredWhole) {
    struct Case {
        const char* name;
        std::string file;
        std::size_t modes, tools;
    };
    const std::vector<Case> cases = {
        {"good", R"({"toolbox.modes": {"case": "upper"}, "toolbox.params": {"case": {"a": "1"}}})",
         1, 1},
        {"a number among the modes", R"({"toolbox.modes": {"case": "upper", "b64": 2}})", 0, 0},
        {"a number among the values",
         R"({"toolbox.params": {"case": {"a": "1"}, "uuid": {"n": 3}}})", 0, 0},
        {"not maps", R"({"toolbox.modes": ["case"], "toolbox.params": "x"})", 0, 0},
    };
    for (const auto& t : cases) {
        ScratchDir dir;
        ASSERT_TRUE(files::writeAtomically(dir / "defaults.json", t.file));
        app::ToolboxModel model(std::make_shared<Defaults>(dir / "defaults.json"));
        EXPECT_EQ(model.modes().size(), t.modes) << t.name;
        // Counts tools that have values, not the values themselves.
        EXPECT_EQ(model.paramValues().size(), t.tools) << t.name;
        // Nothing is written back while loading.
        EXPECT_EQ(files::readWhole(dir / "defaults.json").bytes, t.file) << t.name;
    }
}

}  // namespace
}  // namespace quorvant::app
