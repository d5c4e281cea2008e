#include <gtest/gtest.h>

#include "OracleSupport.hpp"
#include "TestSupport.hpp"
#include "core/tool/ToolValues.hpp"
#include "tools/security/Crypto.hpp"

using namespace quorvant;
using quorvant::testing::EnvelopeOracle;
using quorvant::testing::ScratchDir;

namespace {

Crypto::Bytes bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

std::string decryptError(const Crypto::Bytes& data, const std::string& password) {
    try {
        Crypto::decrypt(data, password);
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        return e.what();
    }
    return "opened";
}

constexpr const char* kWrong = "Wrong password, or the data was changed.";
constexpr const char* kForeign = "Not something Quorvant encrypted.";

}  // namespace

TEST(CryptoEnvelope, LayoutAndRoundTrip) {
    auto env = Crypto::encrypt(bytes("hello"), "pw");
    ASSERT_EQ(env.size(), 49u + 5u);
    EXPECT_EQ(std::string(env.begin(), env.begin() + 5), "QVNT1");
    EXPECT_EQ(Crypto::decrypt(env, "pw"), bytes("hello"));

    auto again = Crypto::encrypt(bytes("hello"), "pw");
    // Fresh salt and nonce every time.
    EXPECT_NE(std::vector(env.begin() + 5, env.begin() + 21),
              std::vector(again.begin() + 5, again.begin() + 21));
    EXPECT_NE(std::vector(env.begin() + 21, env.begin() + 33),
              std::vector(again.begin() + 21, again.begin() + 33));
    EXPECT_EQ(Crypto::decrypt(again, "pw"), bytes("hello"));
}

TEST(CryptoEnvelope, EmptyDataMakesA49ByteEnvelopeThatOpens) {
    auto env = Crypto::encrypt({}, "pw");
    ASSERT_EQ(env.size(), 49u);
    EXPECT_TRUE(Crypto::decrypt(env, "pw").empty());
}

TEST(CryptoEnvelope, EmptyPasswordIsRefusedWhenEncrypting) {
    try {
        Crypto::encrypt(bytes("x"), "");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        EXPECT_STREQ(e.what(), "Enter a password.");
    }
}

TEST(CryptoEnvelope, AnyChangedByteIsRefused) {
    const auto env = Crypto::encrypt(bytes("secret text"), "pw");
    struct Case {
        std::size_t offset;
        const char* expected;
    } cases[] = {
        {0, kForeign},
        {4, kForeign},  // magic
        {5, kWrong},
        {20, kWrong},  // salt
        {21, kWrong},
        {32, kWrong},  // nonce
        {33, kWrong},
        {env.size() - 17, kWrong},  // ciphertext
        {env.size() - 16, kWrong},
        {env.size() - 1, kWrong},  // tag
    };
    for (const auto& c : cases) {
        auto changed = env;
        changed[c.offset] ^= 0x01;
        EXPECT_EQ(decryptError(changed, "pw"), c.expected) << "offset " << c.offset;
    }
    EXPECT_EQ(decryptError(env, "other"), kWrong);
    EXPECT_EQ(decryptError(env, ""), kWrong);
}

TEST(CryptoEnvelope, ShortOrForeignDataIsNotAnEnvelope) {
    auto shortEnv = Crypto::encrypt({}, "pw");
    shortEnv.pop_back();
    EXPECT_EQ(decryptError(shortEnv, "pw"), kForeign);
    EXPECT_EQ(decryptError({}, "pw"), kForeign);
    EXPECT_EQ(decryptError(bytes("QVNT1"), "pw"), kForeign);
    EXPECT_EQ(decryptError(Crypto::Bytes(200, 'A'), "pw"), kForeign);
}

TEST(CryptoEnvelope, PasswordBytesAreUsedAsGiven) {
    const Crypto::Bytes salt(16, 7);
    // "é" precomposed and as "e" plus a combining acute accent.
    EXPECT_NE(Crypto::deriveKey("caf\xC3\xA9", salt), Crypto::deriveKey("cafe\xCC\x81", salt));
    EXPECT_EQ(Crypto::deriveKey("pw", salt).size(), 32u);
}

TEST(CryptoEnvelope, IndependentImplementationOpensOursAndWeOpenTheirs) {
    if (!EnvelopeOracle::available())
        GTEST_SKIP() << "python3 with the cryptography module is not installed";
    ScratchDir dir;
    const std::string password = "p\xC3\xA4ss word\n";
    bool refusedWrongPassword = false;
    for (std::string text : {std::string(), std::string(1000, 'z') + "\xE2\x9C\x93"}) {
        auto ours = dir.write("ours.bin");
        {
            auto env = Crypto::encrypt(bytes(text), password);
            std::ofstream(ours, std::ios::binary)
                .write(reinterpret_cast<const char*>(env.data()), env.size());
        }
        ASSERT_EQ(EnvelopeOracle::run("open", ours, dir / "plain.txt", password), 0);
        EXPECT_EQ(EnvelopeOracle::read(dir / "plain.txt"), text);
        if (!refusedWrongPassword) {
            EXPECT_EQ(EnvelopeOracle::run("open", ours, dir / "plain2.txt", "wrong"), 3);
            refusedWrongPassword = true;
        }

        auto plainIn = dir.write("in.txt", text);
        ASSERT_EQ(EnvelopeOracle::run("seal", plainIn, dir / "theirs.bin", password), 0);
        auto theirs = bytes(EnvelopeOracle::read(dir / "theirs.bin"));
        EXPECT_EQ(theirs.size(), 49 + text.size());
        EXPECT_EQ(Crypto::decrypt(theirs, password), bytes(text));
    }
}

namespace {

// Restores the system generator however the test ends.
struct FailingRandom {
    FailingRandom() {
        crypto::setRandomSourceForTesting([](std::uint8_t*, std::size_t) { return false; });
    }
    ~FailingRandom() { crypto::setRandomSourceForTesting(nullptr); }
};

}  // namespace

TEST(CryptoEnvelope, AFailingRandomSourceFailsTheRun) {
    FailingRandom failing;
    try {
        Crypto::encrypt(bytes("x"), "pw");
        FAIL() << "sealed without a random salt";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::failed);
        EXPECT_STREQ(e.what(), "The system’s secure random source failed.");
    }
}
