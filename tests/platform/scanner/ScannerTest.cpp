// Pages from SANE's test backend written as PNG files, judged by vipsheader: each colour mode at a
// few resolutions gives a readable picture of the size and kind the layer reports; a device that
// isn't there and a stopped scan are errors.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "TestSupport.hpp"
#include "platform/scanner/Scanner.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;

namespace {

// SANE unloads its backends when it exits; kept mapped, the leak checker can name the test
// backend in a leak report, so its known leak below is matched by the suppression.
[[maybe_unused]] const void* const pinnedTestBackend =
    ::dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);

std::string vipsheader(const std::string& field, const std::string& file) {
    const std::string command = "vipsheader -f " + field + " '" + file + "' 2>/dev/null";
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return "";
    char line[256] = {};
    std::string out = std::fgets(line, sizeof line, p) ? line : "";
    ::pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// SANE reads its configuration once, when the first library is made; every case shares it.
class ScannerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static const ScratchDir config;
        std::ofstream(config / "dll.conf") << "test\n";
        ::setenv("SANE_CONFIG_DIR", config.path().c_str(), 1);
    }
    ScratchDir dir_;
};

}  // namespace

TEST_F(ScannerTest, PagesAreReadablePicturesOfTheSizeReported) {
    scanner::Library library;
    bool found = false;
    for (const auto& d : library.devices()) found = found || d.name == "test:0";
    ASSERT_TRUE(found);
    scanner::Session session("test:0");
    const scanner::Capabilities capabilities = session.capabilities();
    EXPECT_TRUE(capabilities.hasFeeder);

    const struct {
        scanner::Colour colour;
        int resolution;
        int channels;
        int depth;
    } cases[] = {
        {scanner::Colour::color, 25, 3, 8},
        {scanner::Colour::gray, 30, 1, 8},
        {scanner::Colour::bw, 25, 1, 1},
        {scanner::Colour::bw, 37, 1, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string what = "case " + std::to_string(n);
        const int took = session.configure({.resolution = c.resolution, .colour = c.colour});
        EXPECT_GT(took, 0) << what;
        const std::string file = (dir_ / ("page" + std::to_string(n++) + ".png")).string();
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const auto page = session.scanPng(fd);
        ::close(fd);
        session.endBatch();
        ASSERT_TRUE(page.has_value()) << what;
        EXPECT_EQ(page->channels, c.channels) << what;
        EXPECT_EQ(page->depth, c.depth) << what;
        ASSERT_GT(page->width, 0) << what;
        // Odd widths of one-bit rows end inside a byte: the picture must still be whole.
        EXPECT_EQ(vipsheader("width", file), std::to_string(page->width)) << what;
        EXPECT_EQ(vipsheader("height", file), std::to_string(page->height)) << what;
        EXPECT_EQ(vipsheader("bands", file), std::to_string(page->channels)) << what;
    }
}

TEST_F(ScannerTest, MissingDevicesAndStoppedScansAreErrors) {
    scanner::Library library;
    EXPECT_THROW(scanner::Session("test:99"), scanner::Error);
    EXPECT_THROW(scanner::Session("nosuchbackend:0"), scanner::Error);

    scanner::Session session("test:0");
    session.configure({.resolution = 25, .colour = scanner::Colour::gray});
    std::stop_source stop;
    stop.request_stop();
    const std::string file = (dir_ / "stopped.png").string();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_THROW(session.scanPng(fd, stop.get_token()), scanner::Error);
    ::close(fd);
    session.endBatch();
}

// SANE's test backend drops its reader's buffer when a scan is cancelled in the middle of a page.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsane-test.so\n";
}
