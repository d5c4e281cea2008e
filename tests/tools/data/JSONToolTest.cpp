#include <gtest/gtest.h>

#include "TestSupport.hpp"

#include "tools/data/JSONTool.hpp"
#include "tools/data/YAMLTool.hpp"

using namespace quorvant;

namespace {

std::string run(const std::string& input, const std::string& mode) {
    return JSONTool().run(input, mode, Params{});
}

std::string errorOf(const std::string& input, const std::string& mode) {
    return quorvant::testing::errorMessage([&] { run(input, mode); });
}

TEST(JSONToolTest, WritesTheThreeForms) {
    struct Case {
        const char* input;
        const char* mode;
        const char* output;
    };
    const Case cases[] = {
        {R"({"b":1,"a":[1,2]})", "sort", "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": 1\n}"},
        {R"({"b":1,"a":[1,2]})", "format", "{\n  \"b\": 1,\n  \"a\": [\n    1,\n    2\n  ]\n}"},
        {R"({ "a" : 1 , "b" : [ true , null ] })", "minify", R"({"a":1,"b":[true,null]})"},
        {R"({"a\"b":1})", "format", "{\n  \"a\\\"b\": 1\n}"},
        {R"(["x : y"])", "format", "[\n  \"x : y\"\n]"},
        {R"({"k":"x : y"})", "sort", "{\n  \"k\": \"x : y\"\n}"},
        {R"({"u":"a/b","é":"ü"})", "minify", R"({"u":"a/b","é":"ü"})"},
        {R"({"u":"a\/b"})", "format", "{\n  \"u\": \"a/b\"\n}"},
        {"42", "format", "42"},
        {"  42 \n", "minify", "42"},
        {"42", "sort", "42"},
        {"\"s\"", "minify", "\"s\""},
        {"{a: 1, // note\n}", "minify", R"({"a":1})"},
        {"{'a': 'b', /* c */ \"n\": [0x1F, .5, 5., +3,],}", "minify",
         R"({"a":"b","n":[31,0.5,5,3]})"},
        {"12345678901234567890", "minify", "12345678901234567890"},
        {"9007199254740993", "minify", "9007199254740993"},
        {"[1.50, 1e2, 0.1, -0.0]", "minify", "[1.5,100,0.1,0]"},
        {"{}", "format", "{}"},
        {"{\"a\":[]}", "format", "{\n  \"a\": []\n}"},
        {"{\"z\":{\"b\":1,\"a\":2}}", "sort", "{\n  \"z\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.input, c.mode), c.output) << c.input << " " << c.mode;
}

// An integer beyond 64 bits is data (an id, an account number): rounding it through a double
// would quietly write another number.
TEST(JSONToolTest, IntegersKeepEveryDigit) {
    const std::string forty = "1234567890123456789012345678901234567890";
    struct Case {
        std::string input;
        const char* mode;
        std::string output;
    };
    const Case cases[] = {
        {"[18446744073709551615]", "minify", "[18446744073709551615]"},
        {"[-18446744073709551616, 9223372036854775807, -9223372036854775808]", "minify",
         "[-18446744073709551616,9223372036854775807,-9223372036854775808]"},
        {"{\"n\":9223372036854775808}", "format", "{\n  \"n\": 9223372036854775808\n}"},
        {"{\"b\":" + forty + ",\"a\":-" + forty + "}", "sort",
         "{\n  \"a\": -" + forty + ",\n  \"b\": " + forty + "\n}"},
        {"1" + std::string(400, '0'), "minify", "1" + std::string(400, '0')},
        // JSON5 forms come out as plain JSON integers.
        {"[+18446744073709551616, 0x1FFFFFFFFFFFFFFFF, -0x10000000000000000]", "minify",
         "[18446744073709551616,36893488147419103231,-18446744073709551616]"},
        // Fractions and exponents are still numbers written from their value.
        {"[18446744073709551615.0, 1e19]", "minify", "[18446744073709551616,10000000000000000000]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.input, c.mode), c.output) << c.input << " " << c.mode;
}

TEST(JSONToolTest, ReportsFaultsBeforeLookingAtTheMode) {
    EXPECT_EQ(errorOf("{\"a\":1}", "pretty"), "Unknown mode “pretty”.");
    EXPECT_EQ(errorOf("{\"a\":", "pretty").rfind("Invalid JSON. ", 0), 0u);
    EXPECT_EQ(errorOf("", "format").rfind("Invalid JSON.", 0), 0u);
    EXPECT_EQ(errorOf("[1,}", "format"), "Invalid JSON. Unexpected character at line 1, column 4.");
    EXPECT_EQ(errorOf("{\"a\":1}", "Format"), "Unknown mode “Format”.");
    // JSON has no form for these; the run fails instead of writing something unreadable.
    EXPECT_EQ(errorOf("[Infinity]", "minify"), "JSON has no form for Infinity or NaN.");
    EXPECT_EQ(errorOf("NaN", "format"), "JSON has no form for Infinity or NaN.");
}

TEST(JSONToolTest, DeepNestingIsRefusedNotOverflowed) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(errorOf(deep, "format").rfind("Invalid JSON. The JSON is nested too deeply", 0), 0u);
    const std::string fine = std::string(200, '[') + std::string(200, ']');
    EXPECT_EQ(run(fine, "minify"), fine);
}

// Nesting repeats its indentation on every line: a long array 250 levels down would be laid
// out in more than 512 MB, and is refused.
TEST(JSONToolTest, DeepLayoutIsBounded) {
    std::string doc(250, '[');
    for (int i = 0; i < 1100000; ++i) doc += "1,";
    doc += "1" + std::string(250, ']');
    EXPECT_EQ(errorOf(doc, "format"), "The result would be larger than 512 MB.");
    EXPECT_EQ(quorvant::testing::errorMessage([&] { YAMLTool().run(doc, "toYAML", Params{}); }),
              "The result would be larger than 512 MB.");
}

// A long document is sorted a piece at a time: the text is the one sorting it whole gives, as a
// short one of the same shape shows; what sorting whole refuses is refused still.
TEST(JSONToolTest, ALongDocumentSortsAsTheWhole) {
    const std::string filler(70000, 'x');
    const auto filled = [&](std::string text) {
        for (std::size_t at = text.find("FILL"); at != std::string::npos; at = text.find("FILL"))
            text.replace(at, 4, filler);
        return text;
    };
    for (const char* shape :
         {R"({"b":[{"z":1,"a":"FILL"},[]],"a\"q":{"y/z":null,"x":"FILL"},"a!":2})",
          R"([{"k":"FILL","j":[1.5,-0,1e10]},"FILL",{}])"}) {
        EXPECT_EQ(run(filled(shape), "sort"), filled(run(shape, "sort"))) << shape;
    }
    EXPECT_EQ(errorOf(filled(R"([NaN,"FILL"])"), "sort"), "JSON has no form for Infinity or NaN.");
}

}  // namespace
