/*
 * Checks the digests of HashTool and HMACTool against published values and against the openssl
 * command, over the same awkward inputs. Calls go through runTool, which lays the given parameters
 * over the tool's defaults, so a test sets only the key or output form it cares about. The two
 * tools treat unknown modes differently: HashTool throws, while HMACTool falls back to SHA-256.
 */
#include <gtest/gtest.h>

#include "DevToolSupport.hpp"
#include "OpenSSLCommand.hpp"
#include "TestHostileInputs.hpp"
#include "tools/developer/HMACTool.hpp"
#include "tools/developer/HashTool.hpp"

using namespace quorvant;
using quorvant::testing::errorOf;
using quorvant::testing::hexOf;
using quorvant::testing::opensslDgst;
using quorvant::testing::runTool;

namespace {

// Both tools are const and shared by the tests below, so a run can't leave settings behind for the
// next one through its own parameters.
const HashTool hashTool;
const HMACTool hmacTool;

// Inputs where a digest could go wrong: nothing, a trailing line feed, multi-byte UTF-8, a NUL,
// CR LF pairs and a text longer than one hash block.
const std::string kInputs[] = {"",
                               "abc",
                               "abc\n",
                               "é",
                               std::string("a\0b", 3),
                               "line one\r\nline two\r\n",
                               std::string(1000, 'x') + "ünïcödé"};

TEST(HashToolTest, StandardVectors) {
    // Digests of the empty text: no input is still hashed, and does not give empty output.
    const std::pair<const char*, const char*> cases[] = {
        {"sha256", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"md5", "d41d8cd98f00b204e9800998ecf8427e"},
    };
    for (auto [mode, expected] : cases) EXPECT_EQ(runTool(hashTool, "", mode), expected) << mode;
    const std::pair<const char*, const char*> abc[] = {
        {"md5", "900150983cd24fb0d6963f7d28e17f72"},
        {"sha1", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha384",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca13"
         "4c825a7"},
        {"sha512",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a"
         "3feebbd"
         "454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (auto [mode, expected] : abc) EXPECT_EQ(runTool(hashTool, "abc", mode), expected) << mode;
}

TEST(HashToolTest, AgreesWithOpenSSLOnEveryMode) {
    const std::pair<const char*, const char*> modes[] = {{"sha256", "-sha256"},
                                                         {"sha512", "-sha512"},
                                                         {"sha384", "-sha384"},
                                                         {"sha1", "-sha1"},
                                                         {"md5", "-md5"}};
    for (auto [mode, option] : modes) {
        for (const auto& input : kInputs) {
            const std::string expected = opensslDgst(option, input);
            // An empty string here means that the command failed, so the test stops instead of
            // reporting a wrong digest.
            ASSERT_FALSE(expected.empty()) << "openssl dgst " << option << " failed";
            // The input is shown in hex because a NUL or a line ending would be hard to see in the
            // message.
            EXPECT_EQ(runTool(hashTool, input, mode), expected) << mode << " of " << hexOf(input);
        }
    }
}

TEST(HashToolTest, TextIsDigestedUnchanged) {
    // A trailing line feed or a leading blank must change the digest, which shows that the text
    // isn't trimmed first.
    EXPECT_NE(runTool(hashTool, "abc\n", "sha256"), runTool(hashTool, "abc", "sha256"));
    EXPECT_NE(runTool(hashTool, " abc", "sha256"), runTool(hashTool, "abc", "sha256"));
}

TEST(HashToolTest, UndeclaredModesAreRefused) {
    // Mode ids must match exactly: other case, a trailing blank and an empty id are all refused.
    for (const char* mode : {"sha224", "SHA256", "", "md5 "}) {
        auto error = errorOf(hashTool, "abc", mode);
        ASSERT_TRUE(error) << mode;
        EXPECT_EQ(error->kind(), ToolError::Kind::unknownMode) << mode;
    }
}

TEST(HMACToolTest, RFC4231Vectors) {
    const std::string key = "Jefe";
    const std::string data = "what do ya want for nothing?";
    const std::pair<const char*, const char*> cases[] = {
        {"sha256", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"sha384",
         "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecf"
         "ab21649"},
        {"sha512",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f"
         "8f0e6fd"
         "caeab1a34d4a6b4b636e070a38bce737"},
    };
    Params params;
    // The key travels as a parameter, while the text to sign is the tool's ordinary input.
    params.set("key", key);
    for (auto [mode, expected] : cases)
        EXPECT_EQ(runTool(hmacTool, data, mode, params), expected) << mode;
}

TEST(HMACToolTest, AgreesWithOpenSSL) {
    // The key of 200 bytes is longer than a hash block, 64 bytes for SHA-256 and 128 for the other
    // two, so HMAC has to hash the key before using it. The others cover a blank inside the key
    // and a multi-byte character.
    const std::string keys[] = {"k", "webhook secret", "clé", std::string(200, 'K')};
    const std::pair<const char*, const char*> modes[] = {
        {"sha256", "-sha256"}, {"sha384", "-sha384"}, {"sha512", "-sha512"}};
    for (auto [mode, option] : modes) {
        for (const auto& key : keys) {
            for (const auto& input : kInputs) {
                Params params;
                params.set("key", key);
                // The key is given in hex so that its blanks and non-ASCII bytes can't break up
                // the option text.
                const std::string expected = opensslDgst(
                    std::string(option) + " -mac HMAC -macopt hexkey:" + hexOf(key), input);
                ASSERT_FALSE(expected.empty());
                EXPECT_EQ(runTool(hmacTool, input, mode, params), expected)
                    << mode << " key " << key;
            }
        }
    }
}

TEST(HMACToolTest, EmptyKeyAndEmptyTextAreAccepted) {
    // No parameters are passed, so the key is the tool's default, and empty text must still give a
    // full digest.
    EXPECT_EQ(runTool(hmacTool, "", "sha256"),
              "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(HMACToolTest, OutputChoiceAndModeFallBack) {
    Params params;
    params.set("key", "Jefe");
    const std::string data = "what do ya want for nothing?";
    const std::string hex = "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843";
    params.set("out", "b64");
    // Base64 is made from the raw digest bytes and not from the hex text: 5B DC C1 becomes “W9zB”,
    // and the 32 bytes become 44 characters ending in one “=”.
    EXPECT_EQ(runTool(hmacTool, data, "sha256", params),
              "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
    // Only the exact choice id selects Base64; anything else is hexadecimal.
    for (const char* out : {"B64", "hex", "", "base64"}) {
        params.set("out", out);
        EXPECT_EQ(runTool(hmacTool, data, "sha256", params), hex) << out;
    }
    params.set("out", "hex");
    // An unlisted mode gives the SHA-256 digest and no error. That includes sha1 and md5, which
    // HashTool does offer, and “SHA384”, whose capitals keep it from matching.
    for (const char* mode : {"sha1", "md5", "", "SHA384"}) {
        EXPECT_EQ(runTool(hmacTool, data, mode, params), hex) << mode;
    }
}

TEST(HashToolTest, SurvivesHostileInput) {
    quorvant::testing::runHostile(hashTool);
    quorvant::testing::runHostile(hmacTool);
}

}  // namespace
