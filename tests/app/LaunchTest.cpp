// The built program without a verb: the desktop module loads on demand, the command line never
// touches Qt, a missing Qt or display is a clear sentence, and a second start hands over.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "TestSupport.hpp"
#include "VirtualDisplay.hpp"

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

// Starts quorvant in the background with exactly `env` and no standard streams of its own.
pid_t start(const std::vector<std::string>& env) {
    quorvant::testing::ProgramOptions options;
    options.env = env;
    return quorvant::testing::startProgram(QUORVANT_BIN, {}, options);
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

// Settings of a program that was set up before (HOME is the scratch folder): no welcome tour.
void markOnboarded(const ScratchDir& dir) {
    std::filesystem::create_directories(dir / ".config" / "Quorvant");
    std::ofstream(dir / ".config" / "Quorvant" / "defaults.json") << "{\"onboarded\": true}\n";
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
    markOnboarded(dir);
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
    // The hand-off happens before the desktop module loads: a start that could not load Qt at
    // all still reaches the running program.
    auto withoutQt = env;
    withoutQt.push_back("LD_LIBRARY_PATH=" + brokenQt(dir));
    Outcome third = run({"--toolbox"}, withoutQt);
    EXPECT_EQ(third.code, 0) << third.err;
    EXPECT_EQ(third.err, "");
    int status = 0;
    EXPECT_EQ(::waitpid(first, &status, WNOHANG), 0);  // the first one still runs
    ::kill(first, SIGTERM);
    ::waitpid(first, &status, 0);
}

TEST(LaunchTest, WithoutASessionBusNoneIsStarted) {
    quorvant::testing::VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb is not available";
    ScratchDir dir;
    std::filesystem::create_directories(dir / "runtime");
    ::chmod((dir / "runtime").c_str(), 0700);
    markOnboarded(dir);
    // No DBUS_SESSION_BUS_ADDRESS and no bus socket in the runtime folder: a session without a
    // bus, where libdbus would otherwise autolaunch one through dbus-launch.
    const auto env = minimalEnv({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.display(),
                                 "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
                                 "HOME=" + dir.path().string()});
    pid_t app = start(env);
    ASSERT_GT(app, 0);
    const auto socket = dir / "runtime" / "quorvant" / "app.socket";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The start-up reads the colour scheme and makes the tray icon after listening.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    int status = 0;
    EXPECT_EQ(::waitpid(app, &status, WNOHANG), 0);
    ::kill(app, SIGTERM);
    ::waitpid(app, &status, 0);
    // dbus-launch --autolaunch records the daemon it started here.
    const auto launched = dir / ".dbus" / "session-bus";
    EXPECT_FALSE(std::filesystem::exists(launched));
    if (std::filesystem::exists(launched)) {
        for (const auto& entry : std::filesystem::directory_iterator(launched)) {
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("DBUS_SESSION_BUS_PID=", 0) == 0)
                    ::kill(std::stoi(line.substr(21)), SIGTERM);
            }
        }
    }
}

TEST(LaunchTest, StartsAtTheSameMomentLeaveOneRunning) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "runtime");
    ::chmod((dir / "runtime").c_str(), 0700);
    markOnboarded(dir);
    const auto env =
        minimalEnv({"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
                    "HOME=" + dir.path().string()});
    std::vector<pid_t> starts;
    for (int i = 0; i < 5; ++i) starts.push_back(start(env));
    // All but one hand over and end with success; the one left keeps running.
    std::vector<pid_t> running = starts;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (running.size() > 1 && std::chrono::steady_clock::now() < deadline) {
        std::erase_if(running, [](pid_t pid) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) != pid) return false;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            return true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Give a wrongly started second copy time to show itself.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::erase_if(running, [](pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == pid;
    });
    EXPECT_EQ(running.size(), 1u);
    // The survivor's socket outlived the starts that ended, and still takes hand-offs.
    const auto socket = dir / "runtime" / "quorvant" / "app.socket";
    EXPECT_TRUE(std::filesystem::exists(socket));
    Outcome again = run({"quorvant://palette"}, env);
    EXPECT_EQ(again.code, 0) << again.err;
    for (pid_t pid : running) {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}

// A private session bus whose secret service owns its name and never answers, as a keyring
// behind its unlock prompt; `calls` lists what was asked of it. The desktop program runs on an
// X server of its own with `defaults` as its stored settings.
class SilentKeyring {
  public:
    explicit SilentKeyring(const std::string& defaults) {
        if (display_.display().empty()) return;
        std::filesystem::create_directories(dir_ / "runtime");
        ::chmod((dir_ / "runtime").c_str(), 0700);
        std::filesystem::create_directories(dir_ / ".config" / "Quorvant");
        std::ofstream(dir_ / ".config" / "Quorvant" / "defaults.json") << defaults;
        const std::string address = "unix:path=" + (dir_ / "bus").string();
        quorvant::testing::ProgramOptions quiet;
        quiet.env = minimalEnv({});
        bus_ = quorvant::testing::startProgram(
            "/usr/bin/dbus-daemon", {"--session", "--address=" + address, "--nofork"}, quiet);
        env_ = minimalEnv({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_.display(),
                           "DBUS_SESSION_BUS_ADDRESS=" + address,
                           "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                           "HOME=" + dir_.path().string()});
        if (!waitFor([&] { return std::filesystem::exists(dir_ / "bus"); })) return;
        quorvant::testing::ProgramOptions options;
        options.env = env_;
        secrets_ = quorvant::testing::startProgram(QUORVANT_SILENT_SECRETS,
                                                   {(dir_ / "calls").string()}, options);
        if (!waitFor([&] { return std::filesystem::exists(dir_ / "calls"); })) return;
        app_ = start(env_);
        // A sanitizer build on a busy machine takes its time to start; that is not what is
        // measured here.
        ready_ = waitFor(
            [&] { return std::filesystem::exists(dir_ / "runtime" / "quorvant" / "app.socket"); },
            90);
    }
    ~SilentKeyring() {
        for (pid_t pid : {app_, secrets_, bus_}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    bool skipped() const { return display_.display().empty(); }
    bool ready() const { return ready_; }
    // A later start of the program with `args`, handed to the running one.
    Outcome handOff(const std::string& arg) const { return run({arg}, env_); }
    // A window of ours titled exactly `title` is shown, within a generous bound.
    bool shows(const std::string& title) const {
        return waitFor([&] {
            quorvant::testing::ProgramOptions options;
            options.env = env_;
            options.timeLimit = std::chrono::seconds(10);
            auto r = quorvant::testing::runProgram(
                "/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"},
                options);
            return r.code == 0 && !r.out.empty();
        });
    }
    std::string calls() const {
        std::ifstream in(dir_ / "calls");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Waits for `done` up to `seconds`: generous, yet below the 25 s that each unanswered call
    // to the keyring holds up a start that waits for it.
    template <typename Done>
    static bool waitFor(Done done, int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

  private:
    quorvant::testing::VirtualDisplay display_;
    ScratchDir dir_;
    std::vector<std::string> env_;
    pid_t bus_ = -1, secrets_ = -1, app_ = -1;
    bool ready_ = false;
};

// The keyring's history key is asked for beside the start, never in its way: the toolbox comes
// up while the keyring says nothing (a lookup would wait 25 s for each unanswered call).
TEST(LaunchTest, AKeyringThatNeverAnswersHoldsUpNothing) {
    SilentKeyring keyring("{\"onboarded\": true, \"module.clipboard\": true}\n");
    if (keyring.skipped()) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_TRUE(keyring.ready());
    EXPECT_EQ(keyring.handOff("--toolbox").code, 0);
    EXPECT_TRUE(keyring.shows("Quorvant"));
    // The module is on, so the keyring was asked, and the clipboard panel opens meanwhile.
    EXPECT_TRUE(SilentKeyring::waitFor([&] { return !keyring.calls().empty(); }));
    EXPECT_EQ(keyring.handOff("--clipboard").code, 0);
    EXPECT_TRUE(keyring.shows("Clipboard history"));
}

// With clipboard history off, opening its panel leaves the keyring alone.
TEST(LaunchTest, ClipboardPanelWithTheModuleOffLeavesTheKeyringAlone) {
    SilentKeyring keyring("{\"onboarded\": true}\n");
    if (keyring.skipped()) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_TRUE(keyring.ready());
    EXPECT_EQ(keyring.handOff("--clipboard").code, 0);
    EXPECT_TRUE(keyring.shows("Clipboard history"));
    EXPECT_EQ(keyring.handOff("--toolbox").code, 0);
    EXPECT_TRUE(keyring.shows("Quorvant"));
    EXPECT_EQ(keyring.calls(), "");
}

}  // namespace
