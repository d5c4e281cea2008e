/*
 * Tests the headless front end from a request to its printed result. A command such as
 * "recorder.voice" is split into tool and mode by resolve, run checks the files before the tool
 * starts, render turns a result into text or a new file, and main wraps these verbs with output,
 * error text and exit code. Most expectations compare complete messages, so rewording one, or
 * changing the commands that feed the suggestions, means changing the tests too.
 */
#include <gtest/gtest.h>

#include "TestSupport.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/headless/Headless.hpp"

using namespace quorvant;
using namespace quorvant::headless;
using quorvant::testing::ScratchDir;

namespace {

std::string message(const std::function<void()>& f) {
    return quorvant::testing::errorMessage(f);
}

TEST(ResolveTest, ToolsAndModes) {
    Request r = Request::fromCommand("recorder");
    EXPECT_EQ(resolve(r).mode, "screen");
    EXPECT_EQ(resolve(Request::fromCommand("recorder.voice")).mode, "voice");
    // An unknown mode of a known tool is answered with that tool's modes, while an unknown tool
    // gets suggestions, or none when nothing is close, as with "zzzzqq".
    EXPECT_EQ(message([] { resolve(Request::fromCommand("recorder.nosuch")); }),
              "Unknown mode \u201cnosuch\u201d. Modes: \u201cscreen, webcam, voice, dictation, "
              "meeting\u201d.");
    EXPECT_EQ(message([] { resolve(Request::fromCommand("zzzzqq")); }),
              "No tool \u201czzzzqq\u201d.");
    EXPECT_EQ(message([] { resolve(Request::fromCommand("recrder")); }),
              "No tool \u201crecrder\u201d. Did you mean recorder.dictation, recorder.voice, "
              "recorder.screen?");
    // The empty id suggests the first three commands of the catalogue.
    const auto& all = ToolRegistry::commands();
    EXPECT_EQ(message([] { resolve(Request{}); }), "No tool \u201c\u201d. Did you mean " +
                                                       all[0].id() + ", " + all[1].id() + ", " +
                                                       all[2].id() + "?");
}

TEST(RunTest, FileChecks) {
    ScratchDir dir;
    auto pdf = dir.write("a.pdf");
    auto txt = dir.write("notes.txt");
    Request r = Request::fromCommand("pdfedit");
    EXPECT_EQ(message([&] { run(r); }), "PDF editor needs files.");
    r.files = {pdf, dir / "nope.pdf", dir / "gone.pdf"};
    // Both missing paths are reported in one message, in request order, and the existing a.pdf is
    // left out.
    EXPECT_EQ(message([&] { run(r); }),
              "Not found: " + (dir / "nope.pdf").string() + ", " + (dir / "gone.pdf").string());
    r.files = {txt};
    EXPECT_EQ(message([&] { run(r); }), "PDF editor can't open notes.txt.");
    // An acceptable file among unacceptable ones gets through to the tool (here: needs the app).
    r.files = {txt, pdf};
    EXPECT_EQ(message([&] { run(r); }), "This tool needs the Quorvant app.");
}

TEST(RunTest, StandardInputIsReadOnlyForTextTools) {
    // Counts calls of the supplier, so the test can tell whether input was consumed, not just
    // which error came back.
    int reads = 0;
    StdinSupplier supplier = [&]() -> std::optional<std::string> {
        ++reads;
        return "piped";
    };
    EXPECT_EQ(message([&] { run(Request::fromCommand("calendar"), supplier); }),
              "This tool needs the Quorvant app.");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the list of modes open.
    EXPECT_EQ(message([&] {
                  run(Request::fromCommand("calendar.nosuch"), supplier);
              }).rfind("Unknown mode", 0),
              0u);
    EXPECT_EQ(reads, 0);
}

TEST(HelpListTest, Texts) {
    // Naming a mode still gives the help of the whole tool; MainTest expects the same of
    // "calendar.show".
    EXPECT_EQ(*help("pdfedit.open"),
              "PDF editor \u2014 Open a PDF to highlight, underline, add text and notes, draw "
              "boxes, fill forms, and "
              "reorder, rotate or delete pages by dragging.\n\nmodes:\n  open                   "
              "Open\n\ninput: files");
    EXPECT_FALSE(help("nosuch"));
    std::string listing = list("");
    // Other tools come before it in the catalogue order, so the line is looked for, not placed.
    EXPECT_NE(("\n" + listing + "\n")
                  .find("\nannotate.capture             Screenshot editor: Capture area\n"),
              std::string::npos);
    // The listing has no line feed at its end, so N commands give N - 1 line feeds, and one is
    // added before comparing.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n') + 1,
              static_cast<long>(ToolRegistry::commands().size()));
    EXPECT_EQ(list("zzzzqqq"), "");
}

// Code 64 goes with usage on the error stream, 1 with a failed request, and 0 with success, which
// includes a listing that matches nothing.
TEST(MainTest, VerbsAndCodes) {
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
        int code;
    } cases[] = {
        {{}, "", usage(), 64},
        {{"frobnicate"}, "", usage(), 64},
        {{"help"}, usage(), "", 0},
        {{"--help"}, usage(), "", 0},
        {{"-h", "nosuch", "extra"}, "", "No tool \u201cnosuch\u201d.", 1},
        {{"ls", "zzzzqqq"}, "", "", 0},
        {{"run"}, "", "Name a tool, e.g. `quorvant run case.camel`.", 1},
        {{"run", "annotate.capture"}, "", "This tool needs the Quorvant app.", 1},
    };
    for (const auto& c : cases) {
        auto r = headless::main(c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.code, c.code);
    }
    EXPECT_EQ(headless::main({"help", "calendar.show"}).out, *help("calendar"));
}

TEST(RenderTest, ImagesAreWrittenToNewFilesAndFilesListed) {
    ScratchDir dir;
    const Tool& tool = *ToolRegistry::tool("calendar");
    // Four bytes are enough because render writes them as they are; the file size checked below is
    // therefore 4.
    ToolResult png = ToolResult::makeImage({0x89, 'P', 'N', 'G'});
    std::string first = render(png, tool, dir.path());
    // The first file must still exist here: its name is taken, so the second gets " 2" before the
    // extension and nothing is overwritten.
    std::string second = render(png, tool, dir.path());
    EXPECT_EQ(first, (dir / "calendar-quorvant.png").string());
    EXPECT_EQ(second, (dir / "calendar-quorvant 2.png").string());
    EXPECT_EQ(std::filesystem::file_size(first), 4u);
    EXPECT_EQ(render(ToolResult::makeFiles({"/a/b", "/c"}), tool, {}), "/a/b\n/c");
    EXPECT_EQ(render(ToolResult::makeText("t\n"), tool, {}), "t\n");
    // A missing output folder is an error; render does not create it.
    EXPECT_THROW(render(png, tool, dir / "missing"), ToolError);
}

}  // namespace
