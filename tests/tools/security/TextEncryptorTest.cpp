/*
 * Encrypts and decrypts text through the tool's two modes and checks the result or the error
 * sentence. Output differs from run to run, so the tests compare round trips, sizes and messages,
 * not fixed ciphertext.
 */
#include <gtest/gtest.h>

#include "core/util/Base64.hpp"
#include "tools/security/Crypto.hpp"
#include "tools/security/TextEncryptor.hpp"

using namespace quorvant;

namespace {

std::string run(const std::string& text, const std::string& mode,
                const std::string& password = "pw") {
    return TextEncryptor().run(text, mode, Params{{"password", password}});
}

std::string failure(const std::string& text, const std::string& mode = "decrypt",
                    const std::string& pw = "pw") {
    try {
        run(text, mode, pw);
    } catch (const ToolError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(TextEncryptor, Declaration) {
    TextEncryptor tool;
    EXPECT_FALSE(tool.runsLive());
    // Stays false if there is no password parameter or it has another kind.
    bool secret = false;
    for (const ToolParameter& p : tool.parameters())
        if (p.id == "password") secret = std::holds_alternative<ToolParameter::Secret>(p.kind);
    EXPECT_TRUE(secret);
    EXPECT_EQ(tool.defaultParams()["password"], "");
}

TEST(TextEncryptor, RoundTripsTextExactly) {
    const std::string text = "  line one\nzwei — drei ✓\n";
    auto a = run(text, "encrypt");
    auto b = run(text, "encrypt");
    // The same text and password must not give the same output twice.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find('\n'), std::string::npos);
    EXPECT_EQ(run(a, "decrypt"), text);
    // Surrounding spaces and line breaks are fine; a string broken inside is not.
    EXPECT_EQ(run("\n  " + b + " \r\n", "decrypt"), text);
    // The break falls after 20 characters, a whole number of Base64 groups, and is still refused.
    EXPECT_EQ(failure(b.substr(0, 20) + "\n" + b.substr(20)), "Input isn’t Base64.");
    EXPECT_EQ(failure("not base64!"), "Input isn’t Base64.");
}

TEST(TextEncryptor, EmptyTextEncryptsToA49ByteEnvelope) {
    auto sealed = run("", "encrypt");
    // Base64 writes 4 characters for each 3 bytes begun: 49 bytes make 17 groups, 68 characters.
    EXPECT_EQ(sealed.size(), 68u);
    EXPECT_EQ(run(sealed, "decrypt"), "");
}

TEST(TextEncryptor, FailuresCarryTheirMessages) {
    auto sealed = run("secret", "encrypt");
    EXPECT_EQ(failure(sealed, "decrypt", "other"), "Wrong password, or the data was changed.");
    EXPECT_EQ(failure(""), "Not something Quorvant encrypted.");
    // Valid Base64 and longer than the smallest envelope, so the content itself is refused.
    EXPECT_EQ(failure(base64::encode(std::string(80, 'x'))), "Not something Quorvant encrypted.");
    try {
        run("x", "shout");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unknownMode);
        EXPECT_EQ(e.payload(), "shout");
    }
}

TEST(TextEncryptor, EmptyPasswordIsAPromptNotAFailure) {
    // The unknown mode is in the list because the password is checked before the mode.
    for (const char* mode : {"encrypt", "decrypt", "shout"})
        EXPECT_EQ(run("anything", mode, ""), "Enter a password.");
}

TEST(TextEncryptor, InvalidUtf8IsReplaced) {
    const std::string raw = "ok\xFF";
    // Calls the cipher directly, so that the invalid byte is inside the envelope and only
    // decryption has to deal with it.
    auto env = Crypto::encrypt(crypto::bytesOf(raw), "pw");
    EXPECT_EQ(run(base64::encode(env), "decrypt"), "ok\xEF\xBF\xBD");
}
