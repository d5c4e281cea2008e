/*
 * Checks conversion between JSON and YAML in both directions, by exact text where the layout
 * matters and by value elsewhere. Most value checks load the result again and dump it compactly,
 * so spacing does not count. Round trips send a document to YAML and back and compare it with the
 * original. Further tests pin error messages with their line numbers and run deep or long
 * documents, where repeated copying would show up as slowness.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestSupport.hpp"

#include "tools/data/JSONExtras.hpp"
#include "tools/data/YAMLTool.hpp"

using namespace quorvant;

namespace {

std::string run(const std::string& input, const std::string& mode) {
    return YAMLTool().run(input, mode, Params{});
}

// Gives the message of the error that the conversion raises, or "(no error)" when it succeeds;
// later tests compare against that exact text.
std::string errorOf(const std::string& input, const std::string& mode) {
    return quorvant::testing::errorMessage([&] { run(input, mode); });
}

TEST(YAMLToolTest, WritesBlockYAML) {
    // Keys are written in sorted order, whatever their order in the input. Empty lists and objects
    // stay in flow form as [] and {}. An object in a list starts on the dash line, while a list in
    // a list goes below a bare dash. The input may be JSON5, and integers too large for 64 bits
    // keep their digits.
    const struct {
        const char* json;
        const char* yaml;
    } cases[] = {
        // "y" and "n" are booleans to a YAML 1.1 reader, as a key too.
        {R"({"b":[1,{"x":1,"y":[]}],"a":"x: y"})",
         "a: \"x: y\"\nb:\n  - 1\n  - x: 1\n    \"y\": []"},
        {"[[1,2],[]]", "-\n  - 1\n  - 2\n- []"},
        {R"(["123","yes","No","-x"," a","","hello world","on","a/b","1e5","0x1A","inf","~"])",
         "- \"123\"\n- \"yes\"\n- \"No\"\n- \"-x\"\n- \" a\"\n- \"\"\n- hello world\n- \"on\"\n- "
         "a/b\n"
         "- \"1e5\"\n- \"0x1A\"\n- \"inf\"\n- \"~\""},
        {R"({"k":{"n":{"m":null}},"e":{},"f":1.5,"t":true})",
         "e: {}\nf: 1.5\nk:\n  \"n\":\n    m: null\nt: true"},
        {R"([{"a":{"b":1},"c":[2]}])", "- a:\n    b: 1\n  c:\n    - 2"},
        {R"({"a b":1,"x:y":2})", "a b: 1\n\"x:y\": 2"},
        {"\"plain\"", "plain"},
        {"[]", "[]"},
        {"{'j5': +1,}", "j5: 1"},
        {R"({"id":18446744073709551615,"ids":[-99999999999999999999]})",
         "id: 18446744073709551615\nids:\n  - -99999999999999999999"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.json, "toYAML"), c.yaml) << c.json;
}

TEST(YAMLToolTest, ReadsTheSimpleSubset) {
    // A block after | keeps its line breaks and one after > joins its lines with spaces. Unquoted
    // 007 is the number 7, but quoted '0x' stays text. A bare dash with nothing below it is null,
    // a list may sit at its key's own indentation, and a repeated key keeps the last value.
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
        {"q: \"x\\ty\"\nr: 'it''s'\nu: \"a #b\"", R"({"q":"x\ty","r":"it's","u":"a #b"})"},
        {"k: yes\nl: Off\nm: ~\no: -12\np: +3\nw: 1e3\nx: {a: 1}",
         R"({"k":true,"l":false,"m":null,"o":-12,"p":3,"w":1000,"x":{"a":1}})"},
        {"\"quoted key\": 1\n'single': 2", R"({"quoted key":1,"single":2})"},
        {"a:\n  b:\n    c: 1\n  d: 2\ne: 3", R"({"a":{"b":{"c":1},"d":2},"e":3})"},
        {"a: 1\na: 2", R"({"a":2})"},
        {"url: http://x.org/a", R"({"url":"http://x.org/a"})"},
        {"big: 99999999999999999999", R"({"big":99999999999999999999})"},
        {"big: +000018446744073709551616\nneg: -18446744073709551617",
         R"({"big":18446744073709551616,"neg":-18446744073709551617})"},
    };
    for (const auto& c : cases) {
        const std::string pretty = run(c.yaml, "toJSON");
        // Loading and dumping again strips the indentation of the pretty output, so the expected
        // JSON can be written compactly.
        EXPECT_EQ(JSONExtras::dump(JSONExtras::load(pretty), false), c.json) << c.yaml;
    }
    // Here the pretty layout itself is pinned, with two spaces per level and a space before the
    // colon.
    EXPECT_EQ(run("a: 1\nb: ['x']", "toJSON"), "{\n  \"a\" : 1,\n  \"b\" : [\n    \"x\"\n  ]\n}");
    // A flow collection that is not JSON5 stays text.
    EXPECT_EQ(run("b: [x]", "toJSON"), "{\n  \"b\" : \"[x]\"\n}");
}

TEST(YAMLToolTest, Faults) {
    // The line number in a message is that of the faulty line, counted from 1. The value nan is
    // read as a number, and the conversion fails because JSON cannot write it.
    const struct {
        const char* input;
        const char* mode;
        const char* message;
    } cases[] = {
        {"just text\nmore", "toJSON", "Line 1: expected “key: value”."},
        {"[x]\n", "toJSON", "Line 1: expected “key: value”."},
        {"a: 1\nb", "toJSON", "Line 2: expected “key: value”."},
        {"- a: 1\n  b", "toJSON", "Line 2: expected “key: value”."},
        {"a: 1\n   b: 2", "toJSON", "Couldn’t parse near “b: 2”. Check indentation."},
        {"a: nan", "toJSON", "JSON has no form for infinite or not-a-number values."},
        {"{", "toYAML", "Expected a key in quotes at line 1, column 2."},
        {"a: 1", "toXML", "Unknown mode “toXML”."},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.input, c.mode), c.message) << c.input;
    // Blank input returns an empty result before the mode is looked at, so even an unknown mode
    // raises no error.
    EXPECT_EQ(run(" \n \n", "toXML"), "");
    std::string deep;
    // Each line is indented one space more than the one before, so every key is nested in the
    // previous one, 1000 levels in all. The reader must stop with a message at some depth below
    // that.
    for (int i = 0; i < 1000; ++i) deep += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
    EXPECT_EQ(errorOf(deep, "toJSON"), "The YAML is nested too deeply.");
}

TEST(YAMLToolTest, RoundTripKeepsTheData) {
    // The strings are picked to be mistaken for YAML syntax or for other types when written
    // without quotes: "no", a date, a leading dash, a hash sign, an empty string and an empty key.
    const char* documents[] = {
        R"({"name":"Zoë","tags":["a","b: c","# not a comment"],"n":[1,-2.5,1e-7,true,null],"nest":[[{"a":[]}],{}],"q":"it's \"x\"","t":"line\nbreak","yes":"no","d":"2024-01-01","s":"- item","e":""})",
        R"([1,"two",[3,[4,{"five":5}]],{"x":{"y":{"z":"/"}}}])",
        R"({"":1,"a b":{"c":"d e"}})",
    };
    for (const char* doc : documents) {
        const std::string yaml = run(doc, "toYAML");
        const std::string back = run(yaml, "toJSON");
        // Both sides pass through the same load and dump, so differences in spacing or number
        // spelling in the source text do not matter, only the data does.
        EXPECT_EQ(JSONExtras::dump(JSONExtras::load(back), false),
                  JSONExtras::dump(JSONExtras::load(doc), false))
            << yaml;
    }
}

// JSON → YAML → JSON gives back the document, keys sorted (YAML's mapping has no order).
void expectRoundTrip(const std::string& json) {
    const Json document = JSONExtras::load(json);
    const std::string yaml = run(json, "toYAML");
    std::string back;
    // Reading back is caught here so that a failure shows the JSON and the YAML made from it. The
    // return keeps the empty result from being compared as well.
    try {
        back = run(yaml, "toJSON");
    } catch (const ToolError& e) {
        ADD_FAILURE() << json << "\n→\n" << yaml << "\n: " << e.what();
        return;
    }
    EXPECT_EQ(JSONExtras::dump(JSONExtras::load(back), false), JSONExtras::dump(document, false))
        << json << "\n→\n"
        << yaml;
}

// Every string that a YAML reader would take for something else is written in quotes; the
// rest stay plain.
TEST(YAMLToolTest, QuotesWhatWouldReadAsAnotherValue) {
    const struct {
        const char* text;
        bool quoted;
    } cases[] = {
        {"on", true},         {"Off", true},     {"ON", true},      {"y", true},
        {"N", true},          {"yes", true},     {"NULL", true},    {"~", true},
        {"True", true},       {"1_000", true},   {"0b101", true},   {"0o17", true},
        {".inf", true},       {"-.Inf", true},   {".NaN", true},    {"+.inf", true},
        {"2024-01-01", true}, {"12:30", true},   {"...", true},     {"--- x", true},
        {"x #y", true},       {"#x", true},      {"\ta", true},     {"a\t", true},
        {"a\tb", true},       {"a\rb", true},    {"a\x7f", true},   {"a\u2028b", true},
        {"a\u0085b", true},   {"\u00a0a", true}, {"\ufeffa", true}, {"it's", true},
        {"onion", false},     {"yo", false},     {"1st", false},    {"a-b", false},
        {"x y", false},       {"Zoë", false},    {"a/b", false},    {"nope", false},
    };
    for (const auto& c : cases) {
        const std::string yaml = YAMLTool::scalar(Json(c.text));
        // The first character is enough to tell the two styles apart, because a plain scalar never
        // starts with a double quote.
        EXPECT_EQ(yaml.front() == '"', c.quoted) << c.text << " → " << yaml;
        // The same text is used as a key, as a list item and as a plain value, since each place is
        // written and read under its own conditions.
        const Json doc(Json::Object{{c.text, Json(Json::Array{Json(c.text)})}, {"v", c.text}});
        expectRoundTrip(*doc.write());
    }
    // Characters that YAML does not allow raw inside quotes are escaped.
    EXPECT_EQ(YAMLTool::scalar(Json("a\x7f\u0085\u2028\ufeff")), R"("a\u007f\u0085\u2028\ufeff")");
}

TEST(YAMLToolTest, ReadsQuotedKeysCommentsAndNestedLists) {
    // Colons and hash signs inside quotes must not end a key or start a comment. Several dashes on
    // one line open a list each, and the text after a dash sets the column that further keys of
    // the same item must match. A document may also be a single scalar.
    const struct {
        const char* yaml;
        const char* json;
    } cases[] = {
        {"- \"x: y\": 1\n  b: 2", R"([{"b":2,"x: y":1}])"},
        {"- 'it''s': 1", R"([{"it's":1}])"},
        {"\"a\\\"b\": 1\n\"c #d\": 2\n'e: f': 3", R"({"a\"b":1,"c #d":2,"e: f":3})"},
        {"a: \"x #y\" # note\nb: 'p #q' # note\nc: [\"u #v\"] # note",
         R"({"a":"x #y","b":"p #q","c":["u #v"]})"},
        {"- - x\n  - y\n- - - z", R"([["x","y"],[["z"]]])"},
        {"a:\n  - - 1\n    - 2\n  -   b: 3\n      c: 4", R"({"a":[[1,2],{"b":3,"c":4}]})"},
        {"42", "42"},
        {"\"plain\"", R"("plain")"},
        {"just text", R"("just text")"},
        {"[1, 2] # c", "[1,2]"},
        {"{}", "{}"},
        {"~", "null"},
    };
    for (const auto& c : cases) {
        std::string pretty;
        try {
            pretty = run(c.yaml, "toJSON");
        } catch (const ToolError& e) {
            // Records the failure and goes on, so one unreadable case does not hide the results of
            // the rest.
            ADD_FAILURE() << c.yaml << ": " << e.what();
            continue;
        }
        EXPECT_EQ(JSONExtras::dump(JSONExtras::load(pretty), false), c.json) << c.yaml;
    }
}

// Items nested on one dash line share the lines below them rather than copying them at every
// level: 150 levels over 20000 lines read in time with the text.
TEST(YAMLToolTest, DeepDashLinesShareTheirLines) {
    std::string yaml;
    for (int i = 0; i < 150; ++i) yaml += "- ";
    yaml += "x\n";
    // The dash of level n stands at column 2 × (n − 1), so the 150th is at column 298. Lines with
    // 298 spaces therefore continue the innermost list, which gets these 20000 items after its
    // first one, "x".
    for (int i = 0; i < 20000; ++i) yaml += std::string(298, ' ') + "- y\n";
    const Json value = JSONExtras::load(run(yaml, "toJSON"));
    const Json* inner = &value;
    // Goes down through the 149 outer lists, each of which must hold a single item. The check
    // comes before front(), which must not be called on an empty list.
    for (int i = 0; i < 149; ++i) {
        ASSERT_TRUE(inner->array() && inner->array()->size() == 1) << i;
        inner = &inner->array()->front();
    }
    ASSERT_TRUE(inner->array());
    ASSERT_EQ(inner->array()->size(), 20001u);
    EXPECT_EQ(*inner->array()->front().string(), "x");
    EXPECT_EQ(*inner->array()->back().string(), "y");
}

// Anchors, aliases and tags are refused rather than read as text.
TEST(YAMLToolTest, RefusesAnchorsAliasesAndTags) {
    // The message quotes the marker and gives its line. When an anchor and its alias are both
    // present, the anchor is reported because its line comes first. A marker counts at the start
    // of a value, item or key; between words it is plain text.
    const struct {
        const char* yaml;
        const char* message;
    } cases[] = {
        {"a: &x 1\nb: *x", "Line 1: YAML anchors, aliases and tags (“&x”) aren’t supported."},
        {"a: 1\nb: *x", "Line 2: YAML anchors, aliases and tags (“*x”) aren’t supported."},
        {"- &a\n  k: v", "Line 1: YAML anchors, aliases and tags (“&a”) aren’t supported."},
        {"- x\n- *a", "Line 2: YAML anchors, aliases and tags (“*a”) aren’t supported."},
        {"n: !!str 1", "Line 1: YAML anchors, aliases and tags (“!!str”) aren’t supported."},
        {"&k a: 1", "Line 1: YAML anchors, aliases and tags (“&k”) aren’t supported."},
        {"*x", "Line 1: YAML anchors, aliases and tags (“*x”) aren’t supported."},
        // Inside text they are ordinary characters.
        {"a: 2 * 3 & 4!", "(no error)"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.yaml, "toJSON"), c.message) << c.yaml;
}

TEST(YAMLToolTest, JsonThroughYAMLIsIdentity) {
    namespace fs = std::filesystem;
    std::size_t seeds = 0;
    for (const auto& folder : fs::directory_iterator(QUORVANT_FUZZ_CORPUS)) {
        // Only corpus folders for JSON are used, chosen by the start of their names.
        if (!folder.path().filename().string().starts_with("json")) continue;
        for (const auto& file : fs::directory_iterator(folder.path())) {
            std::ifstream in(file.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            Json document;
            try {
                document = JSONExtras::load(text);
            } catch (const ToolError&) {
                // Corpus files may hold malformed input. Those that do not load have nothing to
                // round trip and are skipped without a failure.
                continue;
            }
            // Infinity and NaN (JSON5) have no JSON form to come back to.
            if (!document.write()) continue;
            SCOPED_TRACE(file.path().string());
            expectRoundTrip(text);
            ++seeds;
        }
    }
    // Skipping could otherwise leave nothing tested and still pass, for instance when the folder
    // names no longer match.
    EXPECT_GE(seeds, 6u);
    const char* tricky[] = {
        R"({"a":{"":{"- x":["- y",{"? q":"| r",">":"&a *b !c %d @e `f"}]}}})",
        R"([[["deep"]],[[]],[{}],{"k":[[1],[2,[3]]]}])",
        R"({"\"q\"":"'s'","'":"\"","\\":"\\\\","\u0001":"\u001f","é":"ü","tab\t":"\t"})",
        R"(["  lead","trail  ","a  b","- ","-","?","#","# c","a # c","a #c"])",
        R"({"n":[0,-0.5,1.5e300,123456789012345678901234567890,-9223372036854775808]})",
        R"(["true","FALSE","Yes","nO","oN","oFF","Null","~","y","Y","n","N",""])",
        R"(["1","-1","+1","1.","1e3","0x1f","0o7","0b1","1_0",".5","inf","-Infinity","NaN"])",
        R"({"2024-01-01":"12:30:00","x:y":"a: b","[a]":"{b}","a,b":"c,d"})",
        R"(["---","...","--- a","... b","%YAML","<<","=","!tag","&anchor","*alias"])",
        R"({"line\nbreak":"a\r\nb","u2028":"a\u2028b","nel":"a\u0085b","bom":"\ufeffx"})",
    };
    for (const char* json : tricky) expectRoundTrip(json);
}

// Each level writes into the one result instead of copying its block up through every level
// above: a deep document under long keys converts in time with the size of the result.
TEST(YAMLToolTest, DeepDocumentsWriteInOnePass) {
    const std::string key(500, 'k');
    std::string doc;
    // Builds 200 nested objects under 500-character keys, with a list of 3002 items at the bottom.
    // Copying the text at every level would multiply the work by the depth.
    for (int i = 0; i < 200; ++i) doc += "{\"" + key + "\":";
    doc += "[{\"a\":1},[2]";
    for (int i = 0; i < 3000; ++i) doc += ",3";
    doc += ']';
    doc.append(200, '}');
    const std::string yaml = run(doc, "toYAML");
    // The key of level 200 is indented by 199 × 2 = 398 spaces, so the list below it starts at
    // 400.
    const std::string deepest(400, ' ');
    EXPECT_EQ(yaml.substr(0, key.size() + 2), key + ":\n");
    EXPECT_NE(yaml.find("\n" + deepest + "- a: 1\n" + deepest + "-\n" + deepest + "  - 2\n" +
                        deepest + "- 3\n"),
              std::string::npos);
    // There are 200 key lines and 3003 list lines: one for the object, two for the nested list and
    // 3000 for the numbers. The last line has no newline.
    EXPECT_EQ(std::count(yaml.begin(), yaml.end(), '\n'), 200 + 3003 - 1);  // lines less one
}

// Long documents convert as the same documents read whole: a filler makes every level above its
// place long, and the result is the short one's with the filler in.
TEST(YAMLToolTest, LongDocumentsConvertAsTheWhole) {
    const std::string filler(70000, 'x');
    // Replaces every FILL with the long filler. The search resumes behind the inserted text, so
    // the 70000 characters are not scanned again.
    auto filled = [&](std::string text) {
        for (std::size_t at = text.find("FILL"); at != std::string::npos;
             at = text.find("FILL", at + filler.size()))
            text.replace(at, 4, filler);
        return text;
    };
    const char* json[] = {
        R"({"b":[1,{"x":1,"y":[]},[[2,"FILL"],{}]],"a":"x: y","":{"k":null},"é":-1.5e300})",
        R"([[1,2],[],{"z":{"y":{"x":"FILL"}},"a":[true,false,null]},"- dash","123"])",
        R"({"q\"r":{"long":"FILL","n":12345678901234567890123,"w":NaN,"i":-Infinity}})",
    };
    for (const char* shape : json)
        EXPECT_EQ(run(filled(shape), "toYAML"), filled(run(shape, "toYAML"))) << shape;
    const char* yaml[] = {
        "b:\n  - 1\n  - x: 1\n    y: []\n  - - FILL\n    - {k: 'v'}\na: \"x: y\"\n",
        // A repeated key keeps its last value; lists at their key's indentation.
        "a: 1\nb:\n- x\n- FILL\na: 2\nc: |\n  one\n  two\nd: >\n  three\n  four\n",
        "- id: 1\n  name: FILL\n  tags:\n    - a/b\n    - é\n  address:\n    city: Oslo\n"
        "- id: 2\n  name: user\n  id: 3\n-\n  - [1, 2]\n- 'FILL'\n- ~\n",
        "k: v # note\n'q: r': \"s\"\nlist:\n  -\n  - - 1\n    - FILL\n",
    };
    for (const char* shape : yaml)
        EXPECT_EQ(run(filled(shape), "toJSON"), filled(run(shape, "toJSON"))) << shape;
    // Faults and numbers JSON has no form for, named as in a short document.
    const char* faults[] = {
        "a: FILL\nb\n",       "a: FILL\n   b: 2\n",
        "- FILL\n- n: nan\n", "a: [1, Infinity]\nb: FILL\n",
        "- x: FILL\n  y\n",
    };
    for (const char* shape : faults) {
        // The filler has no line breaks, so line numbers in the messages stay the same as in the
        // short document.
        EXPECT_EQ(errorOf(filled(shape), "toJSON"), errorOf(shape, "toJSON")) << shape;
        // Without this check the comparison above would also pass if neither document raised an
        // error.
        EXPECT_NE(errorOf(shape, "toJSON"), "(no error)") << shape;
    }
}

}  // namespace
