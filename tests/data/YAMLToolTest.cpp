/*
 * Checks the conversion between JSON and a simple subset of YAML, in both directions. The mode
 * string picks the direction: toYAML reads JSON and writes block YAML, toJSON does the reverse.
 * Most results are compared as exact text; where layout doesn't matter, both sides are first
 * brought to the same compact JSON. Faults are compared by their full message, and large documents
 * check the limit on depth and the way the output is built.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.hpp"

#include "tools/data/JSONExtras.hpp"
#include "tools/data/YAMLTool.hpp"

using namespace quorvant;

namespace {

// Makes a new tool for each call and passes no parameters, so no state carries over between cases.
std::string run(const std::string& input, const std::string& mode) {
    return YAMLTool().run(input, mode, Params{});
}

std::string errorOf(const std::string& input, const std::string& mode) {
    return quorvant::testing::errorMessage([&] { run(input, mode); });
}

TEST(YAMLToolTest, WritesBlockYAML) {
    // Keys come out sorted. Strings such as "123", "yes" or "1e5" are quoted, since they would
    // otherwise read back as numbers or booleans. The first key of a mapping shares the line of
    // its dash, while a nested list starts below a bare dash. The last case shows that the input
    // may be JSON5, with single quotes, a plus sign and a trailing comma.
    const struct {
        const char* json;
        const char* yaml;
    } cases[] = {
        {R"({"b":[1,{"x":1,"y":[]}],"a":"x: y"})", "a: \"x: y\"\nb:\n  - 1\n  - x: 1\n    y: []"},
        {"[[1,2],[]]", "-\n  - 1\n  - 2\n- []"},
        {R"(["123","yes","No","-x"," a","","hello world","on","a/b","1e5","0x1A","inf","~"])",
         "- \"123\"\n- \"yes\"\n- \"No\"\n- \"-x\"\n- \" a\"\n- \"\"\n- hello world\n- on\n- a/b\n"
         "- \"1e5\"\n- \"0x1A\"\n- \"inf\"\n- \"~\""},
        {R"({"k":{"n":{"m":null}},"e":{},"f":1.5,"t":true})",
         "e: {}\nf: 1.5\nk:\n  n:\n    m: null\nt: true"},
        {R"([{"a":{"b":1},"c":[2]}])", "- a:\n    b: 1\n  c:\n    - 2"},
        {R"({"a b":1,"x:y":2})", "a b: 1\n\"x:y\": 2"},
        {"\"plain\"", "plain"},
        {"[]", "[]"},
        {"{'j5': +1,}", "j5: 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.json, "toYAML"), c.yaml) << c.json;
}

TEST(YAMLToolTest, ReadsTheSimpleSubset) {
    // A list may stand at the same indent as its key. "|" keeps line breaks and ">" turns them
    // into spaces. Unquoted 007 becomes the number 7, but '0x' in quotes stays text. A lone dash
    // is null, and of two equal keys the later wins. A colon splits key from value just when a
    // space or the line's end follows, so the URL stays whole.
    const struct {
        const char* yaml;
        const char* json;
    } cases[] = {
        {"a: 1\nb:\n- x\n- y", R"({"a":1,"b":["x","y"]})"},
        {"t: |\n  one\n  two\nf: >\n  one\n  two", R"({"f":"one two","t":"one\ntwo"})"},
        {"n: 007\nv: 1.50\ns: '0x'\nc: a #note\nf: [1, 2]",
         R"({"c":"a","f":[1,2],"n":7,"s":"0x","v":1.5})"},
        {"# only\n---\n...\n", "null"},
        {"- a: 1\n  b: 2\n- c\n-\n  - 3\n-", R"([{"a":1,"b":2},"c",[3],null])"},
        {"q: \"x\\ty\"\nr: 'it''s'\nu: \"a #b\"", R"({"q":"x\ty","r":"it's","u":"\"a"})"},
        {"k: yes\nl: Off\nm: ~\no: -12\np: +3\nw: 1e3\nx: {a: 1}",
         R"({"k":true,"l":false,"m":null,"o":-12,"p":3,"w":1000,"x":{"a":1}})"},
        {"\"quoted key\": 1\n'single': 2", R"({"quoted key":1,"single":2})"},
        {"a:\n  b:\n    c: 1\n  d: 2\ne: 3", R"({"a":{"b":{"c":1},"d":2},"e":3})"},
        {"a: 1\na: 2", R"({"a":2})"},
        {"url: http://x.org/a", R"({"url":"http://x.org/a"})"},
        {"big: 99999999999999999999", R"({"big":100000000000000000000})"},
    };
    for (const auto& c : cases) {
        const std::string pretty = run(c.yaml, "toJSON");
        // Loading and dumping again without the pretty layout lets the table hold short JSON; the
        // exact layout is checked once, below.
        EXPECT_EQ(JSONExtras::dump(JSONExtras::load(pretty), false), c.json) << c.yaml;
    }
    EXPECT_EQ(run("a: 1\nb: ['x']", "toJSON"), "{\n  \"a\" : 1,\n  \"b\" : [\n    \"x\"\n  ]\n}");
    // A flow collection that is not JSON5 stays text.
    EXPECT_EQ(run("b: [x]", "toJSON"), "{\n  \"b\" : \"[x]\"\n}");
}

TEST(YAMLToolTest, Faults) {
    const struct {
        const char* input;
        const char* mode;
        const char* message;
    } cases[] = {
        {"just text", "toJSON", "Line 1: expected “key: value”."},
        {"[1, 2]", "toJSON", "Line 1: expected “key: value”."},
        {"a: 1\nb", "toJSON", "Line 2: expected “key: value”."},
        {"- a: 1\n  b", "toJSON", "Line 2: expected “key: value”."},
        {"a: 1\n   b: 2", "toJSON", "Couldn’t parse near “b: 2”. Check indentation."},
        {"a: nan", "toJSON", "JSON has no form for infinite or not-a-number values."},
        {"{", "toYAML", "Expected a key in quotes at line 1, column 2."},
        {"a: 1", "toXML", "Unknown mode “toXML”."},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.input, c.mode), c.message) << c.input;
    // Blank input returns an empty string before the mode is looked at, so even an unknown mode
    // gives no error here.
    EXPECT_EQ(run(" \n \n", "toXML"), "");
    std::string deep;
    // Each key is indented one space more than the last, which gives 1000 nested levels. The
    // reader must stop with a message instead of recursing until the stack runs out.
    for (int i = 0; i < 1000; ++i) deep += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
    EXPECT_EQ(errorOf(deep, "toJSON"), "The YAML is nested too deeply.");
}

TEST(YAMLToolTest, RoundTripKeepsTheData) {
    // Many of these strings look like something else in YAML: a comment, a list item, a boolean, a
    // date. They come back as strings just if the writer quotes what the reader would take for
    // another type.
    const char* documents[] = {
        R"({"name":"Zoë","tags":["a","b: c","# not a comment"],"n":[1,-2.5,1e-7,true,null],"nest":[[{"a":[]}],{}],"q":"it's \"x\"","t":"line\nbreak","yes":"no","d":"2024-01-01","s":"- item","e":""})",
        R"([1,"two",[3,[4,{"five":5}]],{"x":{"y":{"z":"/"}}}])",
        R"({"":1,"a b":{"c":"d e"}})",
    };
    for (const char* doc : documents) {
        const std::string yaml = run(doc, "toYAML");
        const std::string back = run(yaml, "toJSON");
        // Both sides go through the same load and dump, so spacing and key order can't cause a
        // difference. The YAML is printed on failure because a fault may lie in either direction.
        EXPECT_EQ(JSONExtras::dump(JSONExtras::load(back), false),
                  JSONExtras::dump(JSONExtras::load(doc), false))
            << yaml;
    }
}

// Each level writes into the one result instead of copying its block up through every level
// above: a deep document under long keys converts in time with the size of the result.
TEST(YAMLToolTest, DeepDocumentsWriteInOnePass) {
    const std::string key(500, 'k');
    std::string doc;
    // Opens 200 nested objects with keys of 500 characters; the matching braces are added after
    // the list. The long keys make it costly to copy a block at each level.
    for (int i = 0; i < 200; ++i) doc += "{\"" + key + "\":";
    doc += "[{\"a\":1},[2]";
    for (int i = 0; i < 3000; ++i) doc += ",3";
    doc += "]" + std::string(200, '}');
    const std::string yaml = run(doc, "toYAML");
    // Two spaces for each of the 200 levels: the innermost key is indented by 398 and the list
    // below it by 400.
    const std::string deepest(400, ' ');
    EXPECT_EQ(yaml.substr(0, key.size() + 2), key + ":\n");
    EXPECT_NE(yaml.find("\n" + deepest + "- a: 1\n" + deepest + "-\n" + deepest + "  - 2\n" +
                        deepest + "- 3\n"),
              std::string::npos);
    // 200 key lines, then 3003 for the list: "- a: 1", the bare dash, "- 2" and 3000 times "- 3".
    // The output has no line break at its end, so there are 3202 breaks.
    EXPECT_EQ(std::count(yaml.begin(), yaml.end(), '\n'), 200 + 3003 - 1);  // lines less one
}

}  // namespace
