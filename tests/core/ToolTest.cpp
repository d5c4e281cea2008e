/*
 * Checks how a tool's declaration shapes its runs: defaults laid under the given values, numbers
 * held to their bounds, parameters limited to certain modes, and files accepted by type. Two small
 * tools carry most of this, one that returns its mode, text and merged parameters as a single
 * string, and one that does nothing but declare file types. Tests then compare that string, or the
 * kind and message of the error thrown. Tools with mode-limited parameters are declared inside the
 * tests that need them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "TestSupport.hpp"
#include "core/tool/DeclaredParams.hpp"
#include "core/tool/Tool.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;

namespace {

// A text tool that echoes its parameters, to watch merging.
class EchoTool : public TextTool {
  public:
    // With needsInput false the same tool stands for a generator, whose input kind is none instead
    // of text.
    explicit EchoTool(bool needsInput = true)
        : TextTool({.id = "echo",
                    .title = "Echo",
                    .category = ToolCategory::text,
                    .summary = "Echoes.",
                    .keywords = {"repeat", "parrot"},
                    .modes = {{"plain", "Plain"}, {"loud", "Loud"}},
                    .parameters = {ToolParameter::toggle("on", "On", true),
                                   ToolParameter::number("n", "N", 20, 0, 100, 1),
                                   ToolParameter::text("label", "Label", "hi")}},
                   needsInput) {}
    std::string run(const std::string& text, const std::string& mode,
                    const Params& p) const override {
        // An unknown mode is refused before any output is built, which the merging test relies on.
        if (!hasMode(mode)) throw ToolError::unknownMode(mode);
        std::string out = mode + "|" + text;
        // Appends every value it was handed, undeclared ones too, so a lost or added parameter
        // changes the result string.
        for (const auto& [k, v] : p.values) out += "|" + k + "=" + v;
        return out;
    }
};

class FilesTool : public Tool {
  public:
    // The one mode matters to the command test, where a tool with a single mode gets a shorter
    // title.
    FilesTool(std::vector<FileType> types, bool multiple = true, std::string id = "files")
        : Tool({.id = std::move(id),
                .title = "Files",
                .category = ToolCategory::files,
                .summary = "",
                .modes = {{"go", "Go"}},
                .inputKind = InputKind::files(std::move(types), multiple)}) {}
    ToolResult perform(const ToolInput&, const std::string&, const Params&,
                       const ToolContext&) const override {
        return ToolResult::makeText("");
    }
};

// Running live follows from the input: the text tool and the generator do, the files tool does
// not. A tool that declares no parameters has no default values either.
TEST(ToolTest, DefaultsAndDerivedFlags) {
    EchoTool echo;
    Params d = echo.defaultParams();
    EXPECT_EQ(d["on"], "1");
    EXPECT_EQ(d["n"], "20");
    EXPECT_EQ(echo.inputKind().kind, InputKind::Kind::text);
    EXPECT_TRUE(echo.runsLive());
    EchoTool generator(false);
    EXPECT_EQ(generator.inputKind().kind, InputKind::Kind::none);
    EXPECT_TRUE(generator.runsLive());
    FilesTool files({FileType::image()});
    EXPECT_FALSE(files.runsLive());
    EXPECT_TRUE(files.defaultParams().values.empty());
}

// Defaults fill only the ids that were not given. Here n and on come from the declaration, while
// the empty label stays empty and is not turned back into "hi".
TEST(ToolTest, TextToolPerformMergesOverDefaults) {
    EchoTool echo;
    Params given;
    given.set("label", "");      // empty replaces a non-empty default
    given.set("extra", "kept");  // undeclared ids stay
    ToolResult r = echo.perform(ToolInput::makeText("abc"), "loud", given, {});
    EXPECT_EQ(r.kind(), ToolResult::Kind::text);
    EXPECT_EQ(r.text(), "loud|abc|extra=kept|label=|n=20|on=1");
    // Files given to a text tool run it on empty text.
    EXPECT_EQ(echo.perform(ToolInput::makeFiles({"/x"}), "plain", {}, {}).text(),
              "plain||label=hi|n=20|on=1");
    EXPECT_THROW(echo.perform(ToolInput::makeText(""), "nope", {}, {}), ToolError);
}

// The clamped reading applies both bounds, the raised one only the lower. So "250" gives 100 and
// 250, while "-5" gives 0 both ways. The value is rounded to a whole number as well: "2.5" gives
// 3. With no upper bound, "1e300" stops at the largest 64-bit integer.
TEST(ToolTest, NumberParametersAreBoundedByTheirDeclaration) {
    EchoTool tool;  // n: 0 to 100
    struct Case {
        const char* value;
        std::int64_t clamped, raised;
    };
    const Case cases[] = {{"7", 7, 7},
                          {"-5", 0, 0},
                          {"250", 100, 250},
                          {"2.5", 3, 3},
                          {"1,000", 100, 1000},
                          {"abc", 0, 0},
                          {"1e300", 100, std::numeric_limits<std::int64_t>::max()}};
    for (const auto& c : cases) {
        const Params p{{"n", c.value}};
        EXPECT_EQ(tool.clampedInteger(p, "n"), c.clamped) << c.value;
        EXPECT_EQ(tool.raisedInteger(p, "n"), c.raised) << c.value;
    }
    // Only declared number parameters have bounds to apply.
    EXPECT_THROW(tool.clampedInteger({}, "label"), std::logic_error);
    // Asking for bounds that were never declared is a programming error, so it throws a
    // logic_error and not a ToolError meant for the user.
    EXPECT_THROW(tool.raisedInteger({}, "missing"), std::logic_error);
}

TEST(ToolTest, ModesReadANumberAsTheDeclarationSays) {
    // "size" is read in "big" and "small" only, from 1 to 50.
    struct Sized : Tool {
        Sized()
            : Tool({.id = "sized",
                    .title = "Sized",
                    .modes = {{"big", "Big"}, {"small", "Small"}, {"plain", "Plain"}},
                    .parameters = {ToolParameter::number(
                        "size", "Size", 10, 1, 50, 1, std::set<std::string>{"big", "small"})}}) {}
        ToolResult perform(const ToolInput&, const std::string&, const Params&,
                           const ToolContext&) const override {
            return ToolResult::makeText("");
        }
    } sized;
    // The comma is a grouping mark, not a decimal one, so "1,5" is 15 and lies within 1 to 50.
    EXPECT_EQ(declared::checkedNumber(sized, {{"size", "1,5"}}, "big", "size"), 15);
    EXPECT_EQ(declared::checkedNumber(sized, {{"size", "50"}}, "small", "size"), 50);
    // Reading it in a mode the parameter is not declared for is a fault of the build, never a
    // value of its own (a zero the work goes on with).
    try {
        declared::checkedNumber(sized, {{"size", "5"}}, "plain", "size");
        // Reached only when nothing was thrown; without it a missing exception would let the test
        // pass.
        ADD_FAILURE() << "read in a mode that doesn't declare it";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::buildFault);
        EXPECT_STREQ(e.what(),
                     "sized reads \u201csize\u201d in its mode \u201cplain\u201d, whose "
                     "declaration doesn\u2019t list it.");
    }
    // This reading refuses what the clamped one would bend into range. 0 and 51 lie just outside
    // the bounds, and infinity and NaN get the same message as ordinary numbers.
    for (const char* value : {"0", "51", "-1", "1e300", "inf", "nan"})
        EXPECT_EQ(quorvant::testing::errorMessage([&] {
                      declared::checkedNumber(sized, {{"size", value}}, "big", "size");
                  }),
                  "Size must be a number from 1 to 50.")
            << value;
    // Asks whether a mode reads the parameter, without reading it. An undeclared id throws, since
    // a plain false would hide a misspelling.
    EXPECT_TRUE(declared::readIn(sized, "size", "small"));
    EXPECT_FALSE(declared::readIn(sized, "size", "plain"));
    EXPECT_THROW(declared::readIn(sized, "missing", "big"), std::logic_error);
}

// The parameters declared for other modes only are left out of a run's values, and reading one is
// a fault of the build, however it is read; the others read as before, absent ones as empty text.
TEST(ToolTest, ReadingAParameterTheModeDoesNotDeclareIsABuildFault) {
    Params params{{"size", "5"}, {"label", "x"}};
    // Marks the id as left out as well as removing its value. That mark is what separates "size",
    // which faults when read, from "other", which was never there and reads as empty.
    params.leaveOut({"size"});
    // Asking whether it is present remains allowed and answers no; only reading faults.
    EXPECT_FALSE(params.has("size"));
    EXPECT_EQ(params["label"], "x");
    EXPECT_EQ(params["other"], "");
    // One entry for each way of reading, since a single accessor without the check would let a
    // silent zero or empty text through.
    const std::function<void()> reads[] = {
        [&] { (void)params["size"]; }, [&] { (void)params.string("size"); },
        [&] { (void)params.number("size"); }, [&] { (void)params.integer("size"); },
        [&] { (void)params.flag("size"); }};
    for (const auto& read : reads) {
        try {
            read();
            ADD_FAILURE() << "read without a fault";
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::buildFault);
            EXPECT_STREQ(e.what(),
                         "The parameter \u201csize\u201d is read in a mode whose declaration "
                         "doesn\u2019t list it.");
        }
    }
    // Laying the defaults over them keeps it out.
    struct Sized : Tool {
        Sized()
            : Tool({.id = "sized",
                    .modes = {{"big", "Big"}, {"plain", "Plain"}},
                    .parameters = {ToolParameter::number("size", "Size", 10, 1, 50, 1,
                                                         std::set<std::string>{"big"}),
                                   ToolParameter::text("label", "Label", "y")}}) {}
        ToolResult perform(const ToolInput&, const std::string&, const Params&,
                           const ToolContext&) const override {
            return ToolResult::makeText("");
        }
    } sized;
    // Declared outside the call so that whatever the returned reference uses of it lasts through
    // the checks below.
    Params storage;
    const Params& merged = sized.withDefaults(params, storage);
    // "size" has a declared default of 10, yet merging must not bring it back, or the fault would
    // be masked by a plausible number.
    EXPECT_FALSE(merged.has("size"));
    EXPECT_THROW((void)merged.number("size"), ToolError);
    EXPECT_EQ(sized.mergedParams(params)["label"], "x");
}

TEST(ToolTest, Categories) {
    ASSERT_EQ(allCategories().size(), 15u);
    EXPECT_EQ(categoryId(allCategories().front()), "text");
    EXPECT_EQ(categoryId(allCategories().back()), "ai");
    EXPECT_EQ(categoryTitle(ToolCategory::pdf), "PDF");
    EXPECT_EQ(categoryTitle(ToolCategory::ai), "AI");
    EXPECT_EQ(categorySymbol(ToolCategory::developer), "chevron.left.forwardslash.chevron.right");
    // Ids are matched exactly: "mac" is found, but a capital letter or a leading blank gives no
    // category.
    EXPECT_EQ(categoryFromId("mac"), ToolCategory::mac);
    EXPECT_FALSE(categoryFromId("Text"));
    EXPECT_FALSE(categoryFromId(" text"));
}

// A command pairs a tool with one of its modes. Its title names the mode only if the tool has
// several, so the files tool is just "Files". The search text joins the command title, the tool
// title and the keywords, which is why "Files" appears twice.
TEST(ToolTest, Commands) {
    EchoTool echo;
    Command loud{&echo, {"loud", "Loud"}};
    EXPECT_EQ(loud.id(), "echo.loud");
    EXPECT_EQ(loud.title(), "Echo: Loud");
    EXPECT_EQ(loud.searchText(), "Echo: Loud Echo repeat parrot");
    // A command runs with text alone, so the parameters come out as the declared defaults.
    EXPECT_EQ(loud.run("x"), "loud|x|label=hi|n=20|on=1");
    FilesTool files({FileType::image()});
    Command only{&files, {"go", "Go"}};
    EXPECT_EQ(only.title(), "Files");
    EXPECT_EQ(only.searchText(), "Files Files");
    try {
        only.run("x");
        // A fatal failure, which leaves the test at once if the files tool accepted text.
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unavailable);
        EXPECT_STREQ(e.what(), "This tool works on files. Open it in the toolbox.");
    }
}

TEST(ToolTest, AcceptsByTypeAndFolders) {
    ScratchDir dir;
    // A folder with a picture's extension, to prove that what is on disk outranks the name.
    std::filesystem::create_directory(dir / "album.jpg");
    // The capital extension checks that case plays no part in finding the type.
    auto photo = dir.write("photo.JPG");
    auto noExt = dir.write("README");
    FilesTool images({FileType::image()});
    FilesTool anything({FileType::item()});
    FilesTool data({FileType::data()});
    // Folders and data are separate branches under item: the item tool takes both, the data tool
    // refuses folders.
    FilesTool folders({FileType::folder()});
    FilesTool pdfs({FileType::pdf()});
    FilesTool fonts({FileType::font()});
    EchoTool echo;

    EXPECT_TRUE(images.accepts(photo));
    EXPECT_FALSE(images.accepts(dir / "album.jpg"));  // a folder, whatever its name
    EXPECT_TRUE(folders.accepts(dir / "album.jpg"));
    EXPECT_TRUE(anything.accepts(dir / "album.jpg"));
    // The path doesn't exist, so the closing slash alone marks it as a folder.
    EXPECT_TRUE(folders.accepts("/nowhere/at/all/"));  // written as a folder
    EXPECT_FALSE(data.accepts(dir.path()));
    // A file without an extension counts as plain data, so it suits the data and item tools but
    // none that want a specific type.
    EXPECT_TRUE(data.accepts(noExt));
    EXPECT_TRUE(anything.accepts(noExt));
    EXPECT_FALSE(images.accepts(noExt));
    EXPECT_FALSE(pdfs.accepts(noExt));
    EXPECT_TRUE(pdfs.accepts("/missing/file.pdf"));  // existence plays no part
    EXPECT_TRUE(fonts.accepts("/x/a.otf"));          // .otf is a font and an OpenDocument template
    EXPECT_FALSE(echo.accepts(photo));
    EXPECT_TRUE(echo.acceptedTypes().empty());
}

// Conformance runs from the narrow type to the broad one and not back: data conforms to item, but
// data is not an image.
TEST(FileTypeTest, Conformance) {
    EXPECT_TRUE(FileType::forPath("a.png").conformsTo(FileType::image()));
    EXPECT_TRUE(FileType::forPath("a.mov").conformsTo(FileType::movie()));
    EXPECT_TRUE(FileType::forPath("a.mp3").conformsTo(FileType::audio()));
    EXPECT_TRUE(FileType::forPath("a.csv").conformsTo(FileType::plainText()));
    EXPECT_TRUE(FileType::forPath("a.md").conformsTo(FileType::text()));
    EXPECT_TRUE(FileType::forPath("a.svg").conformsTo(FileType::xml()));
    EXPECT_TRUE(FileType::forPath("a.zip").conformsTo(FileType::archive()));
    EXPECT_TRUE(FileType::forPath("a.pdf").conformsTo(FileType::pdf()));
    EXPECT_FALSE(FileType::forPath("a.pdf").conformsTo(FileType::image()));
    EXPECT_TRUE(FileType::forPath("a.unknownext").conformsTo(FileType::data()));
    // An unknown extension still yields a type, the general data one, while an empty extension
    // yields none.
    EXPECT_EQ(FileType::forPath("a.unknownext"), FileType::data());
    EXPECT_TRUE(FileType::data().conformsTo(FileType::item()));
    EXPECT_FALSE(FileType::data().conformsTo(FileType::image()));
    EXPECT_FALSE(FileType::folder().conformsTo(FileType::data()));
    EXPECT_EQ(FileType::mime("image/png").preferredExtension(), "png");
    EXPECT_FALSE(FileType::fromExtension(""));
}

}  // namespace
