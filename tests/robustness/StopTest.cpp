// Stopping the real program part-way: SIGTERM, SIGINT and SIGHUP end a long run with the exit
// code a shell expects and leave its output folder as it was; what a SIGKILL leaves behind is
// removed by the next run into that folder, and nothing that isn't a dead run's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "TestSupport.hpp"
#include "base/StopSignals.hpp"
#include "base/Temporary.hpp"

namespace {

namespace fs = std::filesystem;
using quorvant::testing::ScratchDir;
using namespace std::chrono_literals;

// Runs a shell script in `dir` to make inputs, with the program under test as "$0"; the test
// stops when it fails.
void make(const fs::path& dir, const std::string& script) {
    quorvant::testing::ProgramOptions options;
    options.timeLimit = std::chrono::seconds(300);
    const auto r = quorvant::testing::runProgram(
        "/bin/sh", {"-c", "set -e; cd \"$1\"; " + script, QUORVANT_BIN, dir.string()}, options);
    ASSERT_EQ(r.code, 0) << script << "\n" << r.err;
}

// Every item below `folder`, hidden ones too, with its size (-1 for a folder); links not followed.
std::map<std::string, std::intmax_t> listing(const fs::path& folder) {
    std::map<std::string, std::intmax_t> items;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto status = it->symlink_status();
        items[fs::relative(it->path(), folder).string()] =
            fs::is_regular_file(status) ? static_cast<std::intmax_t>(it->file_size()) : -1;
    }
    return items;
}

// The first hidden temporary item in `folder`, or empty.
std::string temporaryIn(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(".quorvant-", 0) == 0) return name;
    }
    return {};
}

// The program started with the three stop signals at their default handling, whatever the test
// runner gave this process; its standard error goes to `errFile`, its standard input is `input`
// (/dev/null when negative).
pid_t start(const std::vector<std::string>& args, const fs::path& errFile, int input = -1) {
    std::vector<std::string> argv = {QUORVANT_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&files, input, 0);
    else
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed =
        ::posix_spawn(&pid, argv[0].c_str(), &files, &attributes, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? pid : -1;
}

// The child's wait status once it has ended, or nothing after `limit` (then it is killed). Its
// peak resident memory in kilobytes goes to `peak` when given.
std::optional<int> waitFor(pid_t pid, std::chrono::seconds limit, long* peak = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        struct rusage usage {};
        if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
            if (peak) *peak = usage.ru_maxrss;
            return status;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
}

// Waits until the run has begun writing into `folder` (a hidden temporary item is there);
// false when the run ended first or nothing appeared in time.
bool begunWriting(pid_t pid, const fs::path& folder) {
    const auto deadline = std::chrono::steady_clock::now() + 180s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!temporaryIn(folder).empty()) return true;
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// Waits until process `pid` handles `signal` itself (SigCgt in its status); false when it ended
// first or a minute passed.
bool catches(pid_t pid, int signal) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            if (mask & (1ULL << (signal - 1))) return true;
        }
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

std::string errors(const fs::path& errFile) {
    std::ifstream in(errFile);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Inputs for the long runs, made once for the whole program: the fixtures take a while.
class StopTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        inputs_ = new ScratchDir;
        const fs::path dir = inputs_->path();
        // Noise compresses badly, so each WebP takes seconds to encode.
        make(dir, "vips gaussnoise a.png 2000 2000; cp a.png b.png; cp a.png c.png");
        // 200 MB of text in four entries of a 1 MB zip: extraction takes seconds, well below
        // the decompression-bomb bounds.
        make(dir,
             "python3 -c 'import zipfile\n"
             "with zipfile.ZipFile(\"big.zip\", \"w\", zipfile.ZIP_DEFLATED) as z:\n"
             "    line = b\"quorvant stop test line\\n\" * 43690\n"
             "    for k in range(4):\n"
             "        with z.open(\"part%d.txt\" % k, \"w\", force_zip64=True) as f:\n"
             "            for i in range(50): f.write(line)\n'");
        // A page of text made into a PDF by the program itself, then 40 copies of it by qpdf.
        make(dir,
             "vips text t.png 'Quorvant stop test page' --dpi 300; vips invert t.png page.png; "
             "\"$0\" run img2pdf.paper page.png >/dev/null; "
             "qpdf --empty --pages page-images.pdf \"$(printf '1,%.0s' $(seq 39))1\" -- pages.pdf");
        make(dir,
             "ffmpeg -v error -f lavfi -i testsrc2=duration=10:size=1280x720:rate=30 -f lavfi "
             "-i sine=duration=10 -c:v libx264 -preset ultrafast -c:a aac clip.mp4");
    }
    static void TearDownTestSuite() {
        delete inputs_;
        inputs_ = nullptr;
    }

    static fs::path input(const std::string& name) { return inputs_->path() / name; }

    static ScratchDir* inputs_;
};

ScratchDir* StopTest::inputs_ = nullptr;

TEST_F(StopTest, ASignalStopsTheRunAndLeavesTheFolderAsItWas) {
    struct Case {
        std::string what;
        std::vector<std::string> args;  // the output folder is added
        int signal;
        bool twice = false;  // a second signal while the first is being handled
    } cases[] = {
        {"image batch",
         {"run", "imgconvert.webp", input("a.png"), input("b.png"), input("c.png")},
         SIGTERM},
        {"archive extraction", {"run", "archive.unzip", input("big.zip")}, SIGINT},
        {"PDF to images", {"run", "pdf2img.png", input("pages.pdf")}, SIGHUP},
        {"searchable PDF", {"run", "pdfocr.fast", input("pages.pdf")}, SIGTERM},
        {"video", {"run", "video.convert", input("clip.mp4")}, SIGINT},
        {"image batch, stopped twice",
         {"run", "imgconvert.webp", input("a.png"), input("b.png")},
         SIGTERM,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const fs::path out = scratch / "out";
        fs::create_directory(out);
        std::ofstream(out / "already here.txt") << "kept";
        const auto before = listing(out);
        auto args = c.args;
        args.insert(args.end(), {"-o", out.string()});
        const pid_t pid = start(args, scratch / "stderr");
        ASSERT_GT(pid, 0);
        const bool begun = begunWriting(pid, out);
        ::kill(pid, c.signal);
        if (c.twice) ::kill(pid, c.signal);
        const auto status = waitFor(pid, 120s);
        ASSERT_TRUE(begun) << errors(scratch / "stderr");
        ASSERT_TRUE(status) << "still running two minutes after the signal";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 128 + c.signal) << errors(scratch / "stderr");
        // A stop is said as such, never as a failure of what the work was doing when it came,
        // and once, however the run ended (a second signal ends the process at once).
        EXPECT_EQ(errors(scratch / "stderr"), "Cancelled.\n");
        EXPECT_EQ(listing(out), before);
    }
}

// Two signals a short, random time apart: the first asks the work to stop and unwind, the
// second ends the process at once while that unwinding, or the work itself, is still under way.
// However the two meet, nothing hidden stays and the folder is as it was. The gaps are random,
// drawn anew each run; the seed is shown when a run fails.
TEST_F(StopTest, TwoSignalsAnyTimeApartLeaveTheFolderAsItWas) {
    struct Case {
        std::string what;
        std::vector<std::string> args;  // the output folder is added
    } cases[] = {
        {"image batch", {"run", "imgconvert.webp", input("a.png"), input("b.png"), input("c.png")}},
        {"archive extraction", {"run", "archive.unzip", input("big.zip")}},
        {"PDF to images", {"run", "pdf2img.png", input("pages.pdf")}},
        {"video", {"run", "video.convert", input("clip.mp4")}},
    };
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> gap(0, 50);
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : cases) {
            const int ms = gap(random);
            SCOPED_TRACE(c.what + ", " + std::to_string(ms) + " ms apart, seed " +
                         std::to_string(seed));
            ScratchDir scratch;
            const fs::path out = scratch / "out";
            fs::create_directory(out);
            std::ofstream(out / "already here.txt") << "kept";
            const auto before = listing(out);
            auto args = c.args;
            args.insert(args.end(), {"-o", out.string()});
            const pid_t pid = start(args, scratch / "stderr");
            ASSERT_GT(pid, 0);
            const bool begun = begunWriting(pid, out);
            ::kill(pid, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            ::kill(pid, SIGTERM);
            const auto status = waitFor(pid, 120s);
            ASSERT_TRUE(begun) << errors(scratch / "stderr");
            ASSERT_TRUE(status) << "still running two minutes after the signals";
            // A run that had ended its work when the second signal came may be ended by it
            // while it exits; a shell sees the same code either way.
            if (WIFEXITED(*status))
                EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM) << errors(scratch / "stderr");
            else
                EXPECT_EQ(WTERMSIG(*status), SIGTERM);
            EXPECT_EQ(listing(out), before);
        }
    }
}

TEST_F(StopTest, TheNextRunRemovesWhatAKilledRunLeft) {
    ScratchDir scratch;
    const fs::path out = scratch / "out";
    fs::create_directory(out);
    const pid_t pid =
        start({"run", "imgconvert.webp", input("a.png"), "-o", out.string()}, scratch / "stderr");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(begunWriting(pid, out)) << errors(scratch / "stderr");
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(waitFor(pid, 60s));
    const std::string left = temporaryIn(out);
    ASSERT_EQ(left.rfind(".quorvant-" + std::to_string(pid) + "-", 0), 0u) << left;

    // Beside it: items of a live process (this test), of a process whose id was taken again
    // (this test's id with another start time) and of the killed run with a folder inside, one
    // holding a link to a file outside that must stay; and items that are not a run's own.
    const auto self = std::to_string(::getpid());
    const auto started = quorvant::temporary::startTime(::getpid());
    ASSERT_NE(started, 0u);
    const std::string live = ".quorvant-" + self + "-" + std::to_string(started) + "-Live01";
    const std::string reused = ".quorvant-" + self + "-" + std::to_string(started + 1) + "-Reuse1";
    const std::string deadFolder = ".quorvant-" + std::to_string(pid) + "-1-Fold01";
    const std::vector<std::string> kept = {live, ".quorvant-output-Ab12Cd", ".quorvant-hold-1-x",
                                           ".hidden", "photo.png"};
    for (const auto& name : kept) std::ofstream(out / name) << "kept";
    std::ofstream(out / reused) << "stale";
    fs::create_directories(out / deadFolder / "deep" / "er");
    std::ofstream(out / deadFolder / "deep" / "er" / "part") << "stale";
    std::ofstream(scratch / "outside.txt") << "outside";
    fs::create_symlink(scratch / "outside.txt", out / deadFolder / "deep" / "link");
    fs::create_directory_symlink(scratch.path(), out / deadFolder / "folder-link");
    // Another user's item of the same form is not ours to remove (only root can make one).
    const std::string foreign = ".quorvant-" + std::to_string(pid) + "-1-Other1";
    const bool root = ::geteuid() == 0;
    if (root) {
        std::ofstream(out / foreign) << "theirs";
        ASSERT_EQ(::chown((out / foreign).c_str(), 65534, 65534), 0);
    }

    ScratchDir small;
    make(small.path(), "vips black tiny.png 8 8");
    const auto r = quorvant::testing::runProgram(
        QUORVANT_BIN, {"run", "imgconvert.jpg", (small / "tiny.png").string(), "-o", out.string()});
    ASSERT_EQ(r.code, 0) << r.err;

    EXPECT_FALSE(fs::exists(fs::symlink_status(out / left)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(out / reused)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(out / deadFolder)));
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(out / name)) << name;
    if (root) {
        EXPECT_TRUE(fs::exists(out / foreign));
    }
    EXPECT_TRUE(fs::exists(out / "tiny-converted.jpg"));
    EXPECT_TRUE(fs::exists(scratch / "outside.txt"));
    EXPECT_TRUE(fs::exists(scratch / "stderr"));
}

// A split stopped part-way, killed or stopped twice, leaves no parts under their own names: a
// short set of them would join into a damaged file. What a killed run left hidden goes with the
// next run into the folder.
TEST_F(StopTest, AStoppedSplitLeavesNoPartsToJoin) {
    ScratchDir scratch;
    make(scratch.path(), "head -c 400000000 /dev/urandom > big.bin");
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "stopped twice");
        const fs::path out = scratch / (killed ? "killed" : "twice");
        fs::create_directory(out);
        const pid_t pid = start(
            {"run", "split", "-p", "mb=1", (scratch / "big.bin").string(), "-o", out.string()},
            scratch / "stderr");
        ASSERT_GT(pid, 0);
        // Anything at all in the folder, hidden or not, tells the run has begun writing.
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (listing(out).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        if (killed) {
            ::kill(pid, SIGKILL);
        } else {
            ::kill(pid, SIGTERM);
            ::kill(pid, SIGTERM);
        }
        const auto status = waitFor(pid, 120s);
        ASSERT_TRUE(status);
        if (!killed) {
            ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
            EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM) << errors(scratch / "stderr");
            EXPECT_EQ(listing(out), (std::map<std::string, std::intmax_t>{}));
            continue;
        }
        for (const auto& [name, size] : listing(out))
            EXPECT_EQ(name.rfind(".quorvant-", 0), 0u) << name << " (" << size << " bytes)";
        ScratchDir small;
        make(small.path(), "printf 'abc' > tiny");
        const auto r = quorvant::testing::runProgram(
            QUORVANT_BIN, {"run", "split", (small / "tiny").string(), "-o", out.string()});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(listing(out), (std::map<std::string, std::intmax_t>{{"tiny.part001", 3}}));
    }
}

// Standard input that never ends, or never says anything, neither fills the memory nor outlasts a
// stop request: endless input fails with a sentence once past the bound, and a signal ends a run
// still reading with the code a shell expects.
TEST(StandardInputTest, EndlessInputFailsWithASentenceAndASignalEndsAWaitingRead) {
    ScratchDir scratch;
    {
        const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(zero, 0);
        const pid_t pid = start({"run", "case.upper"}, scratch / "stderr", zero);
        ::close(zero);
        ASSERT_GT(pid, 0);
        long peak = 0;
        const auto status = waitFor(pid, 120s, &peak);
        ASSERT_TRUE(status) << "still reading two minutes later";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_NE(errors(scratch / "stderr").find("Standard input is longer than 512 MiB"),
                  std::string::npos)
            << errors(scratch / "stderr");
        // The bound and the result built from it, and the sanitizers' own share; far below
        // what endless input reaches when nothing bounds it.
        EXPECT_LT(peak, 3L << 20) << "kilobytes";
    }
    struct Case {
        std::string what;
        std::string tool;
        int signal;
        bool endless;  // /dev/zero rather than a pipe that stays silent
    } cases[] = {
        {"a silent pipe, SIGTERM", "case.upper", SIGTERM, false},
        {"a silent pipe, SIGHUP, read whole", "markdown.toHTML", SIGHUP, false},
        {"endless input, SIGINT", "case.lower", SIGINT, true},
        {"endless input, SIGTERM, read whole", "markdown.toHTML", SIGTERM, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int ends[2] = {-1, -1};
        int input = -1;
        if (c.endless) {
            input = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
        } else {
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            input = ends[0];
        }
        ASSERT_GE(input, 0);
        const pid_t pid = start({"run", c.tool}, scratch / "stderr", input);
        ::close(input);
        ASSERT_GT(pid, 0);
        // The signal is sent once the run has its handler in place (a run asked to stop before
        // it reads ends the same way), the silent pipe a moment later, when it is waiting on it.
        ASSERT_TRUE(catches(pid, c.signal)) << errors(scratch / "stderr");
        std::this_thread::sleep_for(c.endless ? 20ms : 300ms);
        ::kill(pid, c.signal);
        const auto status = waitFor(pid, 30s);
        if (ends[1] >= 0) ::close(ends[1]);
        ASSERT_TRUE(status) << "still running half a minute after the signal";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 128 + c.signal) << errors(scratch / "stderr");
    }
}

// A replacement over a long text matched all along sees a stop between matches: the run ends with
// the code a shell expects (the benchmark bench/stop-latency.sh times it).
TEST(ReplacementStopTest, AStopEndsAReplacementMatchedAllAlong) {
    ScratchDir scratch;
    make(scratch.path(), "yes 'alpha beta alpha gamma alepha' | head -c 60000000 > lines.txt");
    const int input = ::open((scratch / "lines.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    const pid_t pid = start({"run", "replace.regex", "-p", "find=a(l|e)pha", "-p", "replace=x"},
                            scratch / "stderr", input);
    ::close(input);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(catches(pid, SIGTERM)) << errors(scratch / "stderr");
    std::this_thread::sleep_for(1500ms);
    ::kill(pid, SIGTERM);
    const auto status = waitFor(pid, 30s);
    ASSERT_TRUE(status) << "still running half a minute after the signal";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM) << errors(scratch / "stderr");
}

// A second signal ends the process at once, while its work may still be making an item under a
// name it was given before (as a library writes a file by its name, again after it was removed):
// however the two meet, nothing of it stays. Many rounds, since the meeting is a matter of timing.
TEST(StopSignalsTest, ASecondSignalLeavesNoTemporaryItemWhateverTheWorkIsDoing) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ScratchDir scratch;
        const fs::path out = scratch / "out";
        fs::create_directory(out);
        std::ofstream(out / "already here.txt") << "kept";
        const auto before = listing(out);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
            quorvant::StopSignals signals;
            std::thread([out] {
                std::vector<std::string> given;
                for (;;) {
                    if (given.size() < 20) {
                        try {
                            std::string name = quorvant::temporary::pattern(out);
                            const int fd = ::mkostemp(name.data(), O_CLOEXEC);
                            if (fd >= 0) ::close(fd);
                            given.push_back(name);
                        } catch (const std::system_error&) {
                        }
                    }
                    for (const std::string& name : given) {
                        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                        if (fd >= 0) ::close(fd);
                    }
                }
            }).detach();
            while (temporaryIn(out).empty()) std::this_thread::sleep_for(1ms);
            ::kill(::getpid(), SIGTERM);
            while (signals.received() == 0) std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(round % 5));
            ::kill(::getpid(), SIGTERM);
            for (;;) ::pause();
        }
        const auto status = waitFor(child, 60s);
        ASSERT_TRUE(status) << "still running a minute after the second signal";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM);
        EXPECT_EQ(listing(out), before);
    }
}

// Each StopSignals gets the signals sent while it lives, and only those: one made after another
// in the same process, and one in a child made by fork while its parent's still lives (the child
// then reads a pipe of its own: were the child's signal read by the parent, the parent, already
// asked once, would end at once with 128 + SIGTERM).
TEST(StopSignalsTest, ALaterOneAndOneInAForkedChildEachGetTheirOwnSignal) {
    // Waits for a stop request, a while at most, so that neither process outlives the test.
    auto stopped = [](const std::stop_token& token) {
        for (int tick = 0; tick < 20000 && !token.stop_requested(); ++tick)
            std::this_thread::sleep_for(1ms);
        return token.stop_requested();
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
        std::stop_token earlier;
        {
            quorvant::StopSignals signals;
            earlier = signals.token();
        }
        quorvant::StopSignals signals;
        ::kill(::getpid(), SIGINT);
        if (!stopped(signals.token())) ::_exit(10);
        if (signals.received() != SIGINT || earlier.stop_requested()) ::_exit(11);
        const pid_t grandchild = ::fork();
        if (grandchild < 0) ::_exit(12);
        if (grandchild == 0) {
            quorvant::StopSignals own;
            ::kill(::getpid(), SIGTERM);
            if (!stopped(own.token())) ::_exit(13);
            ::_exit(own.received() == SIGTERM ? 0 : 14);
        }
        int status = 0;
        if (::waitpid(grandchild, &status, 0) != grandchild || !WIFEXITED(status)) ::_exit(15);
        ::_exit(WEXITSTATUS(status));
    }
    const auto status = waitFor(child, 60s);
    ASSERT_TRUE(status) << "still running a minute later";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
