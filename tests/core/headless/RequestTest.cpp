/*
 * Checks how a tool request is read from its three sources: a dotted command id, command-line
 * arguments and a quorvant: URL. Each ends in the same Request of tool, optional mode, parameters,
 * text, files and output folder, so the tests compare those fields or whole requests. Nothing is
 * run here. Bad arguments throw a ToolError with an exact message, whereas a URL that isn't a
 * request gives an empty result. Relative paths are resolved against the working folder, so the
 * expected paths are built from it.
 */
#include <gtest/gtest.h>

#include "core/headless/Headless.hpp"
#include "platform/dirs/Dirs.hpp"

using namespace quorvant;
using namespace quorvant::headless;

namespace {

Path cwd() {
    return std::filesystem::current_path();
}

// Leading dots are skipped, the next dot ends the tool, and whatever follows is the mode, further
// dots included: "a..b" gives "a" and ".b". An empty remainder counts as no mode. Text made of
// dots alone has no tool to find and is kept whole.
TEST(RequestTest, CommandIds) {
    struct Case {
        std::string command, tool;
        std::optional<std::string> mode;
    } cases[] = {{"case.camel", "case", "camel"},
                 {"case", "case", {}},
                 {"case.", "case", {}},
                 {".camel", "camel", {}},
                 {"a.b.c", "a", "b.c"},
                 {"a..b", "a", ".b"},
                 {"", "", {}},
                 {"...", "...", {}},
                 {"..x.y", "x", "y"}};
    for (const auto& c : cases) {
        Request r = Request::fromCommand(c.command);
        EXPECT_EQ(r.tool, c.tool) << c.command;
        EXPECT_EQ(r.mode, c.mode) << c.command;
        // Built from a default request, so the comparison also notices if parsing an id touches
        // another field.
        Request expected;
        expected.tool = c.tool;
        expected.mode = c.mode;
        EXPECT_EQ(r, expected) << c.command;
    }
}

TEST(RequestTest, UsageText) {
    const std::string& u = usage();
    // Fourteen line breaks and no final one make fifteen lines; whoever prints the text adds the
    // last break.
    EXPECT_EQ(std::count(u.begin(), u.end(), '\n'), 14);
    EXPECT_NE(u.back(), '\n');
    EXPECT_EQ(u.substr(0, u.find('\n')),
              "usage: quorvant run <tool>[.<mode>] [options] [files\u2026]");
    // The line breaks around the searched text make it match a whole line, so a change in the
    // column spacing is caught.
    EXPECT_NE(u.find("\n  -o, --out <folder>      where to write files (default: next to input)\n"),
              std::string::npos);
    EXPECT_EQ(verbs(), (std::set<std::string>{"run", "list", "ls", "help", "-h", "--help"}));
}

// A repeated option or key keeps its last value. A parameter splits at its first "=", so "b=x=y"
// gives "x=y", and both an empty key and an empty value are accepted.
TEST(ParseArgumentsTest, Options) {
    Request r =
        parseArguments({"case.camel", "-m", "upper", "--mode", "lower", "-p", "a=1", "-p", "a=2",
                        "--param", "b=x=y", "-p", "=v", "-p", "k=", "-t", "one", "--text", "two"});
    EXPECT_EQ(r.tool, "case");
    EXPECT_EQ(r.mode, "lower");
    EXPECT_EQ(r.params,
              (std::map<std::string, std::string>{{"a", "2"}, {"b", "x=y"}, {"", "v"}, {"k", ""}}));
    EXPECT_EQ(r.text, "two");
    // The argument after an option is its value even when it looks like an option itself.
    EXPECT_EQ(parseArguments({"case", "-t", "-m"}).text, "-m");
    EXPECT_EQ(parseArguments({"case."}), parseArguments({"case"}));
    EXPECT_EQ(parseArguments({".case"}).tool, "case");
    // Text arguments are decoded as UTF-8 with repair; file names keep their bytes.
    Request bytes = parseArguments({"case", "-t",
                                    "a\xff"
                                    "b",
                                    "-p", "k=\xc3", "/tmp/n\xe9.txt"});
    // The byte 0xFF can't occur in UTF-8 and a lone 0xC3 lacks its second byte, so each becomes
    // one U+FFFD.
    EXPECT_EQ(bytes.text, "a\uFFFDb");
    EXPECT_EQ(bytes.params.at("k"), "\uFFFD");
    EXPECT_EQ(bytes.files.at(0), Path("/tmp/n\xe9.txt"));
}

TEST(ParseArgumentsTest, Files) {
    Request r =
        parseArguments({"imgconvert.png", "~/a.heic", "./b/../c.heic", "-", "--", "-x", "--mode"});
    // Six arguments follow the tool but "--" only ends the options and isn't a file, hence five. A
    // wrong count stops the test before the indexes below go out of range.
    ASSERT_EQ(r.files.size(), 5u);
    EXPECT_EQ(r.files[0], dirs::home() / "a.heic");
    EXPECT_EQ(r.files[1], cwd() / "c.heic");
    // A lone dash is an ordinary file name here, not standard input.
    EXPECT_EQ(r.files[2], cwd() / "-");
    EXPECT_EQ(r.files[3], cwd() / "-x");
    EXPECT_EQ(r.files[4], cwd() / "--mode");
    // The mode may be absent or "png"; "--mode" after "--" must not have changed it.
    EXPECT_FALSE(r.mode.has_value() && *r.mode != "png");
    EXPECT_EQ(parseArguments({"pdfmerge", "file:///tmp/a%20b.pdf"}).files.at(0),
              Path("/tmp/a b.pdf"));
    // The scheme is matched in lower case only, so "File:" is taken as a folder name and the run
    // of slashes collapses to one.
    EXPECT_EQ(parseArguments({"pdfmerge", "File:///tmp/a.pdf"}).files.at(0),
              (cwd() / "File:/tmp/a.pdf"));
    // The output folder is made absolute but not standardised.
    EXPECT_EQ(parseArguments({"x", "-o", "out/../y"}).outputDirectory, cwd() / "out/../y");
    EXPECT_EQ(parseArguments({"x", "--out", "~/Out"}).outputDirectory, dirs::home() / "Out");
}

// The tool has to come first: options ahead of it give the same message as no arguments at all.
// Option letters are case-sensitive, so -T is unknown although -t exists.
TEST(ParseArgumentsTest, Errors) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "Name a tool, e.g. `quorvant run case.camel`."},
        {{"-m", "upper", "case"}, "Name a tool, e.g. `quorvant run case.camel`."},
        {{"case", "-t"}, "-t needs a value."},
        {{"case", "--mode"}, "--mode needs a value."},
        {{"case", "-p", "novalue"}, "Parameters look like key=value."},
        {{"case", "--x"}, "Unknown option --x."},
        {{"case", "-T", "x"}, "Unknown option -T."},
    };
    for (const auto& c : cases) {
        try {
            parseArguments(c.args);
            // Reached only when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.message;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(ParseURLTest, Requests) {
    auto r = parseURL("quorvant://run?tool=case&mode=upper&text=Hello%20world");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->tool, "case");
    EXPECT_EQ(r->mode, "upper");
    EXPECT_EQ(r->text, "Hello world");

    // Query items apply in order, but "mode" beats the mode inside "tool" whichever comes first.
    // "command" replaces both, so it clears an earlier mode even when it names none. A tool in the
    // path is read before the query: "hash" replaces "case" while "camel" stays. Extra slashes
    // around the path are dropped.
    struct ModeCase {
        const char* url;
        std::string tool;
        std::optional<std::string> mode;
    } modes[] = {
        {"quorvant://run?tool=case.camel&mode=upper", "case", "upper"},
        {"quorvant://run?mode=upper&tool=case.camel", "case", "upper"},
        {"quorvant://run?mode=upper&command=case.camel", "case", "camel"},
        {"quorvant://run?mode=upper&command=case", "case", {}},
        {"quorvant://run?command=case.camel&mode=upper", "case", "upper"},
        {"quorvant://run/case.camel?tool=hash", "hash", "camel"},
        {"quorvant://run/case.camel", "case", "camel"},
        {"quorvant:case.camel", "case", "camel"},
        {"quorvant://run//json.format//", "json", "format"},
    };
    for (const auto& c : modes) {
        auto req = parseURL(c.url);
        ASSERT_TRUE(req) << c.url;
        EXPECT_EQ(req->tool, c.tool) << c.url;
        EXPECT_EQ(req->mode, c.mode) << c.url;
    }
    // A later "command" resets tool and mode only; folder and text given before it survive.
    EXPECT_EQ(parseURL("quorvant://run?out=~/Out&command=case")->outputDirectory,
              dirs::home() / "Out");
    EXPECT_EQ(parseURL("quorvant://run?text=a&command=case")->text, "a");
    // Names that aren't reserved become parameters, and the match is case-sensitive, so "Tool"
    // below is one too.
    EXPECT_EQ(parseURL("quorvant://run?tool=csv&sep=,&sep=;")->params.at("sep"), ";");
    EXPECT_EQ(parseURL("quorvant://run?tool=case&Tool=x")->params.at("Tool"), "x");
    // A name without "=" still counts as given, so the text is empty rather than absent.
    EXPECT_EQ(parseURL("quorvant://run?tool=case&text")->text, "");
    EXPECT_EQ(parseURL("quorvant://run?tool=case&text=")->text, "");
    // A plus stays a plus; only percent escapes are decoded.
    EXPECT_EQ(parseURL("quorvant://run?text=a+b&tool=case")->text, "a+b");
    EXPECT_EQ(parseURL("quorvant://run?input=%E2%9C%93&tool=case")->text, "\u2713");
    // Unlike the other items, "file" adds up when repeated and keeps its order.
    auto files =
        parseURL("quorvant://run?file=~/a.png&file=file:///tmp/b.png&tool=imgresize")->files;
    EXPECT_EQ(files, (std::vector<Path>{dirs::home() / "a.png", Path("/tmp/b.png")}));
}

// Each is turned down for its own reason: no tool or an empty one, a foreign or capitalised
// scheme, a raw space, a malformed escape, an escape that isn't UTF-8, or no scheme.
TEST(ParseURLTest, NotRequests) {
    for (const char* url : {"quorvant://run?mode=upper", "quorvant://run", "quorvant://run/?tool=",
                            "https://x/case", "Quorvant://run?tool=case", "quorvant://run?tool=a b",
                            "quorvant://run?tool=%zz", "quorvant://run?tool=%FF", "case.camel"}) {
        EXPECT_FALSE(parseURL(url)) << url;
    }
}

}  // namespace
