// The heavy-family contract through a built program: declarations are listed and explained without
// the module, the first run loads it once, and a missing module or library is a clear sentence.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ProbeTools.hpp"
#include "TestSupport.hpp"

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

}  // namespace
