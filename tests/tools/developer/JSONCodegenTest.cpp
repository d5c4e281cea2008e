/*
 * Feeds small JSON samples to JSONCodegen and compares the complete text it writes as TypeScript,
 * Swift or JSON Schema. The tests go through run, which makes a new tool for each call and merges
 * the parameters first, so nothing carries over between calls. Output is compared character for
 * character, so a change to indentation, key order or blank lines breaks these tests. Unreadable
 * input has to raise a ToolError with one fixed message, whichever mode was asked for.
 */
#include <gtest/gtest.h>

#include "tools/developer/JSONCodegen.hpp"

using namespace quorvant;

namespace {

std::string run(const std::string& input, const std::string& mode, Params params = {}) {
    JSONCodegen tool;
    return tool.run(input, mode, tool.mergedParams(params));
}

const char* kSample =
    R"({"id":1,"name":"x","tags":["t"],"address":{"city":"c","zip":null},"scores":[1.5]})";

TEST(JSONCodegenTest, TypeScriptAndSwift) {
    // Fields come out in alphabetical order, not input order, and the nested object becomes a type
    // of its own after the one that refers to it.
    EXPECT_EQ(run(kSample, "ts"),
              "export interface Root {\n  address: Addres;\n  id: number;\n  name: string;\n"
              "  scores: number[];\n  tags: string[];\n}\n\n"
              "export interface Addres {\n  city: string;\n  zip: null;\n}");
    // Swift output tells whole numbers from fractions: id 1 becomes Int and the score 1.5 becomes
    // Double. A null shows no type, so zip falls back to an optional String.
    EXPECT_EQ(
        run(kSample, "swift"),
        "struct Root: Codable {\n    let address: Addres\n    let id: Int\n    let name: String\n"
        "    let scores: [Double]\n    let tags: [String]\n}\n\n"
        "struct Addres: Codable {\n    let city: String\n    let zip: String?\n}");
    // An undeclared mode writes TypeScript.
    EXPECT_EQ(run(kSample, "go"), run(kSample, "ts"));
}

// Of an array only the first element is described, however the rest of it reads; text that
// isn't JSON past the first element still fails.
TEST(JSONCodegenTest, AnArrayIsDescribedByItsFirstElement) {
    // The comma and bracket inside the string "x,]" must not end the first element early.
    EXPECT_EQ(run(R"( [ {"a":"x,]","b":[1]} , {"c":true} ] )", "ts"),
              "export interface Root {\n  a: string;\n  b: number[];\n}");
    // A repeated key keeps its last value, so a is a string here.
    EXPECT_EQ(run(R"([{"a":1,"a":"two"},2])", "ts"), "export interface Root {\n  a: string;\n}");
    EXPECT_EQ(run("[1.5, true]", "schema"),
              "{\n  \"items\" : {\n    \"type\" : \"number\"\n  },\n  \"type\" : \"array\"\n}");
    for (const char* broken : {"[{\"a\":1}, nope]", "[{\"a\":1},]", "[{\"a\":1}"}) {
        try {
            run(broken, "ts");
            // Reached only when run returns normally, so a missing error fails the test as well as
            // a wrong message.
            ADD_FAILURE() << broken << " was read";
        } catch (const ToolError& e) {
            EXPECT_STREQ(e.what(), "Invalid JSON.") << broken;
        }
    }
}

TEST(JSONCodegenTest, SamplesAndNames) {
    const struct {
        const char* input;
        const char* mode;
        const char* root;
        const char* output;
    } cases[] = {
        {R"([{"a":1},{"b":2}])", "ts", "Root", "export interface Root {\n  a: number;\n}"},
        {"42", "ts", "Answer", "type Answer = number;"},
        {"42", "swift", "Answer", "typealias Answer = Int"},
        {"4.5", "swift", "", "typealias Root = Double"},
        {R"(["a","b"])", "ts", "Root", "type Root = string;"},
        {"[]", "ts", "Root", "export interface Root {\n\n}"},
        {R"({"first-name":"a","$x":[]})", "ts", "Root",
         "export interface Root {\n  $x: unknown[];\n  \"first-name\": string;\n}"},
        {R"({"first-name":"a","$x":[]})", "swift", "Root",
         "struct Root: Codable {\n    let `$x`: [String]\n    let `first-name`: String\n}"},
        {R"({"root":{"a":1},"b":true})", "ts", "Root",
         "export interface Root {\n  b: boolean;\n  root: Root;\n}"},
        {R"({"users":[{"id":1,"users":[{"x":1}]}]})", "ts", "my data",
         "export interface MyData {\n  users: User[];\n}\n\nexport interface User {\n  id: "
         "number;\n  users: User[];\n}"},
    };
    // An empty root falls back to Root, and "my data" is turned into MyData.
    for (const auto& c : cases)
        EXPECT_EQ(run(c.input, c.mode, {{"root", c.root}}), c.output) << c.input << " " << c.mode;
}

TEST(JSONCodegenTest, SchemaAndFaults) {
    EXPECT_EQ(run(R"({"a":1})", "schema"),
              "{\n  \"properties\" : {\n    \"a\" : {\n      \"type\" : \"integer\"\n    }\n  },\n"
              "  \"required\" : [\n    \"a\"\n  ],\n  \"type\" : \"object\"\n}");
    // Only [1.5] shapes the inner items; the empty second array adds nothing.
    EXPECT_EQ(run(R"([[1.5],[]])", "schema"),
              "{\n  \"items\" : {\n    \"items\" : {\n      \"type\" : \"number\"\n    },\n"
              "    \"type\" : \"array\"\n  },\n  \"type\" : \"array\"\n}");
    for (const char* mode : {"ts", "swift", "schema"}) {
        for (const char* bad : {"", "{a:1}", "[1,", "NaN"}) {
            try {
                run(bad, mode);
                ADD_FAILURE() << bad;
            } catch (const ToolError& e) {
                EXPECT_STREQ(e.what(), "Invalid JSON.");
            }
        }
    }
}

}  // namespace
