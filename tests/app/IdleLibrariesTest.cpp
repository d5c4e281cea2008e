// The desktop program as it sits in the tray all day: started without a verb, offscreen, it maps
// Qt and the core but none of the heavy libraries its windows and tools need; a window that needs
// one loads it in a window process of its own when first opened.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "TestSupport.hpp"

namespace {

using quorvant::testing::ScratchDir;

// The file names of the shared libraries `pid` has mapped.
std::set<std::string> mappedLibraries(pid_t pid) {
    std::set<std::string> names;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.rfind('/');
        if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
        names.insert(line.substr(slash + 1));
    }
    return names;
}

// Those of `names` whose file name starts with one of `prefixes`.
std::set<std::string> matching(const std::set<std::string>& names,
                               std::initializer_list<const char*> prefixes) {
    std::set<std::string> found;
    for (const std::string& name : names) {
        for (const char* prefix : prefixes) {
            if (name.rfind(prefix, 0) == 0) found.insert(name);
        }
    }
    return found;
}

std::string joined(const std::set<std::string>& names) {
    std::ostringstream out;
    for (const std::string& name : names) out << ' ' << name;
    return out.str();
}

// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // pid (name) state parent …: the name may hold spaces and parentheses.
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == pid) found.push_back(std::stoi(name));
    }
    return found;
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// FFmpeg, poppler, SANE, Evolution Data Server, OpenCV and libvips.
constexpr std::initializer_list<const char*> kHeavy = {
    "libavcodec", "libavformat", "libavfilter",    "libswscale", "libavdevice", "libpoppler",
    "libsane",    "libecal",     "libedataserver", "libopencv",  "libvips",     "libQt6Multimedia"};

TEST(IdleLibrariesTest, TheTrayMapsNoHeavyLibraryUntilAWindowNeedsOne) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "runtime");
    ::chmod((dir / "runtime").c_str(), 0700);
    // Settings of a program that was set up before: no welcome tour.
    std::filesystem::create_directories(dir / "config" / "Quorvant");
    std::ofstream(dir / "config" / "Quorvant" / "defaults.json") << "{\"onboarded\": true}\n";
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                    "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
                                    "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                    "XDG_DATA_HOME=" + (dir / "data").string(),
                                    "XDG_CACHE_HOME=" + (dir / "cache").string(),
                                    "HOME=" + dir.path().string(),
                                    "LC_ALL=C.UTF-8",
                                    "TZ=UTC",
                                    "PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    }
    quorvant::testing::ProgramOptions options;
    options.env = env;
    const pid_t program = quorvant::testing::startProgram(QUORVANT_BIN, {}, options);
    ASSERT_GT(program, 0);
    struct Stop {
        pid_t pid;
        ~Stop() {
            int status = 0;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, &status, 0);
        }
    } stop{program};

    // The socket listens before the rest of the start: idle is when the mapped libraries have
    // stayed the same for two seconds.
    const auto socket = dir / "runtime" / "quorvant" / "app.socket";
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(60)));
    std::set<std::string> last;
    int still = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            const std::set<std::string> now = mappedLibraries(program);
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 40;
        },
        std::chrono::seconds(120)));
    auto handOff = [&](const std::string& argument) {
        quorvant::testing::ProgramOptions o;
        o.env = env;
        const auto run = quorvant::testing::runProgram(QUORVANT_BIN, {argument}, o);
        EXPECT_EQ(run.code, 0) << run.err;
    };

    const std::set<std::string> idle = mappedLibraries(program);
    EXPECT_FALSE(idle.empty());
    EXPECT_EQ(joined(matching(idle, kHeavy)), "");

    // The scanner's window runs in a window process the program starts when it first opens, which
    // loads its module and SANE with it; the program itself maps none of it.
    handOff("--scan");
    pid_t scanner = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            for (const pid_t child : childrenOf(program)) {
                if (!matching(mappedLibraries(child), {"libsane"}).empty()) scanner = child;
            }
            return scanner != 0;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(joined(matching(mappedLibraries(program), kHeavy)), "");
    EXPECT_EQ(::waitpid(program, nullptr, WNOHANG), 0);  // still running
}

}  // namespace
