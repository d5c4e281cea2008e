// The built program without a verb: the desktop module loads on demand, the command line never
// touches Qt, a missing Qt or display is a clear sentence, and a second start hands over.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TestSupport.hpp"

namespace {

using quorvant::testing::ScratchDir;

struct Outcome {
    std::string out, err;
    int code = -1;
    int signal = 0;
};

// Runs quorvant with exactly `env` as its environment.
Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    quorvant::testing::ProgramOptions options;
    options.env = env;
    auto r = quorvant::testing::runProgram(QUORVANT_BIN, args, options);
    EXPECT_FALSE(r.timedOut);
    return {std::move(r.out), std::move(r.err), r.code, r.signal};
}

// The sanitizer runtime's own settings pass through; nothing else of the test's environment does.
std::vector<std::string> minimalEnv(std::vector<std::string> extra) {
    extra.push_back("LC_ALL=C.UTF-8");
    extra.push_back("PATH=/usr/bin:/bin");
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* v = std::getenv(name)) extra.push_back(std::string(name) + "=" + v);
    }
    return extra;
}

// A folder of files named like Qt's libraries that cannot be loaded.
std::string brokenQt(const ScratchDir& dir) {
    for (const char* lib : {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6",
                            "libQt6Svg.so.6", "libQt6DBus.so.6", "libQt6Network.so.6"}) {
        dir.write(std::string("qt/") + lib, "not a library");
    }
    return (dir.path() / "qt").string();
}

TEST(LaunchTest, CommandLineRunsWithQtUnloadable) {
    ScratchDir dir;
    Outcome o = run({"list"}, minimalEnv({"LD_LIBRARY_PATH=" + brokenQt(dir)}));
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("\nannotate.capture "), std::string::npos);
    EXPECT_EQ(o.err, "");
    Outcome help =
        run({"run", "annotate.capture"}, minimalEnv({"LD_LIBRARY_PATH=" + brokenQt(dir)}));
    EXPECT_EQ(help.err, "This tool needs the Quorvant app.\n");
}

TEST(LaunchTest, NoVerbWithQtUnloadableSaysSoAndFails) {
    ScratchDir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"frobnicate"}}) {
        Outcome o = run(args, minimalEnv({"LD_LIBRARY_PATH=" + brokenQt(dir), "DISPLAY=:99"}));
        EXPECT_EQ(o.code, 1);
        EXPECT_EQ(o.err.rfind("Quorvant\u2019s desktop program couldn\u2019t be started: ", 0), 0u)
            << o.err;
        EXPECT_EQ(o.out, "");
    }
}

TEST(LaunchTest, NoDisplayIsAClearSentence) {
    Outcome o = run({}, minimalEnv({}));
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err,
              "Quorvant\u2019s desktop program needs a graphical session (neither DISPLAY nor "
              "WAYLAND_DISPLAY is set). The command line works anywhere: run \u201cquorvant "
              "help\u201d.\n");
}

TEST(LaunchTest, AnUnreachableDisplayIsExplained) {
    ScratchDir dir;
    Outcome o =
        run({}, minimalEnv({"DISPLAY=:7919", "QT_QPA_PLATFORM=xcb", "HOME=" + dir.path().string(),
                            "XDG_RUNTIME_DIR=" + dir.path().string()}));
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.signal, 0);
    EXPECT_NE(o.err.find("Quorvant\u2019s desktop program couldn\u2019t start: "),
              std::string::npos)
        << o.err;
}

TEST(LaunchTest, SecondStartHandsOverAndExits) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "runtime");
    ::chmod((dir / "runtime").c_str(), 0700);
    const auto env =
        minimalEnv({"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
                    "HOME=" + dir.path().string()});
    quorvant::testing::ProgramOptions options;
    options.env = env;
    pid_t first = quorvant::testing::startProgram(QUORVANT_BIN, {}, options);
    ASSERT_GT(first, 0);
    const auto socket = dir / "runtime" / "quorvant" / "app.socket";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(std::filesystem::exists(socket));
    Outcome second = run({"quorvant://palette"}, env);
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(second.err, "");
    int status = 0;
    EXPECT_EQ(::waitpid(first, &status, WNOHANG), 0);  // the first one still runs
    ::kill(first, SIGTERM);
    ::waitpid(first, &status, 0);
}

}  // namespace
