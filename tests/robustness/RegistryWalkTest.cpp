// Every registered tool, every mode, against small hostile inputs: each run ends in a result or a
// ToolError, quickly, never crashes (the test build runs under the sanitizers) and leaves standard
// error to the front end: no library writes there on its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RawPdf.hpp"
#include "TestHostileInputs.hpp"
#include "TestSupport.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/headless/Headless.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;

namespace {

// A hang guard, not a speed goal: generous enough for a slow, busy machine under the sanitizers
// (speaking a long line has taken 37 s there), far below what a runaway on hostile input takes.
constexpr auto kSlowRun = std::chrono::seconds(120);

// Standard error (the descriptor, so libraries' own writes too) sent to a file while this lives.
class StandardErrorCapture {
  public:
    StandardErrorCapture() : file_(std::tmpfile()) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        if (file_ && saved_ >= 0) ::dup2(::fileno(file_), 2);
    }
    ~StandardErrorCapture() { restore(); }

    // What was written, with standard error back where it was.
    std::string written() {
        restore();
        std::string text;
        if (!file_) return text;
        std::rewind(file_);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
            text.append(buffer, n);
        return text;
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_ = -1;
};

// Each tool is a case of its own, named by its id, so the walk can be spread over several test
// processes and a costly tool can have a process of its own.
class RegistryWalkTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        // Nothing the walk writes may reach the real home folder.
        setenv("HOME", home_.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home_ / "run").c_str(), 1);
        std::filesystem::create_directories(home_ / "run");
    }

    // Runs one request; reports anything but a result or a ToolError, anything written to
    // standard error during the run (the front end writes the one sentence of a failure, nothing
    // else may), and slow runs.
    void attempt(const headless::Request& request, const std::string& what) {
        auto start = std::chrono::steady_clock::now();
        StandardErrorCapture capture;
        try {
            headless::run(request, [] { return std::optional<std::string>("stdin text"); });
        } catch (const ToolError& e) {
            EXPECT_FALSE(std::string(e.what()).empty()) << what << ": empty error message";
            // A declared tool whose module lacks its work, or a module that can't be loaded, is a
            // fault of the build, never an answer to the input.
            EXPECT_NE(e.kind(), ToolError::Kind::buildFault) << what << ": " << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << what << ": threw something other than a ToolError: " << e.what();
        }
        const std::string chatter = capture.written();
        EXPECT_EQ(chatter, "") << what << " wrote to standard error";
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, kSlowRun)
            << what << " took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }

    ScratchDir home_;
    ScratchDir out_;
};

// A valid PDF of one page with a line of text, its cross-reference table exact.
std::string onePagePdf() {
    const std::string text = "BT /F1 12 Tf 20 100 Td (Hello from page one) Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    return quorvant::testing::pdfOfObjects(objects);
}

std::vector<std::pair<std::string, std::string>> hostileNumbers() {
    return {{"huge", "1e300"}, {"huge negative", "-1e300"},
            {"large", "1e12"}, {"negative", "-7"},
            {"text", "abc"},   {"nan", "nan"},
            {"inf", "inf"},    {"empty", ""}};
}

TEST_P(RegistryWalkTest, EveryModeSurvivesHostileInput) {
    const Tool* tool = ToolRegistry::tool(GetParam());
    ASSERT_NE(tool, nullptr) << GetParam();
    auto wrongType = out_.write("wrong.type.zzz", "not what any tool wants");
    auto empty = out_.write("empty.txt", "");
    auto emptyPng = out_.write("empty.png", "");
    auto emptyPdf = out_.write("empty.pdf", "");
    auto folder = out_ / "a folder";
    std::filesystem::create_directories(folder);
    // A real 3 × 2 picture with a half-transparent and a clear pixel: image tools get past
    // reading it, so their parameters size real work.
    const std::string tinyBytes(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00"
        "\x00\x03\x00\x00\x00\x02\x08\x06\x00\x00\x00\x9d\x74\x66\x1a\x00\x00\x00"
        "\x15\x49\x44\x41\x54\x78\x9c\x63\x38\x91\x62\xf4\x9f\xeb\x4e\x54\x03\x03"
        "\x08\x20\x73\x00\x7c\xa1\x08\x3b\xb2\x91\x0a\xe4\x00\x00\x00\x00\x49\x45"
        "\x4e\x44\xae\x42\x60\x82",
        78);
    auto tinyPng = out_.write("tiny.png", tinyBytes);
    // The same picture cut inside its header: readers warn before they give up.
    auto truncatedPng = out_.write("truncated.png", tinyBytes.substr(0, 20));
    auto onePage = out_.write("one-page.pdf", onePagePdf());

    {
        // Tools that act on this computer itself are walked only as far as their declarations.
        if (tool->actsOnComputer()) return;
        for (const auto& mode : tool->modes()) {
            const std::string name = tool->id() + "." + mode.id;
            headless::Request base = headless::Request::fromCommand(name);
            base.outputDirectory = out_.path();
            // Generated sound is kept to 50 ms (unless its length is the value under test),
            // so the walk stays quick.
            for (const auto& p : tool->parameters())
                if (p.id == "seconds" && tool->inputKind().kind == InputKind::Kind::none)
                    base.params["seconds"] = "0.05";

            switch (tool->inputKind().kind) {
                case InputKind::Kind::text:
                    for (const auto& [label, text] : quorvant::testing::namedHostileTexts()) {
                        auto r = base;
                        r.text = text;
                        attempt(r, name + " with " + label + " text");
                    }
                    break;
                case InputKind::Kind::files:
                    for (const auto& files :
                         std::vector<std::vector<Path>>{{out_ / "missing.png"},
                                                        {folder},
                                                        {wrongType},
                                                        {empty},
                                                        {emptyPng},
                                                        {emptyPdf},
                                                        {truncatedPng},
                                                        {emptyPng, emptyPdf, empty}}) {
                        auto r = base;
                        r.files = files;
                        attempt(r, name + " with " + files.front().filename().string());
                    }
                    break;
                case InputKind::Kind::none:
                    attempt(base, name);
                    break;
            }

            // Every number parameter at hostile values, and an undeclared parameter.
            for (const auto& p : tool->parameters()) {
                if (!p.numberKind()) continue;
                for (const auto& [label, value] : hostileNumbers()) {
                    auto r = base;
                    r.text = "Hello, World 123";
                    r.files = {emptyPng};
                    r.params[p.id] = value;
                    attempt(r, name + " with " + p.id + " " + label);
                    if (tool->category() == ToolCategory::images &&
                        tool->inputKind().kind == InputKind::Kind::files &&
                        (!p.modes || p.modes->count(mode.id))) {
                        r.files = {tinyPng};
                        attempt(r, name + " on a small picture with " + p.id + " " + label);
                    }
                }
            }
            // Every file tool gets as far as its work on a picture and a PDF it takes, so a
            // parameter its mode reads without declaring it is met.
            if (tool->inputKind().kind == InputKind::Kind::files) {
                for (const Path& file : {tinyPng, onePage}) {
                    if (!tool->accepts(file)) continue;
                    auto r = base;
                    r.files = {file};
                    attempt(r, name + " on " + file.filename().string());
                }
            }
            auto r = base;
            r.text = "x";
            r.params["zzz-undeclared"] = "1";
            attempt(r, name + " with an undeclared parameter");
        }
    }
}

std::vector<std::string> toolIds() {
    std::vector<std::string> ids;
    for (const Tool* tool : ToolRegistry::tools()) ids.push_back(tool->id());
    return ids;
}

// One case per tool of the catalogue, named by the tool's id (gtest allows letters, digits and _).
INSTANTIATE_TEST_SUITE_P(EveryTool, RegistryWalkTest, ::testing::ValuesIn(toolIds()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
