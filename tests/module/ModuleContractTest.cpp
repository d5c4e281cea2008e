// The heavy-family contract through a built program: declarations are listed and explained without
// the module, the first run loads it once, and a missing module or library is a clear sentence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "ProbeTools.hpp"
#include "TestSupport.hpp"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

using namespace quorvant;
using quorvant::testing::ScratchDir;

namespace {

// The code stays -1 when the program could not be started at all.
struct Outcome {
    std::string out, err;
    int code = -1;
};

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the probe program with `environment` added, standard input empty.
Outcome probe(const ScratchDir& dir, std::vector<std::string> args,
              std::vector<std::string> environment) {
    std::vector<std::string> strings{QUORVANT_PROBE_BIN};
    strings.insert(strings.end(), args.begin(), args.end());
    // The pointers reach into `strings`, so it must be complete first: adding to it later could
    // move the texts and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string item = *e;
        // Settings of this program in the developer's own shell are dropped, so a run sees only
        // those its test passes in.
        if (item.rfind("QUORVANT_", 0) != 0) env.push_back(item);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    const std::string out = (dir / "out").string(), err = (dir / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Each run truncates and reuses the same two files. That works because they are read into the
    // `Outcome` before the next run starts.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // The error is the return value itself; errno isn't used.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome o;
    if (rc != 0) return o;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal gives 128 plus its number, as in a shell: a segmentation fault (11) becomes 139 and
    // can't pass for the exit code 1 that the failure tests expect.
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = slurp(out);
    o.err = slurp(err);
    return o;
}

TEST(ModuleContractTest, ListAndHelpNeverLoadTheModuleAndARunLoadsIt) {
    ScratchDir dir;
    const std::string log = (dir / "loads").string();
    // The macro has to be a string literal, as it is glued to the name before it when compiled.
    const std::vector<std::string> env{"QUORVANT_MODULE_PATH=" QUORVANT_PROBE_MODULES,
                                       "QUORVANT_PROBE_LOG=" + log};

    Outcome listed = probe(dir, {"list"}, env);
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("probe.echo"), std::string::npos) << listed.out;
    Outcome help = probe(dir, {"help", "probe"}, env);
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_NE(help.out.find("Prefix"), std::string::npos) << help.out;
    // The log appears when the module is loaded, so its absence after both commands is the proof.
    // This check must come before the first run.
    EXPECT_FALSE(std::filesystem::exists(log)) << "list or help loaded the module";

    Outcome run = probe(dir, {"run", "probe.echo", "-p", "prefix=>", "-t", "hi"}, env);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, ">echo:hi\n");
    EXPECT_EQ(slurp(log), "loaded\n");

    // An error thrown inside the module reaches the command line as the tool's own message.
    Outcome failed = probe(dir, {"run", "probe.fail", "-t", "hi"}, env);
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.err, "The probe failed on purpose.\n");
}

TEST(ModuleContractTest, AMissingModuleOrLibraryIsASentenceNotACrash) {
    ScratchDir dir;
    // No module path is passed in, and an inherited one is removed by `probe`, so the tool is
    // known but its module can't be found.
    Outcome missing = probe(dir, {"run", "probe.echo", "-t", "hi"}, {});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "This tool needs the \u201cprobe\u201d module, which isn\u2019t installed.\n");

    // Here the module itself is found, but a library it depends on is not. The message names that
    // library, not just the module.
    Outcome gap = probe(dir, {"run", "probegap", "-t", "hi"},
                        {"QUORVANT_MODULE_PATH=" QUORVANT_PROBE_MODULES});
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
    // This test calls the tool in its own process, because each run of the probe program starts
    // afresh and couldn't show whether a second run loads again.
    probe::ProbeTool tool;
    double reported = 0;
    ToolContext context;
    // Only the latest value is kept, so the check below sees where progress ended.
    context.progress = [&](double f) { reported = f; };
    for (const char* text : {"a", "b"}) {
        EXPECT_EQ(
            tool.perform(ToolInput::makeText(text), "echo", tool.mergedParams({}), context).text(),
            std::string("echo:") + text);
    }
    EXPECT_EQ(reported, 1.0);
    // One line after two runs: the second used the module already loaded.
    EXPECT_EQ(slurp(log), "loaded\n");
    ::unsetenv("QUORVANT_PROBE_LOG");
}

}  // namespace
