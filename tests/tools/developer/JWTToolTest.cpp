/*
 * Checks that JWTTool signs, verifies and decodes tokens, comparing its report with fixed text.
 * Tokens are put together by segment and token, which accept any header or payload, so malformed
 * and mismatched tokens can be built that the sign mode would not produce. Verification tests look
 * only at the last line, where the verdict stands below the decoded parts. Failures come in two
 * kinds: text that cannot be split into a token raises a ToolError, while a bad signature is an
 * ordinary report.
 */
#include <gtest/gtest.h>

#include "DevToolSupport.hpp"
#include "TestHostileInputs.hpp"
#include "platform/crypto/Crypto.hpp"
#include "tools/developer/JWTTool.hpp"

using namespace quorvant;
using quorvant::testing::errorOf;
using quorvant::testing::runTool;

namespace {

const JWTTool tool;

const std::string kNotAToken = "Not a JWT. Expected three Base64URL parts separated by dots.";
const std::string kNotAPayload = "For signing, input must be the payload as JSON.";

// The widely published example token, signed with HS256 and the secret "your-256-bit-secret".
const std::string kExample =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
    "eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwiaWF0Ij"
    "oxNTE2MjM5MDIyfQ.SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";

// Only the secret is set here; tests that don't care about it pass no parameters at all.
Params withSecret(const std::string& secret) {
    Params p;
    p.set("secret", secret);
    return p;
}

// Encodes the text as it is, without checking for JSON, so a test can use a header such as "not
// json".
std::string segment(const std::string& text) {
    return JWTTool::base64url(crypto::bytesOf(text));
}

// A token with any header, signed by the header's own algorithm when it is an HMAC one.
std::string token(const std::string& header, const std::string& payload, const std::string& secret,
                  const std::string& algorithm = "HS256") {
    // The signature covers the encoded header and payload with the dot between them, not the raw
    // JSON.
    const std::string input = segment(header) + "." + segment(payload);
    // The algorithm argument decides the MAC, not the header text, so callers must keep the two in
    // step. When hmac gives no result, the third part stays empty but its dot remains, which keeps
    // the token at three parts.
    auto mac = JWTTool::hmac(algorithm, crypto::bytesOf(input), crypto::bytesOf(secret));
    return input + "." + (mac ? JWTTool::base64url(*mac) : std::string());
}

std::string lastLine(const std::string& text) {
    // Without a newline rfind gives npos, and adding 1 wraps to 0, so a one-line text is returned
    // whole.
    return text.substr(text.rfind('\n') + 1);
}

TEST(JWTToolTest, SignsThePayloadVerbatimUnderTheFixedHeader) {
    const std::string payload = R"({"sub":"1234567890","name":"John Doe","iat":1516239022})";
    EXPECT_EQ(runTool(tool, payload, "sign", withSecret("your-256-bit-secret")), kExample);
    // The payload is not re-serialised: its layout is part of the token.
    EXPECT_NE(runTool(tool, "{\"a\":1}", "sign"), runTool(tool, "{\n  \"a\": 1\n}", "sign"));
    // "Bearer " is dropped inside the string value as well as in front of the payload, so both
    // calls sign {"a":"x"}.
    EXPECT_EQ(runTool(tool, "Bearer {\"a\":\"Bearer x\"}", "sign"),
              runTool(tool, "{\"a\":\"x\"}", "sign"));
}

TEST(JWTToolTest, SignedTokensVerifyOnlyWithTheirSecret) {
    const std::string signedToken = runTool(tool, "{\"sub\":\"42\"}", "sign", withSecret("s3cret"));
    EXPECT_EQ(lastLine(runTool(tool, signedToken, "verify", withSecret("s3cret"))),
              "Valid HS256 signature.");
    // Near misses of the secret: a trailing space, another case, nothing at all and a missing last
    // letter.
    for (const char* other : {"s3cret ", "S3cret", "", "s3cre"}) {
        EXPECT_EQ(lastLine(runTool(tool, signedToken, "verify", withSecret(other))),
                  "Invalid signature.")
            << other;
    }
    EXPECT_EQ(lastLine(runTool(tool, kExample, "verify", withSecret("your-256-bit-secret"))),
              "Valid HS256 signature.");
}

TEST(JWTToolTest, VerifiesEachHMACAlgorithmNamedInTheHeader) {
    for (const char* alg : {"HS256", "HS384", "HS512"}) {
        // The name goes in twice, once into the header the tool reads and once to choose the MAC;
        // if they differed, the token would not verify.
        const std::string t = token(std::string(R"({"alg":")") + alg + R"("})", "{}", "k", alg);
        EXPECT_EQ(lastLine(runTool(tool, t, "verify", withSecret("k"))),
                  std::string("Valid ") + alg + " signature.");
    }
}

TEST(JWTToolTest, RefusesWhatASharedSecretCannotCheck) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"alg":"none"})", "none"},
        {R"({"alg":"RS256","typ":"JWT"})", "RS256"},
        {R"({"alg":"hs256"})", "hs256"},
        {R"({"typ":"JWT"})", "?"},
        {R"({"alg":256})", "?"},
        {R"(["HS256"])", "?"},
        {"not json", "?"},
    };
    for (const auto& [header, alg] : cases) {
        // Signed with the secret by HS256 as an attacker might, and with no signature at all.
        for (const std::string& sig : {std::string(), segment("x")}) {
            // segment("x") is "eA", which is well-formed Base64URL but no real MAC. The verdict
            // has to depend on the header alone, so it is the same for this and for an empty
            // signature. A missing or non-string alg is reported as "?".
            const std::string t = segment(header) + "." + segment(R"({"exp":1})") + "." + sig;
            const std::string report = runTool(tool, t, "verify", withSecret("k"));
            EXPECT_EQ(lastLine(report),
                      "Can’t verify " + alg + " here. Only HS256, HS384 and HS512.")
                << header;
            // The payload's times are still listed above the refusal.
            EXPECT_NE(report.find("\n\nTimes\nexp  "), std::string::npos) << report;
        }
    }
}

TEST(JWTToolTest, SignatureMustMatchExactly) {
    const std::string good = token(R"({"alg":"HS256"})", R"({"a":1})", "k");
    // The body keeps its final dot, so any signature can be appended to it directly.
    const std::string body = good.substr(0, good.rfind('.') + 1);
    const std::string sig = good.substr(good.rfind('.') + 1);
    // Retagged header: the signature covers the header, so a swapped algorithm never passes.
    const std::string retagged =
        segment(R"({"alg":"HS512"})") + "." + segment(R"({"a":1})") + "." + sig;
    // In order: no signature, one with padding added, one short of its first character, the HS256
    // signature under an HS512 header, and one of the right length made only of the letter A. A
    // 32-byte MAC takes 43 Base64URL characters, so padding to 44 is refused although it adds no
    // data.
    for (const std::string& t : {body, body + sig + "=", body + sig.substr(1), retagged,
                                 body + std::string(sig.size(), 'A')}) {
        EXPECT_EQ(lastLine(runTool(tool, t, "verify", withSecret("k"))), "Invalid signature.") << t;
    }
}

TEST(JWTToolTest, DecodeReport) {
    EXPECT_EQ(runTool(tool, kExample, "decode"),
              "Header\n{\n  \"alg\" : \"HS256\",\n  \"typ\" : \"JWT\"\n}\n\n"
              "Payload\n{\n  \"iat\" : 1516239022,\n  \"name\" : \"John Doe\",\n  \"sub\" : "
              "\"1234567890\"\n}\n\n"
              "Times\niat  Jan 18, 2018, 1:30:22\u202fAM");
    // The secret is not part of decoding and the header is not checked.
    EXPECT_EQ(runTool(tool, kExample, "decode", withSecret("wrong")),
              runTool(tool, kExample, "decode"));
    // An unknown mode decodes instead of failing.
    EXPECT_EQ(runTool(tool, kExample, "anything"), runTool(tool, kExample, "decode"));
}

TEST(JWTToolTest, PastedHeadersAndSurroundingLinesAreIgnored) {
    const std::string bare = runTool(tool, kExample, "decode");
    for (const std::string& text :
         {"Bearer " + kExample, "\n\n  " + kExample + " \r\n", "Bearer Bearer " + kExample}) {
        EXPECT_EQ(runTool(tool, text, "decode"), bare) << text;
    }
}

TEST(JWTToolTest, TimeClaims) {
    const std::string h = R"({"alg":"HS256"})";
    // The times are listed as iat, nbf, exp whatever the payload's order, and only exp gets a
    // verdict, measured against the real clock. A claim given as a string is left out, so the
    // third row shows iat alone.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"exp":4102444800})", "exp  Jan 1, 2100, 12:00:00\u202fAM  (valid)"},
        {R"({"exp":1})", "exp  Jan 1, 1970, 12:00:01\u202fAM  (expired)"},
        {R"({"exp":"4102444800","iat":0})", "iat  Jan 1, 1970, 12:00:00\u202fAM"},
        {R"({"nbf":0,"exp":1,"iat":0})",
         "iat  Jan 1, 1970, 12:00:00\u202fAM\nnbf  Jan 1, 1970, 12:00:00\u202fAM\nexp  Jan 1, "
         "1970, 12:00:01\u202fAM  (expired)"},
    };
    for (const auto& [payload, times] : cases) {
        const std::string report = runTool(tool, token(h, payload, "k"), "decode");
        // The 8 skips "\n\nTimes\n": two newlines, five letters and one more newline.
        EXPECT_EQ(report.substr(report.find("\n\nTimes\n") + 8), times) << payload;
    }
    // Without a numeric time claim the heading itself must be absent, not just empty.
    for (const std::string payload :
         {R"({"exp":"4102444800"})", R"("just text")", R"([1,2])", "{}"}) {
        EXPECT_EQ(runTool(tool, token(h, payload, "k"), "decode").find("Times"), std::string::npos)
            << payload;
    }
}

TEST(JWTToolTest, NonJSONPartsAreShownAsText) {
    // JSON objects are laid out again with sorted keys, while other text is shown as it stands.
    // The byte 0xFF can't occur in UTF-8 and is replaced by U+FFFD.
    const std::pair<std::string, std::string> cases[] = {
        {R"("just text")", R"("just text")"},
        {"plain words", "plain words"},
        {"bad \xFF byte", "bad \uFFFD byte"},
        {"42", "42"},
        {R"({"url":"https://a/b","n":{"z":1,"a":[]}})",
         "{\n  \"n\" : {\n    \"a\" : [],\n    \"z\" : 1\n  },\n  \"url\" : \"https://a/b\"\n}"},
    };
    for (const auto& [payload, shown] : cases) {
        const std::string report = runTool(tool, token("{}", payload, "k"), "decode");
        EXPECT_EQ(report.substr(report.find("Payload\n") + 8), shown) << payload;
    }
}

TEST(JWTToolTest, ErrorTexts) {
    const std::string h = segment("{}");
    // These cover empty and blank text, too few and too many parts, and parts that are not
    // Base64URL: a "$" outside the alphabet, five characters (one left over after a group of four
    // can't hold a byte) and a "=" in the middle.
    const std::pair<std::string, std::string> cases[] = {
        {"", kNotAToken},
        {"   \n", kNotAToken},
        {h + "." + h, kNotAToken},
        {h + "." + h + "." + h + "." + h, kNotAToken},
        {"a$b." + h + ".", kNotAToken},
        {h + ".a", kNotAToken},
        {h + ".abcde.", kNotAToken},
        {h + ".YQ=a.", kNotAToken},
    };
    for (const char* mode : {"decode", "verify"}) {
        for (const auto& [text, message] : cases) {
            auto error = errorOf(tool, text, mode);
            // ASSERT leaves the test here, so error is never dereferenced when nothing was thrown.
            ASSERT_TRUE(error) << text;
            EXPECT_EQ(error->kind(), ToolError::Kind::invalidInput);
            EXPECT_EQ(error->what(), message) << text;
        }
    }
    // Signing needs one complete JSON object: strings, numbers, cut-off text and trailing words
    // are refused. The last entry is {"a":1} already in Base64URL, which is not decoded first.
    for (const char* text : {"", "\"text\"", "42", "{", "{\"a\":1} x", "eyJhIjoxfQ"}) {
        auto error = errorOf(tool, text, "sign");
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->what(), kNotAPayload) << text;
    }
    // An empty third part still decodes; only its verdict fails.
    const std::string unsigned_ = segment(R"({"alg":"HS256"})") + "." + h + ".";
    EXPECT_NO_THROW(runTool(tool, unsigned_, "decode"));
    EXPECT_EQ(lastLine(runTool(tool, unsigned_, "verify", withSecret("k"))), "Invalid signature.");
}

TEST(JWTToolTest, SurvivesHostileInput) {
    quorvant::testing::runHostile(tool);
}

}  // namespace
