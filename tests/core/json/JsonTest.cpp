/*
 * Checks quorvant's Json class through its public calls: parsing strict JSON and JSON5, reading
 * integer text, comparing, writing, and rewriting text in one pass. Tables of inputs are run in
 * loops, with results compared by exact value or exact bytes. A refused input gives a result that
 * tests false, so several tests assert on it before dereferencing. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "core/json/Json.hpp"

using namespace quorvant;

TEST(Json, ReadsEveryKindOfValue) {
    auto v = Json::parse(
        R"( {"a": [1, -2.5e2, true, false, null], "b": {"c": "d\"\\\/\n\u00e9\ud83d\ude00"}} )");
    ASSERT_TRUE(v);
    const Json::Array& a = *v->find("a")->array();
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(*a[0].number(), 1);
    EXPECT_EQ(*a[1].number(), -250);
    EXPECT_TRUE(*a[2].boolean());
    EXPECT_FALSE(*a[3].boolean());
    EXPECT_TRUE(a[4].isNull());
    EXPECT_EQ(*v->find("b")->find("c")->string(), "d\"\\/\n\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(v->find("missing"), nullptr);
}

TEST(Json, RefusesWhatIsNotStrictJson) {
    // Besides syntax slips, the list holds a number too large for a double (1e400), lone surrogate
    // escapes, and raw bytes that aren't UTF-8: a lead byte cut short, an encoded surrogate and an
    // overlong slash.
    const char* bad[] = {
        "",
        "   ",
        "{",
        "[1,]",
        "{\"a\":1,}",
        "{'a':1}",
        "[01]",
        "[1.]",
        "[.5]",
        "[+1]",
        "[1e]",
        "NaN",
        "[Infinity]",
        "[1e400]",
        "tru",
        "nul",
        "\"a",
        "\"\t\"",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\ud800\"",
        "\"\\udc00x\"",
        "[1] [2]",
        "{\"a\" 1}",
        "{1:2}",
        "// c\n1",
        "\"\xC3\"",
        "\"\xED\xA0\x80\"",
        "\"\xC0\xAF\"",
    };
    for (const char* text : bad) EXPECT_FALSE(Json::parse(text)) << text;
    Json::ParseError error;
    EXPECT_FALSE(Json::parse("[1, 2,, 3]", &error));
    // Offsets count from zero: in "[1, 2,, 3]" the second comma, found where a value should start,
    // is at 6.
    EXPECT_EQ(error.offset, 6u);
    EXPECT_FALSE(error.message.empty());
    // Tiny numbers read as zero rather than failing.
    EXPECT_EQ(*Json::parse("1e-400")->number(), 0);
}

TEST(Json, IntegersBeyond64BitsKeepTheirDigits) {
    const struct {
        const char* text;
        const char* digits;  // null: a 64-bit integer
        // The nearest double, so neighbours can share one: 9223372036854775807 rounds up to 2^63,
        // the same double as the next case.
        double approx;
    } cases[] = {
        {"9223372036854775807", nullptr, 9223372036854775807.0},
        {"-9223372036854775808", nullptr, -9223372036854775808.0},
        {"9223372036854775808", "9223372036854775808", 9223372036854775808.0},
        {"-9223372036854775809", "-9223372036854775809", -9223372036854775808.0},
        {"+0018446744073709551616", "18446744073709551616", 18446744073709551616.0},
        {"-00", nullptr, 0},
    };
    for (const auto& c : cases) {
        // A leading plus and leading zeros are accepted here and dropped from the kept digits,
        // though parse refuses "[+1]" and "[01]".
        const auto v = Json::fromIntegerText(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(*v->number(), c.approx) << c.text;
        if (c.digits) {
            ASSERT_NE(v->bigInteger(), nullptr) << c.text;
            EXPECT_EQ(*v->bigInteger(), c.digits);
            EXPECT_FALSE(v->isInteger());
        } else {
            EXPECT_TRUE(v->isInteger()) << c.text;
        }
    }
    // The last entry is a digit outside ASCII, which must not count as one.
    for (const char* bad : {"", "-", "+", "1.0", "1e3", " 1", "0x10", "١"})
        EXPECT_FALSE(Json::fromIntegerText(bad)) << bad;
    // Equal by exact value: distinct digits differ even where their doubles agree.
    const Json big = *Json::parse("18446744073709551616");
    EXPECT_EQ(big, *Json::parse("18446744073709551616"));
    // 18446744073709551617 is 2^64 + 1, which rounds to 2^64 as a double, so comparing through
    // number() would wrongly call these equal.
    EXPECT_FALSE(big == *Json::parse("18446744073709551617"));
    EXPECT_EQ(big, Json(18446744073709551616.0));
    EXPECT_FALSE(*Json::parse("18446744073709551617") == Json(18446744073709551616.0));
    EXPECT_EQ(*Json::parse("[1" + std::string(400, '0') + "]")->write(),
              "[1" + std::string(400, '0') + "]");
    // Past the range of a double the approximation stops at the largest finite value instead of
    // becoming infinite.
    EXPECT_EQ(*Json::parse("-1" + std::string(400, '0'))->number(), -DBL_MAX);
}

// The one-pass rewrite gives the very text that reading and writing give, and gives up where
// that takes the whole value.
TEST(Json, RewriteMatchesReadingAndWriting) {
    // An object of 40 keys, k0 to k39, to exercise the repeated-key check on large objects as well
    // as small ones.
    const std::string many = [] {
        std::string out = "{";
        for (int i = 0; i < 40; ++i)
            out += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
        return out + "}";
    }();
    const std::string texts[] = {
        R"( {"a": [1, -2.5e2, true, false, null], "b": {"c": "d\"\\\/\n\u00e9\ud83d\ude00"}} )",
        R"([[], {}, [[]], {"a": {}}, "", "x/y", "é ü", 0, -0, 1.50, 1e2, 1e300, 5e-7, 123456789012345678901])",
        R"({"z": 1, "a": [{"y": null, "b": "tab\there"}]})",
        "{'a': 'it\\'s', b: [0x1F, .5, 5., +3, -0x10,], /* c */ \"c\": \"\\x41\\u0042\",}",
        "\"\\u2028 raw \u2028 and \x7f\"",
        "  42  ",
        many,
    };
    for (const auto& text : texts) {
        for (bool json5 : {false, true}) {
            const auto value = json5 ? Json::parseJson5(text) : Json::parse(text);
            // Form 0 is compact, form 1 is pretty with a tight colon, and form 2 is pretty with
            // escaped slashes.
            for (int form = 0; form < 3; ++form) {
                const Json::WriteOptions options{
                    .pretty = form > 0, .escapeSlashes = form == 2, .tightColon = form == 1};
                const auto rewritten = Json::rewrite(text, json5, options);
                // Text the parser refuses must be refused by rewrite too, as with the
                // single-quoted sample when json5 is false.
                if (!value) {
                    EXPECT_FALSE(rewritten) << text;
                    continue;
                }
                ASSERT_TRUE(rewritten) << text << " json5=" << json5 << " form=" << form;
                EXPECT_EQ(*rewritten, *value->write(options)) << text;
            }
        }
    }
    // Left to reading and writing: a repeated key (at any depth, in small and large objects),
    // a number without a JSON form, sorted keys, and a layout past its budget.
    const std::string repeated[] = {
        R"({"a":1,"b":{"x":1,"x":2}})",
        R"({"a\u0062":1,"ab":2})",
        many.substr(0, many.size() - 1) + ",\"k39\":0}",
        many.substr(0, many.size() - 1) + ",\"k3\":0}",
        // A long object within a long one keeps its own keys apart.
        many.substr(0, many.size() - 1) + ",\"in\":" + many + ",\"k7\":0}",
        many.substr(0, many.size() - 1) + ",\"in\":" + many.substr(0, many.size() - 1) +
            ",\"k20\":1}}",
    };
    for (const auto& text : repeated) {
        EXPECT_TRUE(Json::parse(text)) << text;
        EXPECT_FALSE(Json::rewrite(text, false, {})) << text;
    }
    // The same key in sibling objects, or in an outer and an inner one, is no repeat.
    EXPECT_TRUE(Json::rewrite(R"({"a":{"x":1},"b":{"x":1}})", false, {}));
    EXPECT_TRUE(
        Json::rewrite(many.substr(0, many.size() - 1) + ",\"in\":" + many + "}", false, {}));
    EXPECT_FALSE(Json::rewrite("[Infinity]", true, {}));
    EXPECT_EQ(*Json::rewrite("[Infinity, NaN]", true, {.nonFiniteWords = true}), "[Infinity,NaN]");
    EXPECT_FALSE(Json::rewrite("[1]", false, {.sortedKeys = true}));
    // [1] counts 1 for the array and 3 for its element.
    EXPECT_TRUE(Json::rewrite("[1]", false, {.pretty = true}, 4));
    // The budget is inclusive: 1 + 3 = 4 fits above, and 3 is one short. The compact form below
    // passes with that same 3.
    EXPECT_FALSE(Json::rewrite("[1]", false, {.pretty = true}, 3));
    EXPECT_TRUE(Json::rewrite("[1]", false, {}, 3));
}

TEST(Json, CapsNestingDepth) {
    // Deep enough that a parser recursing without a limit could exhaust the stack; it must end in
    // an ordinary error.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    Json::ParseError error;
    EXPECT_FALSE(Json::parse(deep, &error));
    EXPECT_EQ(error.message, "The JSON is nested too deeply.");
    const std::string ok =
        std::string(Json::kDefaultMaxDepth, '[') + std::string(Json::kDefaultMaxDepth, ']');
    EXPECT_TRUE(Json::parse(ok));
    // The limit itself is allowed, and one level more is refused.
    EXPECT_FALSE(Json::parse(std::string(Json::kDefaultMaxDepth + 1, '[') +
                             std::string(Json::kDefaultMaxDepth + 1, ']')));
}

TEST(Json, RepeatedKeysKeepTheirFirstPlaceAndLastValue) {
    auto v = Json::parse(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->object()->size(), 2u);
    EXPECT_EQ(v->object()->front().first, "b");
    EXPECT_EQ(*v->find("b")->number(), 3);
}

TEST(Json, PrettyLayoutWithSortedKeys) {
    Json v = Json::emptyObject();
    v.set("zeta", Json(Json::Array{1, "x/y", Json::emptyArray(), Json::emptyObject()}));
    v.set("alpha", Json(Json::Object{{"b", true}, {"a", nullptr}}));
    // Sorting reaches nested objects but leaves the value alone: the plain write below still gives
    // insertion order. Empty containers stay on one line even when pretty.
    EXPECT_EQ(*v.write({.pretty = true, .sortedKeys = true, .escapeSlashes = true}),
              "{\n"
              "  \"alpha\" : {\n"
              "    \"a\" : null,\n"
              "    \"b\" : true\n"
              "  },\n"
              "  \"zeta\" : [\n"
              "    1,\n"
              "    \"x\\/y\",\n"
              "    [],\n"
              "    {}\n"
              "  ]\n"
              "}");
    EXPECT_EQ(*v.write(), R"({"zeta":[1,"x/y",[],{}],"alpha":{"b":true,"a":null}})");
    EXPECT_EQ(*Json::emptyArray().write({.pretty = true}), "[]");
}

TEST(Json, WritesStringsAndNumbersThatReadBack) {
    struct Case {
        Json value;
        const char* text;
    } cases[] = {
        {Json("tab\there \"q\" \\ \x01 \xC3\xA9"), R"("tab\there \"q\" \\ \u0001 é")"},
        {Json(0.5), "0.5"},
        {Json(-3), "-3"},
        {Json(1e15), "1000000000000000"},
        {Json(787000000.125), "787000000.125"},
        {Json(1e300), "1e+300"},
        {Json(0.1 + 0.2), "0.30000000000000004"},
    };
    // Each text must match exactly and also parse back to an equal value, which is why 0.1 + 0.2
    // needs all 17 digits.
    for (const auto& c : cases) {
        auto text = c.value.write();
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.text);
        EXPECT_EQ(Json::parse(*text), c.value) << *text;
    }
    // One number without a JSON form fails the whole write, even inside an array.
    EXPECT_FALSE(Json(Json::Array{NAN}).write());
    EXPECT_FALSE(Json(INFINITY).write());
}
