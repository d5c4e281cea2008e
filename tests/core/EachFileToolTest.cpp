/*
 * Drives a per-file tool through perform with a small copying tool whose failures are chosen by
 * file name or by a hook. The copying tool records the parameters of every process call, so the
 * tests can tell which files were started as well as what came out. They pin down how perform
 * merges the outcomes: outputs and failures are returned together when at least one file comes
 * through, and the first failure is thrown when none does. Stop requests are checked before,
 * during and after the work on a list.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.hpp"
#include "core/tool/OutputNaming.hpp"
#include "core/tool/Tool.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;

namespace {

// Copies each file; files whose name contains "bad" fail; the hook runs inside each process call.
class CopyTool : public EachFileTool {
  public:
    // Only "tag" is declared, with the default "default". The "extra" parameter that process reads
    // is deliberately absent here, so the tests can see whether undeclared values reach it.
    CopyTool()
        : EachFileTool({.id = "copy",
                        .title = "Copy",
                        .category = ToolCategory::files,
                        .summary = "",
                        .modes = {{"go", "Go"}},
                        .parameters = {ToolParameter::text("tag", "Tag", "default")},
                        .inputKind = InputKind::files({FileType::item()}, true)}) {}

    // Mutable because process is const yet has to record its calls; the same goes for setting off
    // the hook.
    mutable std::vector<std::string> seenTags;
    mutable std::function<void()> hook;
    std::string named;

    Path process(const Path& file, const std::string&, const Params& params,
                 const ToolContext& ctx) const override {
        // Recorded before the hook and the name checks, so a file that then fails still counts as
        // started.
        seenTags.push_back(params["tag"] + "/" + params["extra"]);
        if (hook) hook();
        const std::string name = file.filename().string();
        if (name.find("bad") != std::string::npos) {
            throw ToolError::failed("Couldn\u2019t write out.png.");
        }
        // A sentence that names a file: this one, or the one the hook names.
        if (name.find("named") != std::string::npos) {
            // With named left empty the sentence quotes the file being processed; otherwise it
            // quotes a different one, which changes whether perform puts the file's name in front.
            throw ToolError::invalidInput("\u201c" + (named.empty() ? name : named) +
                                          "\u201d has no pages.");
        }
        return OutputNaming::writeNew(file, "copy", {}, ctx.outputDirectory, "data");
    }
};

TEST(EachFileToolTest, NeedsFiles) {
    CopyTool tool;
    int progressCalls = 0;
    ToolContext ctx;
    ctx.progress = [&](double) { ++progressCalls; };
    // Text, no input and an empty file list must all give the same error, before process is called
    // or progress reported.
    for (const auto& input :
         {ToolInput::makeText("x"), ToolInput::makeNone(), ToolInput::makeFiles({})}) {
        try {
            tool.perform(input, "go", {}, ctx);
            FAIL();
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
            EXPECT_STREQ(e.what(), "Add one or more files.");
        }
    }
    EXPECT_EQ(progressCalls, 0);
    EXPECT_TRUE(tool.seenTags.empty());
}

TEST(EachFileToolTest, SomeFailKeepsOutputsAndCarriesFailures) {
    ScratchDir dir;
    CopyTool tool;
    std::vector<double> progress;
    ToolContext ctx;
    ctx.progress = [&](double f) { progress.push_back(f); };
    Params given;
    // An empty value that was given is still a value: process must see "" and not the default, so
    // the record reads "/e" and not "default/e".
    given.set("tag", "");
    given.set("extra", "e");
    auto r = tool.perform(
        ToolInput::makeFiles({dir.write("a.txt"), dir.write("bad.txt"), dir.write("c.txt")}), "go",
        given, ctx);
    ASSERT_EQ(r.kind(), ToolResult::Kind::files);
    ASSERT_EQ(r.files().size(), 2u);
    EXPECT_EQ(r.files()[0].filename(), "a-copy.txt");
    EXPECT_EQ(r.files()[1].filename(), "c-copy.txt");
    EXPECT_EQ(r.failures, std::vector<std::string>{"bad.txt: Couldn\u2019t write out.png."});
    // Progress moves after a failed file too: with three files the steps are 1/3, 2/3 and 1,
    // though only two outputs exist.
    EXPECT_EQ(progress, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
    EXPECT_EQ(tool.seenTags, (std::vector<std::string>{"/e", "/e", "/e"}));
}

TEST(EachFileToolTest, AllFailThrowsTheFirstFailure) {
    ScratchDir dir;
    CopyTool tool;
    try {
        tool.perform(ToolInput::makeFiles({dir.write("bad1.txt"), dir.write("bad2.txt")}), "go", {},
                     {});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::failed);
        EXPECT_STREQ(e.what(), "bad1.txt: Couldn\u2019t write out.png.");
    }
}

// A failure whose sentence names its file already says it once; one naming another file, or none,
// is told after the file's name.
TEST(EachFileToolTest, AFailureNamingItsFileNamesItOnce) {
    ScratchDir dir;
    const struct {
        std::string file, named, failure;
    } cases[] = {
        {"named.pdf", "", "\u201cnamed.pdf\u201d has no pages."},
        {"named.pdf", "other.pdf", "named.pdf: \u201cother.pdf\u201d has no pages."},
        {"bad.pdf", "", "bad.pdf: Couldn\u2019t write out.png."},
    };
    for (const auto& c : cases) {
        CopyTool tool;
        tool.named = c.named;
        // a.txt comes through, so the other file's failure is carried in the result. Run alone
        // below, the same file makes perform throw, and the sentence must be identical.
        const auto r = tool.perform(ToolInput::makeFiles({dir.write("a.txt"), dir.write(c.file)}),
                                    "go", {}, {});
        EXPECT_EQ(r.failures, std::vector<std::string>{c.failure}) << c.file;
        try {
            tool.perform(ToolInput::makeFiles({dir.write(c.file)}), "go", {}, {});
            ADD_FAILURE() << c.file;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.what(), c.failure);
        }
    }
}

// A fault of the build met by the first file stays one when no file comes through; what this
// computer lacks is, as any other failure, that file's.
TEST(EachFileToolTest, AllFailKeepsABuildFaultOfTheFirstFile) {
    ScratchDir dir;
    CopyTool tool;
    const struct {
        ToolError thrown;
        ToolError::Kind kind;
    } cases[] = {
        {ToolError::buildFault("The \u201cimages\u201d module is damaged."),
         ToolError::Kind::buildFault},
        {ToolError::unavailable("No codec here."), ToolError::Kind::failed},
    };
    for (const auto& c : cases) {
        // The hook throws before the file name is looked at, so both files fail whatever they are
        // called. It refers to c, which outlives both the hook's uses in this pass.
        tool.hook = [&c] { throw c.thrown; };
        try {
            tool.perform(ToolInput::makeFiles({dir.write("a.txt"), dir.write("b.txt")}), "go", {},
                         {});
            FAIL() << c.thrown.what();
        } catch (const ToolError& e) {
            // A build fault keeps its kind, while "unavailable" is turned into "failed". In both
            // cases the message still gets the first file's name in front.
            EXPECT_EQ(e.kind(), c.kind) << c.thrown.what();
            EXPECT_EQ(e.what(), "a.txt: " + std::string(c.thrown.what()));
        }
    }
}

TEST(EachFileToolTest, SameFileTwiceGetsTheNextName) {
    ScratchDir dir;
    CopyTool tool;
    auto f = dir.write("a.txt");
    // The first copy has already taken a-copy.txt when the second is named, so the repeated input
    // gives a second output and not a failure.
    auto r = tool.perform(ToolInput::makeFiles({f, f}), "go", {}, {});
    ASSERT_EQ(r.files().size(), 2u);
    EXPECT_EQ(r.files()[1].filename(), "a-copy 2.txt");
    EXPECT_TRUE(r.failures.empty());
}

TEST(EachFileToolTest, Cancellation) {
    ScratchDir dir;
    CopyTool tool;
    auto a = dir.write("a.txt"), b = dir.write("b.txt");
    {
        std::stop_source stop;
        stop.request_stop();
        ToolContext ctx;
        ctx.stop = stop.get_token();
        EXPECT_THROW(tool.perform(ToolInput::makeFiles({a, b}), "go", {}, ctx), Cancelled);
        EXPECT_TRUE(tool.seenTags.empty());
    }
    {
        // Cancelled during the last file: the run still returns every output.
        std::stop_source stop;
        ToolContext ctx;
        ctx.stop = stop.get_token();
        int calls = 0;
        tool.hook = [&] {
            // The second call is for b.txt, the last file, so no further file is left for the stop
            // to prevent.
            if (++calls == 2) stop.request_stop();
        };
        auto r = tool.perform(ToolInput::makeFiles({a, b}), "go", {}, ctx);
        EXPECT_EQ(r.files().size(), 2u);
    }
    {
        // Cancelled during the first of two: the second is never started.
        std::stop_source stop;
        ToolContext ctx;
        ctx.stop = stop.get_token();
        // Also replaces the previous hook, which refers to a stop source and a counter whose block
        // has ended.
        tool.hook = [&] { stop.request_stop(); };
        // The tool is shared by the three blocks. Without this the two records of the previous
        // block would remain and the size below would be 3.
        tool.seenTags.clear();
        EXPECT_THROW(tool.perform(ToolInput::makeFiles({a, b}), "go", {}, ctx), Cancelled);
        EXPECT_EQ(tool.seenTags.size(), 1u);
    }
}

}  // namespace
