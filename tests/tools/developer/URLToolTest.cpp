/*
 * Covers splitting, cleaning and tagging links and turning a query into JSON. The URLTool modes
 * are checked through their exact text output, and UrlParts is checked on its own by parsing a
 * text and rebuilding it. The modes differ in strictness: parse refuses anything that isn't a URL,
 * clean passes such lines through, and utm fails on them.
 */
#include <gtest/gtest.h>

#include "DevToolSupport.hpp"
#include "tools/developer/URLTool.hpp"
#include "tools/developer/UrlParts.hpp"

using namespace quorvant;
using quorvant::testing::errorOf;
using quorvant::testing::runTool;

namespace {

TEST(URLToolTest, ParseShowsTheParts) {
    URLTool tool;
    // The port appears as written in the link, and the query gets its own block only when there is
    // one.
    EXPECT_EQ(tool.run("https://h:8080/a?x=1#frag", "parse"),
              "Scheme    https\nUser      —\nHost      h\nPort      8080\nPath      /a\n"
              "Fragment  frag\n\nQuery\n  x = 1");
    EXPECT_EQ(
        tool.run("mailto:x", "parse"),
        "Scheme    mailto\nUser      —\nHost      —\nPort      default\nPath      x\nFragment  —");
    // Only the first line is read, the password is left out, an empty path shows as a slash, and a
    // parameter without a value keeps its equals sign.
    EXPECT_EQ(tool.run("  http://ann:pw@ex.com?flag&q=a%20b\nignored line", "parse"),
              "Scheme    http\nUser      ann\nHost      ex.com\nPort      default\nPath      /\n"
              "Fragment  —\n\nQuery\n  flag = \n  q = a b");
    EXPECT_EQ(
        tool.run("http://[::1]:80/%C3%A9", "parse"),
        "Scheme    http\nUser      —\nHost      [::1]\nPort      80\nPath      /é\nFragment  —");
}

TEST(URLToolTest, PortsShowAsNumbers) {
    URLTool tool;
    EXPECT_NE(tool.run("http://h:/x", "parse").find("Port      default\n"), std::string::npos);
    // Leading zeros go because the port is shown as a number, whereas UrlParts keeps 0080 when it
    // rebuilds the text.
    EXPECT_NE(tool.run("http://h:0080/x", "parse").find("Port      80\n"), std::string::npos);
}

TEST(URLToolTest, ParseIsStrict) {
    URLTool tool;
    for (const char* input :
         {"", "   ", "http://a b", "http://h/%zz", "http://h/é", "1x:y", "http://h:99999",
          "http://h:8a", "http://[::1", "http://[1:2]/", "a{b}", "http://h/#a#b"}) {
        auto error = errorOf(tool, input, "parse");
        ASSERT_TRUE(error) << input;
        EXPECT_STREQ(error->what(), "Not a URL.") << input;
    }
}

TEST(URLToolTest, CleanDropsTrackers) {
    // Names are matched decoded and without regard to case, so %75tm_x counts as utm_x. Kept
    // parameters stay as written, so %41 isn't decoded, and the question mark goes when no
    // parameter is left.
    const std::pair<const char*, const char*> cases[] = {
        {"https://ex.com/?utm_source=x&id=7&fbclid=abc#f", "https://ex.com/?id=7#f"},
        {"https://ex.com/p?UTM_Medium=x&FBCLID=y", "https://ex.com/p"},
        {"https://ex.com/p?%75tm_x=1&keep=%41", "https://ex.com/p?keep=%41"},
        {"https://ex.com/p", "https://ex.com/p"},
        {"not a url\nhttps://a.b/?si=1&x=2\n\n", "not a url\nhttps://a.b/?x=2"},
        {"", ""},
    };
    URLTool tool;
    for (const auto& [input, output] : cases) EXPECT_EQ(tool.run(input, "clean"), output) << input;
}

TEST(URLToolTest, UtmAddsCampaignParameters) {
    URLTool tool;
    // Old utm_ parameters are removed before the new ones are appended. Case matters here, unlike
    // in clean, so UTM_x stays.
    EXPECT_EQ(runTool(tool, "https://ex.com/?utm_source=old&k=1&UTM_x=2", "utm",
                      {{"source", "new"}, {"medium", "mail"}}),
              "https://ex.com/?k=1&UTM_x=2&utm_source=new&utm_medium=mail");
    EXPECT_EQ(runTool(tool, "https://ex.com/?utm_a=1", "utm"), "https://ex.com/");
    // A value is one value: "&", "=" and "#" cannot add parameters or cut the link.
    EXPECT_EQ(runTool(tool, "https://ex.com", "utm", {{"campaign", "a&b=c #1"}}),
              "https://ex.com?utm_campaign=a%26b%3Dc%20%231");
    // One bad line fails the whole run, even though the line before it is a full URL.
    auto error = errorOf(tool, "https://ok.com\nhost/page", "utm", {{"source", "s"}});
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "“host/page” isn’t a full URL.");
}

TEST(URLToolTest, QueryBecomesJson) {
    URLTool tool;
    // Keys come out sorted, and a repeated key becomes an array in input order. A plus sign reads
    // as a space.
    EXPECT_EQ(tool.run("https://ex.com/?b=2&a=hello+world&b=3#top", "query"),
              "{\n  \"a\" : \"hello world\",\n  \"b\" : [\n    \"2\",\n    \"3\"\n  ]\n}");
    EXPECT_EQ(tool.run("a=1&&b", "query"), "{\n  \"a\" : \"1\",\n  \"b\" : \"\"\n}");
    // Only the first equals sign separates name and value.
    EXPECT_EQ(tool.run("k=a=b", "query"), "{\n  \"k\" : \"a=b\"\n}");
    EXPECT_EQ(tool.run("%zz=1", "query"), "{\n  \"%zz\" : \"1\"\n}");
    EXPECT_EQ(tool.run("x=a/b&x=c&x=d", "query"),
              "{\n  \"x\" : [\n    \"a/b\",\n    \"c\",\n    \"d\"\n  ]\n}");
}

TEST(URLToolTest, UnknownModeIsRejected) {
    URLTool tool;
    EXPECT_EQ(*errorOf(tool, "x", "nosuch"), ToolError::unknownMode("nosuch"));
}

TEST(UrlPartsTest, RebuildsExactlyWhatItRead) {
    // An absent part and an empty one must stay distinct, or "" and "?" would rebuild to the same
    // text.
    for (const char* text : {"https://u:p@h:1/a/b?c=d&e#f", "mailto:x@y", "/rel/path?q", "", "?",
                             "#", "//h", "urn:a:b", "http://[v1.x]/", "http://[::ffff:1.2.3.4]/",
                             // An empty port keeps its colon.
                             "https://u:p@h://8080/a", "http://h:0080"}) {
        auto url = UrlParts::parse(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->toString(), text);
    }
}

}  // namespace
