#include <gtest/gtest.h>

#include "tools/data/JSONExtras.hpp"

using namespace quorvant;

namespace {

std::string run(const std::string& input, const std::string& mode, Params params = {}) {
    return JSONExtras().run(input, mode, JSONExtras().mergedParams(params));
}

std::string errorOf(const std::string& input, const std::string& mode, Params params = {}) {
    try {
        run(input, mode, std::move(params));
    } catch (const ToolError& e) {
        return e.what();
    }
    return "(no error)";
}

const char* kDoc = R"({"b":{"c":[1,2]},"a":"x"})";

TEST(JSONExtrasTest, TreeAndFlatten) {
    EXPECT_EQ(run(kDoc, "tree"),
              "{2}\n├─ a: \"x\"\n└─ b {1}\n   └─ c [2]\n      ├─ 0: 1\n      └─ 1: 2");
    EXPECT_EQ(run("{\"a\":[{\"x\":1},2],\"b\":3}", "tree"),
              "{2}\n├─ a [2]\n│  ├─ 0 {1}\n│  │  └─ x: 1\n│  └─ 1: 2\n└─ b: 3");
    EXPECT_EQ(run("7", "tree"), ": 7");
    EXPECT_EQ(run(kDoc, "flatten"), "{\n  \"a\": \"x\",\n  \"b.c[0]\": 1,\n  \"b.c[1]\": 2\n}");
    EXPECT_EQ(run("[true,{}]", "flatten"), "{\n  \"[0]\": true,\n  \"[1]\": {}\n}");
    EXPECT_EQ(run("\"s/t\"", "flatten"), "{\n  \"\": \"s/t\"\n}");
}

// A document that is an array is flattened an element at a time; the lines are those of the
// whole document's, whatever the elements hold.
TEST(JSONExtrasTest, AnArrayFlattensAsAWhole) {
    const struct {
        const char* input;
        const char* output;
    } cases[] = {
        {R"([{"b":1,"a":"x, ]"},[],[[]],"s\"]",{"c":{"d":[1,{}]}}])",
         "{\n  \"[0].a\": \"x, ]\",\n  \"[0].b\": 1,\n  \"[1]\": [],\n  \"[2][0]\": [],\n"
         "  \"[3]\": \"s\\\"]\",\n  \"[4].c.d[0]\": 1,\n  \"[4].c.d[1]\": {}\n}"},
        // JSON5: comments, single quotes, bare keys, a trailing comma, hexadecimal and NaN.
        {"[ /* first */ {k: 'v,}'}, 0x10, NaN, // last\n ]",
         "{\n  \"[0].k\": \"v,}\",\n  \"[1]\": 16,\n  \"[2]\": NaN\n}"},
        {"[]", "{\n  \"\": []\n}"},
        // A key given twice is read with the whole document.
        {R"([{"a":1,"a":2}])", "{\n  \"[0].a\": 2\n}"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.input, "flatten"), c.output) << c.input;
    EXPECT_EQ(errorOf("[1, 2", "flatten").rfind("Invalid", 0),
              errorOf("[1, 2", "validate").rfind("Invalid", 0));
    EXPECT_NE(errorOf("[1, 2", "flatten"), "(no error)");
    EXPECT_NE(errorOf("[1 2]", "flatten"), "(no error)");
}

TEST(JSONExtrasTest, UnflattenRebuildsWhatFlattenTookApart) {
    const std::string flat = run(kDoc, "flatten");
    EXPECT_EQ(run(flat, "unflatten"),
              "{\n  \"a\" : \"x\",\n  \"b\" : {\n    \"c\" : [\n      1,\n      2\n    ]\n  }\n}");
    EXPECT_EQ(run(run("42", "flatten"), "unflatten"), "42");
    EXPECT_EQ(run("{\"list[2]\":true}", "unflatten"),
              "{\n  \"list\" : [\n    null,\n    null,\n    true\n  ]\n}");
    EXPECT_EQ(run("{\"$.a['b']\":1,\"a.c\":2}", "unflatten"),
              "{\n  \"a\" : {\n    \"b\" : 1,\n    \"c\" : 2\n  }\n}");
}

TEST(JSONExtrasTest, UnflattenRefusesWhatCannotBeBuilt) {
    const struct {
        const char* input;
        const char* message;
    } cases[] = {
        {"[1]", "Expected a flat object of path keys."},
        {"{\"a[999999999999]\":1}", "The key “a[999999999999]” has an index above 100000."},
        {"{\"a[-1]\":1}", "The key “a[-1]” has a negative index, which has no place in an array."},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.input, "unflatten"), c.message) << c.input;
    std::string many = "{";
    for (int i = 0; i < 20; ++i)
        many.append(i ? ",\"k" : "\"k").append(std::to_string(i)).append("[99999]\":1");
    EXPECT_EQ(errorOf(many + "}", "unflatten"),
              "The key “k10[99999]” makes the arrays too long to build.");
    std::string deep = "{\"";
    for (int i = 0; i < 300; ++i) deep += "a.";
    // The key is quoted by its first 80 characters.
    EXPECT_EQ(errorOf(deep + "\":1}", "unflatten"),
              "The key “" + deep.substr(2, 80) + "…” is nested too deeply.");
}

TEST(JSONExtrasTest, QueryPaths) {
    const std::string users =
        R"({"users":[{"name":"a","email":"a@x"},{"name":"b"},{"name":"c","email":"c@x"}]})";
    const struct {
        const char* path;
        const char* output;
    } cases[] = {
        {"users.*.email", "[\n  \"a@x\",\n  \"c@x\"\n]"},
        {"$.users[0].name", "\"a\""},
        {"users.0.name", "\"a\""},
        {"$['users'][1]['name']", "\"b\""},
        {"users[-1]", "{\n  \"email\" : \"c@x\",\n  \"name\" : \"c\"\n}"},
        {"users[9]", "No match."},
        {"users[-4]", "No match."},
        {"users.x", "No match."},
        {"users.0.name.more", "No match."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(users, "query", {{"path", c.path}}), c.output) << c.path;
    EXPECT_EQ(run("{\"0\":5}", "query", {{"path", "0"}}), "5");
    EXPECT_EQ(run("[1]", "query", {{"path", " $ "}}), "[\n  1\n]");
}

TEST(JSONExtrasTest, DiffAndValidate) {
    EXPECT_EQ(run("{\"a\":1,\"b\":2}", "diff", {{"other", "{\"a\":1,\"b\":3,\"c\":4}"}}),
              "~ b: 2 → 3\n+ c: 4");
    EXPECT_EQ(run("{\"a\":1,\"b\":2}", "diff", {{"other", "{\"b\":2,\"a\":1}"}}), "Identical.");
    EXPECT_EQ(run("{\"a\":1}", "diff"), "- a: 1\n+ : null");
    EXPECT_EQ(run("{\"b\":1,\"d\":2}", "diff", {{"other", "{\"a\":1,\"c\":2,\"d\":3}"}}),
              "- b: 1\n~ d: 2 → 3\n+ a: 1\n+ c: 2");
    EXPECT_EQ(run("{\"a\":[1,2],\"b\":{}}", "validate"),
              "Valid JSON · object with 2 keys · 3 leaf values");
    EXPECT_EQ(run("7", "validate"), "Valid JSON · value · 1 leaf values");
    EXPECT_EQ(run("[1,[2,3]]", "validate"), "Valid JSON · array of 2 · 3 leaf values");
}

// Two ids that a double cannot tell apart are still two different values.
TEST(JSONExtrasTest, LongIntegersStayExact) {
    const std::string a = R"({"id":18446744073709551617,"n":[1,99999999999999999999]})";
    const std::string b = R"({"id":18446744073709551616,"n":[1,99999999999999999999]})";
    EXPECT_EQ(run(a, "diff", {{"other", b}}), "~ id: 18446744073709551617 → 18446744073709551616");
    EXPECT_EQ(run(a, "diff", {{"other", a}}), "Identical.");
    EXPECT_EQ(run(a, "flatten"),
              "{\n  \"id\": 18446744073709551617,\n  \"n[0]\": 1,\n  \"n[1]\": "
              "99999999999999999999\n}");
    EXPECT_EQ(run(run(a, "flatten"), "unflatten"),
              "{\n  \"id\" : 18446744073709551617,\n  \"n\" : [\n    1,\n    "
              "99999999999999999999\n  ]\n}");
    EXPECT_EQ(run(a, "query", {{"path", "n[1]"}}), "99999999999999999999");
    EXPECT_EQ(
        run(a, "tree"),
        "{2}\n├─ id: 18446744073709551617\n└─ n [2]\n   ├─ 0: 1\n   └─ 1: 99999999999999999999");
}

TEST(JSONExtrasTest, BlankInputAndFaults) {
    EXPECT_EQ(run(" \n\t\r\n", "nosuchmode"), "");
    EXPECT_EQ(errorOf("{", "nosuchmode"), "Expected a key in quotes at line 1, column 2.");
    EXPECT_EQ(errorOf("{}", "nosuchmode"), "Unknown mode “nosuchmode”.");
    EXPECT_EQ(errorOf("{}", "diff", {{"other", "[1,"}}),
              "Unexpected end of the text at line 1, column 4.");
    // JSON5 input is read; what JSON cannot carry is shown in its JSON5 form.
    EXPECT_EQ(run("{a: Infinity}", "flatten"), "{\n  \"a\": Infinity\n}");
}

// Every path and tree line repeats what lies above it: a small document nested deep under long
// keys would spell out gigabytes. It is refused; counting its leaves needs no paths.
TEST(JSONExtrasTest, DeepDocumentsAreBounded) {
    const std::string key(1000, 'k');
    std::string doc;
    for (int i = 0; i < 200; ++i) doc += "{\"" + key + "\":";
    doc += "[";
    for (int i = 0; i < 5000; ++i) doc += "1,";
    doc += "1]" + std::string(200, '}');
    EXPECT_EQ(run(doc, "validate"), "Valid JSON · object with 1 keys · 5001 leaf values");
    EXPECT_EQ(errorOf(doc, "flatten"), "The paths would be larger than 512 MB.");
    EXPECT_EQ(errorOf(doc, "diff", {{"other", "{}"}}), "The paths would be larger than 512 MB.");
    EXPECT_EQ(errorOf("{}", "diff", {{"other", doc}}), "The paths would be larger than 512 MB.");
    std::string wide = std::string(200, '[');
    for (int i = 0; i < 1000000; ++i) wide += "1,";
    wide += "1" + std::string(200, ']');
    EXPECT_EQ(errorOf(wide, "tree"), "The tree would be larger than 512 MB.");
}

}  // namespace

namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

}  // namespace

// A long document is read a piece at a time: its tree and summary are those the whole document
// read at once gives, which a short one with the same shape shows.
TEST(JSONExtrasTest, ALongDocumentReadsAsTheWhole) {
    const std::string filler(70000, 'x');
    const char* shapes[] = {
        // Keys that sort otherwise as written, escapes and all; JSON5 around them.
        R"({"a#":1, /* note */ "a\"b":[2,{k:'v'}],'a!':3,"z":"FILL"})",
        R"({"b":["FILL",{"c":1},[]],"a":[],"\u00e9":{"d":[true,null]}})",
        R"([{"id":1,"s":"FILL"},[[["FILL"],2]],{"x":{"y":{"z":"FILL"}}},-0.5,1e10])",
        R"([1,2,{"long":"FILL","n":12345678901234567890123}])",
    };
    for (const char* shape : shapes) {
        const std::string longer = replaced(shape, "FILL", filler);
        for (const char* mode : {"tree", "validate"})
            EXPECT_EQ(run(longer, mode), replaced(run(shape, mode), "FILL", filler))
                << mode << " " << shape;
        for (const char* path :
             {"$", "*", "*.*", "[1]", "[-1]", "b", "b[0]", "*.d[1]", "\u00e9", "a\"b", "[9]"})
            EXPECT_EQ(run(longer, "query", {{"path", path}}),
                      replaced(run(shape, "query", {{"path", path}}), "FILL", filler))
                << path << " " << shape;
    }
    // The count of an array's elements and of a long object's members.
    std::string many = "[";
    for (int i = 0; i < 20000; ++i) many += std::to_string(i) + ",";
    EXPECT_EQ(run(many + "{}]", "validate"), "Valid JSON · array of 20001 · 20001 leaf values");
    const std::string tree = run(many + "{}]", "tree");
    EXPECT_EQ(tree.substr(0, 20), "[20001]\n├─ 0: 0\n");
    const std::string last = "\n└─ 20000 {0}";
    EXPECT_EQ(tree.substr(tree.size() - last.size()), last);
}

namespace {

// A filler that makes a document long enough to be read a piece at a time, at every level
// above the place it stands.
const std::string kFiller(70000, 'x');

// A shape's text with its filler in, beside its text with the filler's place kept short.
std::string filled(const std::string& shape) {
    return replaced(shape, "FILL", kFiller);
}

}  // namespace

// Compare and unflatten of long documents give what the same documents read whole give, paths
// that go on where another ends and places shared by two keys included.
TEST(JSONExtrasTest, LongDocumentsCompareAndUnflattenAsTheWhole) {
    const struct {
        const char* left;
        const char* right;
    } pairs[] = {
        {R"({"a":1,"b":{"c":[1,2,"FILL"]}})", R"({"a":2,"b":{"c":[1,3]},"d":null})"},
        // Twelve elements: "[10]" and "[11]" come before "[2]" among the paths.
        {R"([0,1,2,3,4,5,6,7,8,9,10,"FILL"])", R"([0,1,2,3,4,5,6,7,8,9,"y",11,12])"},
        // "a" and "a.b" and "a[0]" mingle; "a.b" is a path twice, its first value counting.
        {R"({"a":{"b":1,"z":"FILL","c":[]},"a.b":2,"a.c":{},"a-":3,"a[0]":4,"a/":{"k":5}})",
         R"({"a.b":1,"a":{"b":2,"z":0},"a0":[[1],{"q":{}}]})"},
        // Empty keys: under the top they leave the path empty, so keys follow without a dot.
        {R"({"":{"":{"a":"FILL"},"b":[1]},"a":2,"b[0]":1})", R"({"":{"a":1},"c":true})"},
        // Escapes, non-ASCII keys, numbers as the writer writes them, JSON5 around them.
        {R"({"a\"b":1e2,"é":[-0.0,1.50],'k':{u:'v'}, /* note */ "t":"FILL"})",
         R"({"a\"b":100,"é":[0,1.5],"k":{"u":"w"}})"},
        {R"({"big":12345678901234567890123,"n":null,"s":"FILL"})", "7"},
    };
    for (const auto& pair : pairs) {
        const std::string left = pair.left;
        const std::string right = pair.right;
        for (const auto& [a, b] : {std::pair(left, right), std::pair(right, left)}) {
            EXPECT_EQ(run(filled(a), "diff", {{"other", filled(b)}}),
                      replaced(run(a, "diff", {{"other", b}}), "FILL", kFiller))
                << a << " against " << b;
        }
        EXPECT_EQ(run(filled(left), "diff", {{"other", filled(left)}}), "Identical.");
        EXPECT_EQ(run(filled(left), "diff"), replaced(run(left, "diff"), "FILL", kFiller));
    }
    const char* flat[] = {
        R"({"u.name":"FILL","u.tags[2]":"a","u.address.city":"Oslo","v":[1,{"b":2,"a":1}]})",
        // Indexes by value, "01" and "1" one place; a document that is an array.
        R"({"[1].x":"FILL","[01].y":2,"[10]":3,"[3]":{}})",
        R"({"$.a[0]['b']":"FILL","a[0].c":[],"a[1]":null,"b":{"c":1},"é.ü":"ß","q\"r.s":1})",
        // Places shared or nested: placing one after another decides.
        R"({"a":{"x":1},"a.y":"FILL","b[1]":2,"b":[5]})",
        R"({"a.b":1,"a.b.c":"FILL"})",
        R"({"a[0]":1,"a.b":"FILL"})",
        R"({"a":1,"a":"FILL"})",
        R"({"":"FILL","a":1})",
    };
    for (const std::string shape : flat) {
        EXPECT_EQ(run(filled(shape), "unflatten"),
                  replaced(run(shape, "unflatten"), "FILL", kFiller))
            << shape;
    }
    // What placing refuses, named as a short document names it.
    for (
        const std::string shape :
        {R"({"a[-1]":"FILL"})", R"({"a[100001]":"FILL"})",
         R"({"b":"FILL","a[99999]":1,"c[99999]":1,"d[99999]":1,"e[99999]":1,"f[99999]":1,"g[99999]":1,"h[99999]":1,"i[99999]":1,"j[99999]":1,"k[99999]":1,"l[99999]":1})"}) {
        EXPECT_EQ(errorOf(filled(shape), "unflatten"), errorOf(shape, "unflatten")) << shape;
        EXPECT_NE(errorOf(shape, "unflatten"), "(no error)") << shape;
    }
    EXPECT_EQ(run(filled(R"({"b.c[1]":"FILL","a":1})"), "unflatten"),
              "{\n  \"a\" : 1,\n  \"b\" : {\n    \"c\" : [\n      null,\n      \"" + kFiller +
                  "\"\n    ]\n  }\n}");
}
