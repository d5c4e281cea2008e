// The heavy-family contract through a built program: declarations are listed and explained without
// the module, the first run loads it once, and a missing module or library is a clear sentence.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "ProbeTools.hpp"
#include "TestSupport.hpp"
#include "base/LayerTable.hpp"
#include "core/module/ToolModules.hpp"

using namespace quorvant;
using quorvant::testing::ProgramRun;
using quorvant::testing::ScratchDir;

namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the probe program with none of the test's own QUORVANT_ variables, `environment` added.
quorvant::testing::ProgramRun probe(std::vector<std::string> args,
                                    std::vector<std::string> environment) {
    quorvant::testing::ProgramOptions options;
    options.env.emplace();
    for (char** e = environ; *e; ++e) {
        if (std::string_view(*e).rfind("QUORVANT_", 0) != 0) options.env->emplace_back(*e);
    }
    options.extraEnv = std::move(environment);
    return quorvant::testing::runProgram(QUORVANT_PROBE_BIN, args, options);
}

TEST(ModuleContractTest, ListAndHelpNeverLoadTheModuleAndARunLoadsIt) {
    ScratchDir dir;
    const std::string log = (dir / "loads").string();
    const std::vector<std::string> env{"QUORVANT_MODULE_PATH=" QUORVANT_PROBE_MODULES,
                                       "QUORVANT_PROBE_LOG=" + log};

    ProgramRun listed = probe({"list"}, env);
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("probe.echo"), std::string::npos) << listed.out;
    ProgramRun help = probe({"help", "probe"}, env);
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_NE(help.out.find("Prefix"), std::string::npos) << help.out;
    EXPECT_FALSE(std::filesystem::exists(log)) << "list or help loaded the module";

    ProgramRun run = probe({"run", "probe.echo", "-p", "prefix=>", "-t", "hi"}, env);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, ">echo:hi\n");
    EXPECT_EQ(slurp(log), "loaded\n");

    // An error thrown inside the module reaches the command line as the tool's own message.
    ProgramRun failed = probe({"run", "probe.fail", "-t", "hi"}, env);
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.err, "The probe failed on purpose.\n");
}

TEST(ModuleContractTest, AMissingModuleOrLibraryIsASentenceNotACrash) {
    ProgramRun missing = probe({"run", "probe.echo", "-t", "hi"}, {});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "This tool needs the \u201cprobe\u201d module, which isn\u2019t installed.\n");

    ProgramRun gap =
        probe({"run", "probegap", "-t", "hi"}, {"QUORVANT_MODULE_PATH=" QUORVANT_PROBE_MODULES});
    EXPECT_EQ(gap.code, 1);
    EXPECT_EQ(gap.err,
              "The \u201cprobegap\u201d module couldn\u2019t be loaded: it needs "
              "libquorvant_probedep.so, which isn\u2019t installed.\n");
}

TEST(ModuleContractTest, ATwiceRunToolLoadsItsModuleOnce) {
    ScratchDir dir;
    const std::string log = (dir / "loads").string();
    ::setenv("QUORVANT_PROBE_LOG", log.c_str(), 1);
    ::setenv("QUORVANT_MODULE_PATH", QUORVANT_PROBE_MODULES, 1);
    probe::ProbeTool tool;
    double reported = 0;
    ToolContext context;
    context.progress = [&](double f) { reported = f; };
    for (const char* text : {"a", "b"}) {
        EXPECT_EQ(
            tool.perform(ToolInput::makeText(text), "echo", tool.mergedParams({}), context).text(),
            std::string("echo:") + text);
    }
    EXPECT_EQ(reported, 1.0);
    EXPECT_EQ(slurp(log), "loaded\n");
    ::unsetenv("QUORVANT_PROBE_LOG");
}

// A mode's work reads only the parameters its declaration lists for it: one declared for another
// mode alone doesn't reach the module with its default, and reading it there is a fault of the
// build, so a walk over every mode fails on it. A mode id the tool doesn't declare goes to the
// work with every value given, which answers it as the tool's description says (falling back to a
// mode of its own, or refusing it).
TEST(ModuleContractTest, ReadingAParameterTheModeDoesNotDeclareIsABuildFault) {
    ::setenv("QUORVANT_MODULE_PATH", QUORVANT_PROBE_MODULES, 1);
    probe::ProbeTool tool;
    const Params given = tool.mergedParams({{"prefix", ">"}});
    EXPECT_EQ(tool.perform(ToolInput::makeText("hi"), "echo", given, {}).text(), ">echo:hi");
    try {
        tool.perform(ToolInput::makeText("hi"), "stray", given, {});
        FAIL() << "read a parameter its mode doesn't declare";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::buildFault);
        EXPECT_EQ(e.payload(),
                  "The parameter \u201cprefix\u201d is read in a mode whose declaration "
                  "doesn\u2019t list it.");
    }
    EXPECT_EQ(tool.perform(ToolInput::makeText("hi"), "nosuch", given, {}).text(), ">nosuch:hi");
    // A mode it declares must have its row: none is a fault of the build, not some other work.
    try {
        tool.perform(ToolInput::makeText("hi"), "rowless", given, {});
        FAIL() << "ran a declared mode without a row";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::buildFault);
        EXPECT_EQ(e.payload(),
                  "The work of \u201cprobe\u201d has no row for its mode \u201crowless\u201d.");
    }
}

ToolResult runProbe(const ToolInput& input, const std::string& mode, const Params& params = {},
                    const ToolContext& context = {}) {
    ::setenv("QUORVANT_MODULE_PATH", QUORVANT_PROBE_MODULES, 1);
    return ToolModules::perform("probe", "probe", input, mode, params, context);
}

// Everything a run carries crosses the module's C table and arrives as it was sent.
TEST(ModuleContractTest, ARunsValuesCrossTheTableWhole) {
    ScratchDir dir;
    ToolContext into;
    into.outputDirectory = dir.path();
    const ToolResult files = runProbe(ToolInput::makeFiles({"/in/a.png", "/in/b.png"}), "files",
                                      {{"note", "Two files."}}, into);
    ASSERT_EQ(files.kind(), ToolResult::Kind::files);
    EXPECT_EQ(files.files(), (std::vector<Path>{dir / "a.png", dir / "b.png"}));
    EXPECT_EQ(files.failures, std::vector<std::string>{"b.png: The probe skipped it."});
    EXPECT_EQ(files.notices, std::vector<std::string>{"Two files."});

    const ToolResult image = runProbe(ToolInput::makeNone(), "image");
    ASSERT_EQ(image.kind(), ToolResult::Kind::image);
    EXPECT_EQ(image.image(), (std::vector<std::uint8_t>{0x89, 'P', 0, 0xff}));
    const ToolResult prompt = runProbe(ToolInput::makeNone(), "prompt", {{"what", "password"}});
    EXPECT_TRUE(prompt.isPrompt());
    EXPECT_EQ(prompt.text(), "Enter a password.");
    const ToolResult answer = runProbe(ToolInput::makeText(std::string("a\0b", 3)), "echo");
    EXPECT_FALSE(answer.isPrompt());
    EXPECT_EQ(answer.text(), std::string("echo:a\0b", 8));

    EXPECT_EQ(runProbe(ToolInput::makeText(""), "kind").text(), "text");
    EXPECT_EQ(runProbe(ToolInput::makeFiles({}), "kind").text(), "files");
    EXPECT_EQ(runProbe(ToolInput::makeNone(), "kind").text(), "none");
}

// A streamed input is read a piece at a time through the program, and a read that fails there
// fails the work with the stream's own error.
TEST(ModuleContractTest, AStreamIsReadThroughTheProgram) {
    StringTextStream stream("streamed text");
    EXPECT_EQ(runProbe(ToolInput::makeStream(stream), "stream").text(), "13:streamed text");

    struct Broken : TextStream {
        std::size_t read(char*, std::size_t) override {
            throw ToolError::invalidInput("Standard input isn\u2019t UTF-8 text.");
        }
    } broken;
    try {
        runProbe(ToolInput::makeStream(broken), "stream");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        EXPECT_EQ(e.payload(), "Standard input isn\u2019t UTF-8 text.");
    }
}

// Work that only asks `context.cancelled()` sees a stop asked before the run and one asked from
// another thread while it runs.
TEST(ModuleContractTest, AStopReachesWorkThatOnlyAsksTheContext) {
    std::stop_source before;
    before.request_stop();
    ToolContext stopped;
    stopped.stop = before.get_token();
    EXPECT_THROW(runProbe(ToolInput::makeNone(), "wait", {}, stopped), Cancelled);

    std::stop_source during;
    std::promise<void> started;
    ToolContext running;
    running.stop = during.get_token();
    running.progress = [&started](double) { started.set_value(); };
    std::jthread stopper([&during, waiting = started.get_future()] {
        waiting.wait();
        during.request_stop();
    });
    EXPECT_THROW(runProbe(ToolInput::makeNone(), "wait", {}, running), Cancelled);
}

TEST(ModuleContractTest, AModuleOfAnotherTableVersionIsASentence) {
    ::setenv("QUORVANT_MODULE_PATH", QUORVANT_PROBE_MODULES, 1);
    try {
        ToolModules::find("probeold", "probeold");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::buildFault);
        EXPECT_STREQ(e.what(),
                     "The \u201cprobeold\u201d module couldn\u2019t be loaded: it was built for "
                     "another version of Quorvant.");
    }
}

// Each way the build can fail a run is a ToolError of its own kind, in the words it always had: a
// module missing, a file that is no module, a library the module needs missing, a library without
// a module's table or entry, a module of another version, one without the tool's work. What a
// module's work finds missing on this computer is not a fault of the build.
TEST(ModuleContractTest, EachBuildFaultIsOfItsOwnKind) {
    ScratchDir dir;
    dir.write("libquorvant-probedamaged.so", "not a module");
    std::filesystem::copy_file(QUORVANT_PROBE_LIBRARY, dir / "libquorvant-probebare.so");
    const std::string path = dir.path().string() + ":" QUORVANT_PROBE_MODULES;
    ::setenv("QUORVANT_MODULE_PATH", path.c_str(), 1);
    const auto find = [](const char* family, const char* tool) {
        return [family, tool] { ToolModules::find(family, tool); };
    };
    const struct {
        const char* fault;
        std::function<void()> run;
        std::string words;  // the sentence, or its start when it ends in the system's own words
        ToolError::Kind kind = ToolError::Kind::buildFault;
    } cases[] = {
        {"module missing", find("probemissing", "probemissing"),
         "This tool needs the \u201cprobemissing\u201d module, which isn\u2019t installed."},
        {"damaged file", find("probedamaged", "probedamaged"),
         "The \u201cprobedamaged\u201d module couldn\u2019t be loaded: "},
        {"library missing", find("probegap", "probegap"),
         "The \u201cprobegap\u201d module couldn\u2019t be loaded: it needs "
         "libquorvant_probedep.so, which isn\u2019t installed."},
        {"no table", find("probebare", "probebare"),
         "The \u201cprobebare\u201d module has no work for \u201cprobebare\u201d."},
        {"no layer entry", [] { layer::header("probebare", 1, sizeof(QuorvantTableHeader)); },
         "The \u201cprobebare\u201d module is damaged."},
        {"another version", find("probeold", "probeold"),
         "The \u201cprobeold\u201d module couldn\u2019t be loaded: it was built for another "
         "version of Quorvant."},
        {"no work for the tool", find("probe", "nosuchtool"),
         "The \u201cprobe\u201d module has no work for \u201cnosuchtool\u201d."},
        {"a model missing", [] { runProbe(ToolInput::makeText("hi"), "lacking"); },
         "The probe needs a model, which isn\u2019t installed.", ToolError::Kind::unavailable},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.fault << ": no error";
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.fault << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).substr(0, c.words.size()), c.words) << c.fault;
        }
    }
}

}  // namespace
