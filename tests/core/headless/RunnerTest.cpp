/*
 * Exercises a request from lookup to exit code: the tool and mode are resolved, files are checked,
 * text or standard input is handed over, and the result is rendered as text or files. Most tests
 * use tools from the catalogue, while two define their own to see exactly what reaches them.
 * Failures are compared by full message, since that text is what the user reads. The last part
 * covers the helpers behind those messages: suggestions for misspelt names, quoting of input, and
 * the prompts that turn a result into a failure.
 */
#include <gtest/gtest.h>

#include "TestSupport.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/headless/Headless.hpp"
#include "core/headless/OutputFolder.hpp"
#include "core/search/NearestName.hpp"
#include "core/tool/Prompt.hpp"
#include "core/util/Quote.hpp"

using namespace quorvant;
using namespace quorvant::headless;
using quorvant::testing::ScratchDir;

namespace {

// Takes any callable so that a test can compare an expected error in one line.
std::string message(const std::function<void()>& f) {
    return quorvant::testing::errorMessage(f);
}

// The folder object makes what is missing when built and tidies up when destroyed, so each case
// sits in its own block and is checked after the block ends.
TEST(OutputFolderTest, MadeWhenMissingAndTakenAwayUnlessKept) {
    namespace fs = std::filesystem;
    ScratchDir dir;
    {
        OutputFolder kept(dir / "k/a/b");
        EXPECT_TRUE(fs::is_directory(dir / "k/a/b"));
        // Without this call the destructor would remove the folders, even though the run went
        // well.
        kept.keep();
    }
    EXPECT_TRUE(fs::is_directory(dir / "k/a/b"));
    // Only what it made goes, innermost first: "k" was there before.
    { OutputFolder unkept(dir / "k/c/d/"); }
    // Both "d" and "c" were made by that object, so both go; the trailing slash in its path makes
    // no difference.
    EXPECT_FALSE(fs::exists(dir / "k/c"));
    EXPECT_TRUE(fs::is_directory(dir / "k/a/b"));
    // A folder something was written into stays.
    {
        // It isn't kept explicitly; the file inside is what saves the folder, so partial output
        // isn't lost.
        OutputFolder written(dir / "w/x");
        dir.write("w/x/file", "y");
    }
    EXPECT_TRUE(fs::exists(dir / "w/x/file"));
    // Relative to the working folder.
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, so it is put back afterwards or later tests
    // would resolve their paths elsewhere. The inner block ends before that, while "r/s" still
    // means the folder that was made.
    fs::current_path(dir.path());
    {
        OutputFolder relative(fs::path("r/s"));
        EXPECT_TRUE(fs::is_directory(dir / "r/s"));
    }
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(dir / "r"));
    // No folder asked for: nothing to do.
    OutputFolder none(std::nullopt);
}

TEST(ResolveTest, ToolsAndModes) {
    Request r = Request::fromCommand("recorder");
    // With no mode given the first one declared is used; "screen" also heads the list in the
    // message below.
    EXPECT_EQ(resolve(r).mode, "screen");
    EXPECT_EQ(resolve(Request::fromCommand("recorder.voice")).mode, "voice");
    EXPECT_EQ(message([] { resolve(Request::fromCommand("recorder.nosuch")); }),
              "Unknown mode \u201cnosuch\u201d. Modes: \u201cscreen, webcam, voice, dictation, "
              "meeting\u201d.");
    // Nothing in the catalogue is close enough, so the message ends without a suggestion.
    EXPECT_EQ(message([] { resolve(Request::fromCommand("zzzzqq")); }),
              "No tool \u201czzzzqq\u201d.");
    // A near miss on the tool suggests full commands, three at most here, so that the user can
    // copy one.
    EXPECT_EQ(message([] { resolve(Request::fromCommand("recrder")); }),
              "No tool \u201crecrder\u201d. Did you mean recorder.dictation, recorder.voice, "
              "recorder.screen?");
    // The empty id suggests the first three commands of the catalogue.
    const auto& all = ToolRegistry::commands();
    EXPECT_EQ(message([] { resolve(Request{}); }), "No tool \u201c\u201d. Did you mean " +
                                                       all[0].id() + ", " + all[1].id() + ", " +
                                                       all[2].id() + "?");
}

// The checks run in a fixed order: files must be given, then exist, then be of a kind the tool
// opens. Each stage has its own message, and the first that fails ends the run.
TEST(RunTest, FileChecks) {
    ScratchDir dir;
    auto pdf = dir.write("a.pdf");
    auto txt = dir.write("notes.txt");
    Request r = Request::fromCommand("pdfedit");
    EXPECT_EQ(message([&] { run(r); }), "PDF editor needs files.");
    // The first file exists and isn't named; the missing ones are all listed, in the order given.
    r.files = {pdf, dir / "nope.pdf", dir / "gone.pdf"};
    EXPECT_EQ(message([&] { run(r); }),
              "Not found: " + (dir / "nope.pdf").string() + ", " + (dir / "gone.pdf").string());
    r.files = {txt};
    EXPECT_EQ(message([&] { run(r); }), "PDF editor can\u2019t open \u201cnotes.txt\u201d.");
    // An acceptable file among unacceptable ones gets through to the tool (here: needs the app).
    r.files = {txt, pdf};
    // This message comes from the tool's own step, which shows that the file checks were passed.
    EXPECT_EQ(message([&] { run(r); }), "This tool needs the Quorvant app.");
}

// Reading standard input may block or use up data meant for something else, so a tool without text
// input, or a request that fails to resolve, must leave it alone. The counter proves that neither
// run asked.
TEST(RunTest, StandardInputIsReadOnlyForTextTools) {
    int reads = 0;
    StdinSupplier supplier = [&]() -> std::optional<std::string> {
        ++reads;
        return "piped";
    };
    EXPECT_EQ(message([&] { run(Request::fromCommand("calendar"), supplier); }),
              "This tool needs the Quorvant app.");
    // Looking backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves the list of modes open.
    EXPECT_EQ(message([&] {
                  run(Request::fromCommand("calendar.nosuch"), supplier);
              }).rfind("Unknown mode", 0),
              0u);
    EXPECT_EQ(reads, 0);
}

TEST(HelpListTest, Texts) {
    EXPECT_EQ(*help("pdfedit.open"),
              "PDF editor \u2014 Open a PDF to highlight, underline, add text and notes, draw "
              "boxes, fill forms, and "
              "reorder, rotate or delete pages by dragging.\n\nmodes:\n  open                   "
              "Open\n\ninput: files");
    // An unknown tool gives no help at all, which lets the caller tell it from an empty text.
    EXPECT_FALSE(help("nosuch"));
    std::string listing = list("");
    // Other tools come before it in the catalogue order, so the line is looked for, not placed.
    EXPECT_NE(("\n" + listing + "\n")
                  .find("\nannotate.capture             Screenshot editor: Capture area\n"),
              std::string::npos);
    // One line for each command and no final line break, so the lines number one more than the
    // breaks.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n') + 1,
              static_cast<long>(ToolRegistry::commands().size()));
    EXPECT_EQ(list("zzzzqqq"), "");
}

// Code 64 marks wrong usage, 1 a request that failed and 0 success. Usage goes to the output when
// asked for and to the errors when it answers a mistake. A listing without matches is still a
// success, and arguments after the one that help looks up are ignored.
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
    // The mode is dropped for help: one page covers the whole tool.
    EXPECT_EQ(headless::main({"help", "calendar.show"}).out, *help("calendar"));
}

// An image needs a file, and its name comes from the tool id. A second one gets " 2" before the
// extension instead of replacing the first.
TEST(RenderTest, ImagesAreWrittenToNewFilesAndFilesListed) {
    ScratchDir dir;
    const Tool& tool = *ToolRegistry::tool("calendar");
    ToolResult png = ToolResult::makeImage({0x89, 'P', 'N', 'G'});
    std::string first = render(png, tool, dir.path());
    std::string second = render(png, tool, dir.path());
    EXPECT_EQ(first, (dir / "calendar-quorvant.png").string());
    EXPECT_EQ(second, (dir / "calendar-quorvant 2.png").string());
    // The four bytes given above, written with nothing added.
    EXPECT_EQ(std::filesystem::file_size(first), 4u);
    // Files that already exist are only listed, one to a line, so no folder is needed.
    EXPECT_EQ(render(ToolResult::makeFiles({"/a/b", "/c"}), tool, {}), "/a/b\n/c");
    EXPECT_EQ(render(ToolResult::makeText("t\n"), tool, {}), "t\n");
    // Rendering doesn't make the folder; it has to exist by then.
    EXPECT_THROW(render(png, tool, dir / "missing"), ToolError);
}

// A megabyte is far too long for a string's internal buffer, so the text lives on the heap. Moving
// passes that same buffer along, while a copy would have another address.
TEST(RenderTest, TextIsMovedNotCopied) {
    const Tool& tool = *ToolRegistry::tool("case");
    ToolResult result = ToolResult::makeText(std::string(1 << 20, 'x'));
    // Taken before the move, since the result gives its text away in the next step.
    const char* buffer = result.text().data();
    const std::string out = render(std::move(result), tool, {});
    EXPECT_EQ(out.data(), buffer);
    EXPECT_EQ(out.size(), std::size_t{1} << 20);
}

// A stream that records how it was read.
class CountingStream : public TextStream {
  public:
    // The stream is built from the member, because the argument has been moved from by then. That
    // relies on text_ being declared before rest_, as members are initialised in that order. The
    // counter is borrowed, may be null, and has to outlive the stream.
    explicit CountingStream(std::string text, int* reads = nullptr)
        : text_(std::move(text)), rest_(text_), reads_(reads) {}
    std::size_t read(char* buffer, std::size_t capacity) override {
        if (reads_) ++*reads_;
        return rest_.read(buffer, capacity);
    }
    // The full length of the text, not what is left to read.
    std::size_t sizeHint() const override { return text_.size(); }

  private:
    std::string text_;
    StringTextStream rest_;
    int* reads_;
};

TEST(RunnerTest, StandardInputReachesEveryTextToolThroughPerform) {
    // A tool that reads streams gets the stream itself; the others get it read whole; neither is
    // asked when the request has its text.
    struct Case {
        std::string command;
        std::optional<std::string> text;
        // Empty where the output can't be predicted, as for a fresh identifier; the text is then
        // not compared.
        std::string expected;
        bool streamAsked;
    } cases[] = {
        {"hash.md5", {}, "900150983cd24fb0d6963f7d28e17f72", true},
        {"case.upper", {}, "ABC", true},
        {"case.upper", "given", "GIVEN", false},
        {"uuid", {}, "", false},
    };
    for (const auto& c : cases) {
        bool asked = false;
        int reads = 0;
        RunOptions options;
        // The stream is handed over as a factory, so "asked" records whether it was wanted at all,
        // apart from how often it was read.
        options.stdinStream = [&]() -> std::unique_ptr<TextStream> {
            asked = true;
            return std::make_unique<CountingStream>("abc", &reads);
        };
        // Both sources are set on purpose: the stream has to win, and a call here fails the test.
        options.stdinSupplier = []() -> std::optional<std::string> {
            ADD_FAILURE() << "the whole-text supplier is not asked when there is a stream";
            return "wrong";
        };
        Request r = Request::fromCommand(c.command);
        r.text = c.text;
        RunResult out = run(r, options);
        EXPECT_EQ(asked, c.streamAsked) << c.command;
        if (!c.expected.empty()) {
            EXPECT_EQ(out.result.text(), c.expected) << c.command;
        }
        if (asked) {
            // Three bytes fit in one read, so a second is what finds the end.
            EXPECT_GE(reads, 2) << c.command;  // read to its end
        }
    }
    // Without a stream the whole-text supplier still feeds a text tool.
    EXPECT_EQ(
        run(Request::fromCommand("case.upper"), [] { return std::optional<std::string>("piped"); })
            .result.text(),
        "PIPED");
}

TEST(RunnerTest, StreamInputRunsTheToolsStreamingPath) {
    const Tool& hash = *ToolRegistry::tool("hash");
    const Tool& upper = *ToolRegistry::tool("case");
    // Two streams, because reading uses one up and the second tool would find nothing left.
    CountingStream a("abc"), b("abc");
    EXPECT_EQ(hash.perform(ToolInput::makeStream(a), "md5", {}, {}).text(),
              "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(upper.perform(ToolInput::makeStream(b), "upper", {}, {}).text(), "ABC");
    EXPECT_EQ(ToolInput::makeStream(a).kind(), ToolInput::Kind::text);
    // Plain text offers no stream, so a tool can use the null pointer to choose its path.
    EXPECT_EQ(ToolInput::makeText("x").stream(), nullptr);
}

// A window's command may come from a catalogue of its own: its tool runs as it is, through the
// same steps, and a large text reaches it without being copied.
TEST(RunnerTest, AToolInHandRunsThroughTheSameSteps) {
    // Answers with the address of the text it was given, which makes a copy visible to the test.
    class Where : public TextTool {
      public:
        Where()
            : TextTool(ToolDeclaration{.id = "where",
                                       .title = "Where",
                                       .category = ToolCategory::text,
                                       .modes = {{"go", "Go"}},
                                       .inputKind = InputKind::text()}) {}
        std::string run(const std::string& text, const std::string& mode,
                        const Params&) const override {
            return mode + " " + std::to_string(reinterpret_cast<std::uintptr_t>(text.data()));
        }
    } where;
    Request request;
    // This name would fail a lookup, so the run succeeds only if it uses the tool in the resolved
    // pair.
    request.tool = "not in the catalogue";
    // Long enough to be on the heap, so a move keeps the address noted below.
    request.text = std::string(1 << 16, 'x');
    const auto address = reinterpret_cast<std::uintptr_t>(request.text->data());
    const RunResult r = run(Resolved{&where, "go"}, std::move(request));
    EXPECT_EQ(r.tool, &where);
    EXPECT_EQ(r.result.text(), "go " + std::to_string(address));

    ScratchDir dir;
    Request files;
    files.files = {dir / "missing.pdf"};
    const Resolved pdfedit = resolve(Request::fromCommand("pdfedit"));
    // Being resolved beforehand doesn't skip the file checks.
    EXPECT_EQ(message([&] { run(pdfedit, files); }),
              "Not found: " + (dir / "missing.pdf").string());
}

TEST(RunnerTest, AFileAJoinCantOpenFailsItBeforeItRuns) {
    // Joins every file into one in "join", works on each alone in "each".
    class Joiner : public Tool {
      public:
        Joiner()
            : Tool(ToolDeclaration{.id = "joiner",
                                   .title = "Joiner",
                                   .category = ToolCategory::pdf,
                                   .modes = {{"join", "Join"}, {"each", "Each"}},
                                   .inputKind = InputKind::files({FileType::pdf()}, true)}) {}
        ToolResult perform(const ToolInput& input, const std::string&, const Params&,
                           const ToolContext&) const override {
            // Perform is const, hence the mutable member. It is overwritten by each call, so it
            // shows the files of the latest one.
            given = input.files();
            return ToolResult::makeText("done");
        }
        // Decides how a file of the wrong kind is treated: in a join it stops everything, since
        // the joined result would silently lack a part.
        bool joinsFiles(const std::string& mode) const override { return mode == "join"; }
        mutable std::vector<Path> given;
    } joiner;
    ScratchDir dir;
    const Path a = dir.write("a.pdf"), b = dir.write("b.pdf");
    Request request;
    // The two wrong files stand between and after the good ones, so the messages also show that
    // the order is kept.
    request.files = {a, dir.write("notes.txt"), b, dir.write("list.csv")};
    EXPECT_EQ(message([&] {
                  run(Resolved{&joiner, "join"}, request);
              }),
              "notes.txt: Joiner can\u2019t open this kind of file.\n"
              "list.csv: Joiner can\u2019t open this kind of file.");
    // Still empty, so the tool wasn't started. This has to be checked before the next run, which
    // fills it.
    EXPECT_TRUE(joiner.given.empty());
    // Each file alone: the others are still done, and the run fails by name.
    const RunResult each = run(Resolved{&joiner, "each"}, request);
    // The accepted files arrive together in one call, and the refused ones are reported as
    // failures beside the result instead of stopping it.
    EXPECT_EQ(joiner.given, (std::vector<Path>{a, b}));
    EXPECT_EQ(each.result.failures.size(), 2u);
}

// Merging returns a reference, either to the storage the caller supplies or to the set passed in.
// The caller must keep both alive as long as the result is used.
TEST(RunnerTest, ParametersAreMergedOnce) {
    const Tool& tool = *ToolRegistry::tool("password");
    Params given{{"length", "8"}};
    Params storage;
    const Params& merged = tool.withDefaults(given, storage);
    EXPECT_EQ(&merged, &storage);
    // A given value wins over the default; "words" wasn't given and is filled in.
    EXPECT_EQ(merged["length"], "8");
    EXPECT_EQ(merged["words"], "5");
    // A complete set is used as it is, not merged again.
    Params second;
    // Comparing addresses shows that no new set was built, so a later step can ask again at no
    // cost.
    EXPECT_EQ(&tool.withDefaults(merged, second), &merged);
}

// A prompt asks for something still lacking and must not pass for an answer. For the calculator,
// lines that can't be worked out give a prompt, but a single good line such as 1+1 makes the whole
// an answer. Empty text isn't a prompt for calc or palette, though it is for regex.
TEST(RunnerTest, PromptsAreMarkedOnlyWhenTheToolReturnsOne) {
    const Tool& encrypt = *ToolRegistry::tool("encrypt");
    const Tool& calc = *ToolRegistry::tool("calc");
    struct Case {
        const Tool* tool;
        std::string mode, text;
        Params params;
        bool prompt;
    } cases[] = {
        {&encrypt, "encrypt", "secret", {}, true},
        {&calc, "rad", "2 3\n\n1/", {}, true},
        {&calc, "rad", "2 3\n1+1", {}, false},
        {&calc, "rad", "", {}, false},
        {ToolRegistry::tool("palette"), "scale", "nope", {}, true},
        {ToolRegistry::tool("palette"), "scale", "", {}, false},
        {ToolRegistry::tool("regex"), "matches", "", {}, true},
    };
    for (const auto& c : cases) {
        ToolResult r = c.tool->perform(ToolInput::makeText(c.text), c.mode, c.params, {});
        EXPECT_EQ(r.isPrompt(), c.prompt) << c.tool->id() << " " << c.text;
    }
    // Text that only reads like a prompt is an answer.
    const std::string sealed =
        encrypt
            .perform(ToolInput::makeText("Enter a password."), "encrypt", {{"password", "p"}}, {})
            .text();
    ToolResult opened =
        encrypt.perform(ToolInput::makeText(sealed), "decrypt", {{"password", "p"}}, {});
    EXPECT_EQ(opened.text(), "Enter a password.");
    EXPECT_FALSE(opened.isPrompt());
    // A watch sees only its own run.
    PromptWatch outer;
    const std::string asked = prompt("Enter a value.");
    {
        // Opened after the prompt was made, so it must not claim it, while the outer watch, opened
        // before, still does once the inner one is gone.
        PromptWatch inner;
        EXPECT_FALSE(inner.returned(asked));
    }
    EXPECT_TRUE(outer.returned(asked));
}

// Parameters that the tool doesn't know are reported, not refused. Names are case-sensitive, so
// "Length" is reported while "length" passes, and a suggestion is added only when a known name is
// close.
TEST(RunnerTest, IgnoredPartsAreNamed) {
    Request r = Request::fromCommand("password");
    r.params = {{"Length", "9"}, {"length", "9"}, {"wrds", "4"}, {"zzzzqq", "1"}};
    EXPECT_EQ(ignoredParts(r),
              (std::vector<std::string>{
                  "\u201cLength\u201d isn\u2019t a parameter of Password generator. Did you mean "
                  "\u201clength\u201d?",
                  "\u201cwrds\u201d isn\u2019t a parameter of Password generator. Did you mean "
                  "\u201cwords\u201d?",
                  "\u201czzzzqq\u201d isn\u2019t a parameter of Password generator."}));
    // An unknown tool is reported when it is resolved, so nothing is said about it here.
    EXPECT_TRUE(ignoredParts(Request::fromCommand("nosuch")).empty());
    Request files = Request::fromCommand("calendar");
    files.files = {"/tmp/x"};
    EXPECT_TRUE(ignoredParts(files).empty());  // not a text tool
}

// Swapped neighbours, a doubled letter and missing letters still find their name. A bare beginning
// does too, so "w" finds "words" although four letters are lacking. Empty text finds nothing.
TEST(NearestNameTest, SlipsOfTheKeys) {
    const std::vector<std::string> names = {"length", "words", "upper", "count"};
    struct Case {
        std::string typed;
        std::optional<std::string> near;
    } cases[] = {
        {"lenght", "length"}, {"lengthh", "length"}, {"wrods", "words"}, {"cuont", "count"},
        {"upr", "upper"},     {"xyzzy", {}},         {"", {}},           {"w", "words"}};
    for (const auto& c : cases) EXPECT_EQ(nearestName(c.typed, names), c.near) << c.typed;
    EXPECT_EQ(editDistance("runn", "run"), 1u);
    // Swapping two neighbouring letters counts as one step; counted as replacements it would be
    // two.
    EXPECT_EQ(editDistance("lsit", "list"), 1u);
    EXPECT_EQ(editDistance("RUN", "run"), 0u);
    EXPECT_EQ(misspeltVerb("runn"), "run");
    EXPECT_EQ(misspeltVerb("frobnicate"), std::nullopt);
    // Options and URLs aren't taken for misspelt verbs.
    EXPECT_EQ(misspeltVerb("--palette"), std::nullopt);
    EXPECT_EQ(misspeltVerb("quorvant://run"), std::nullopt);
}

TEST(QuoteTest, OneShortLine) {
    struct Case {
        std::string text, quoted;
    } cases[] = {
        {"plain", "\u201cplain\u201d"},
        {"a\nb\tc\r", "\u201ca\\nb\tc\\r\u201d"},
        {"\x1b[31m\x7f", "\u201c\\x1B[31m\\x7F\u201d"},
        {"\xff\xc3", "\u201c\\xFF\\xC3\u201d"},
        {"\xc2\x85 \u00e9", "\u201c\\u{85} \u00e9\u201d"},
        {std::string(80, 'a'), "\u201c" + std::string(80, 'a') + "\u201d"},
        {std::string(81, 'a'), "\u201c" + std::string(80, 'a') + "\u2026\u201d"},
        {std::string(100, '\n'), "\u201c" +
                                     [] {
                                         std::string s;
                                         for (int i = 0; i < 80; ++i) s += "\\n";
                                         return s;
                                     }() +
                                     "\u2026\u201d"},
    };
    for (const auto& c : cases) EXPECT_EQ(quote::input(c.text), c.quoted);
    EXPECT_EQ(failureMessage(std::bad_alloc()), "Not enough memory for this input.");
    EXPECT_EQ(failureMessage(ToolError::invalidInput("two\nlines")), "two\\nlines");
    // A thousand letters plus the ellipsis, which takes three bytes in UTF-8. Failure messages
    // thus have a longer limit than quoted input.
    EXPECT_EQ(failureMessage(ToolError::invalidInput(std::string(5000, 'x'))).size(), 1003u);
}

// A prompt becomes an error with code 1, since no one can answer it in a headless run. A misspelt
// verb gets a suggestion in place of the usage text but keeps code 64. An ignored parameter is
// only a note among the errors: the output is complete and the code stays 0.
TEST(MainTest, OutcomesBesideTheResult) {
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
        int code;
    } cases[] = {
        {{"run", "encrypt", "-t", "x"}, "", "Enter a password.", 1},
        {{"runn", "x"},
         "",
         "\u201crunn\u201d isn\u2019t a command. Did you mean \u201cquorvant run\u201d?",
         64},
        {{"help", "\x1b"}, "", "No tool \u201c\\x1B\u201d.", 1},
        {{"run", "case.upper", "-t", "a", "-p", "x=1"},
         "A",
         "\u201cx\u201d isn\u2019t a parameter of Case.",
         0},
    };
    for (const auto& c : cases) {
        auto r = headless::main(c.args);
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(r.code, c.code) << c.args[0];
    }
}

}  // namespace
