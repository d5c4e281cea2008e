#include <gtest/gtest.h>

#include "tools/security/BasicAuthTool.hpp"

using namespace quorvant;

namespace {

std::string build(const std::string& user, const std::string& pass) {
    return BasicAuthTool().run("", "build", Params{{"user", user}, {"pass", pass}});
}

std::string decode(const std::string& text) {
    return BasicAuthTool().run(text, "decode", Params{});
}

std::string failure(const std::string& text) {
    try {
        decode(text);
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(BasicAuthTool, Declaration) {
    BasicAuthTool tool;
    EXPECT_FALSE(tool.needsInput());
    EXPECT_EQ(tool.inputKind().kind, InputKind::Kind::text);
    EXPECT_FALSE(tool.parameters()[1].showsIn("decode"));
}

TEST(BasicAuthTool, BuildsTheHeader) {
    EXPECT_EQ(build("", ""), "Authorization: Basic Og==");
    EXPECT_EQ(build("Aladdin", "open sesame"), "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(BasicAuthTool, DecodesWhatItBuilt) {
    struct Case {
        const char* user;
        const char* pass;
    } cases[] = {{"Aladdin", "open sesame"}, {"", "p"}, {"u", "a:b:c"}, {"ünï", ""}};
    for (const auto& c : cases) {
        const std::string header = build(c.user, c.pass);
        const std::string expected = std::string("Username  ") + c.user + "\nPassword  " + c.pass;
        const std::string value = header.substr(std::string("Authorization: Basic ").size());
        for (const std::string& input :
             {header, "Basic " + value, value, "  \n" + header + "\r\n "}) {
            EXPECT_EQ(decode(input), expected) << input;
        }
    }
    EXPECT_EQ(decode("dXNlcg=="), "Username  user\nPassword  ");
}

TEST(BasicAuthTool, LeavesTheWordBasicInsideTheValue) {
    // "aAABasic" is the Base64 of a valid UTF-8 text; only a leading scheme word is dropped.
    EXPECT_EQ(decode("Authorization: Basic aAABasic"),
              std::string("Username  h\0\x01j\xC8\x9C", 16) + "\nPassword  ");
    EXPECT_EQ(decode("aAABasic"), std::string("Username  h\0\x01j\xC8\x9C", 16) + "\nPassword  ");
}

TEST(BasicAuthTool, RefusesWhatIsNotAValue) {
    for (const char* bad : {"QWxhZGRp\nbjpvcGVuIHNlc2FtZQ==", "%%%", "/w==", "Bearer abc"}) {
        EXPECT_EQ(failure(bad), "Not a Basic auth value.") << bad;
    }
}
