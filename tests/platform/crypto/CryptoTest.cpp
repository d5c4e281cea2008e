/*
 * Compares the crypto layer's digests, HMACs, PBKDF2 keys and AES-GCM output with known answers,
 * and checks how its random numbers are spread. Results are bytes in an optional-like wrapper, so
 * a refusal is an empty result; hex turns the bytes into lowercase text to set beside the expected
 * strings. The GCM test feeds its own sealed block back into opening, then alters one input at a
 * time to see it refused. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/crypto/Crypto.hpp"

using namespace quorvant::crypto;

namespace {

std::string hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto c : b) {
        // High half first, so the byte 0xba becomes "ba".
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// Takes two digits at a time, so "ff0" gives the single byte 0xff and the odd last digit is
// dropped. std::stoi throws when a pair doesn't start with a hex digit.
Bytes unhex(std::string_view s) {
    Bytes b;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
    return b;
}

}  // namespace

TEST(CryptoPrimitives, DigestsAndHmacMatchPublishedVectors) {
    EXPECT_EQ(hex(*digest(Hash::sha256, bytesOf("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(*digest(Hash::sha1, bytesOf("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");

    // Parentheses ask for 20 copies of 0x0b; braces would list two bytes. The three hashes share
    // this key and message, so only the hash differs between rows.
    const Bytes key(20, 0x0b);
    struct Case {
        Hash hash;
        const char* expected;
    } cases[] = {
        {Hash::sha1, "b617318655057264e28bc0b6fb378c8ef146be00"},
        {Hash::sha256, "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {Hash::sha512,
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274ea"
         "ea3f4e4be9d914eeb61f1702e696c203a126854"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(*hmac(c.hash, key, bytesOf("Hi There"))), c.expected);
    // An empty key is a valid HMAC key, not "no key".
    EXPECT_EQ(hex(*hmac(Hash::sha256, {}, {})),
              "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(CryptoPrimitives, Pbkdf2MatchesPublishedVectors) {
    struct Case {
        std::uint32_t iterations;
        const char* expected;
    } cases[] = {
        {1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    // One iteration has nothing to fold together, two is the first count that does, and 4096 shows
    // the loop holds up over many rounds. 32 bytes is exactly one SHA-256 output, so these rows
    // derive a single block.
    for (const auto& c : cases) {
        EXPECT_EQ(hex(*pbkdf2Sha256(bytesOf("password"), bytesOf("salt"), c.iterations, 32)),
                  c.expected);
    }
    // Zero iterations must give no key at all, rather than one derived without any work.
    EXPECT_FALSE(pbkdf2Sha256(bytesOf("password"), bytesOf("salt"), 0, 32));
}

TEST(CryptoPrimitives, AesGcmMatchesNistVectorsAndRejectsTampering) {
    const Bytes key(32, 0), nonce(12, 0);
    // Sealing nothing still yields a tag, which authenticates the empty message; it is opened
    // again further down.
    auto empty = aesGcmSeal(key, nonce, {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->ciphertext.empty());
    EXPECT_EQ(hex(empty->tag), "530f8afbc74536b9a963b4f1c4cb738b");

    auto block = aesGcmSeal(key, nonce, Bytes(16, 0));
    ASSERT_TRUE(block);
    EXPECT_EQ(hex(block->ciphertext), "cea7403d4d606b6e074ec5d3baf39d18");
    EXPECT_EQ(hex(block->tag), "d0d1c8a799996bf0265b98b5d48ab919");

    auto opened = aesGcmOpen(key, nonce, block->ciphertext, block->tag);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, Bytes(16, 0));
    EXPECT_EQ(*aesGcmOpen(key, nonce, {}, empty->tag), Bytes{});

    Bytes badTag = block->tag;
    // One bit of the last byte is flipped, so a comparison that stopped short of all 16 bytes
    // would wrongly accept this tag.
    badTag[15] ^= 1;
    EXPECT_FALSE(aesGcmOpen(key, nonce, block->ciphertext, badTag));
    Bytes badText = block->ciphertext;
    badText[0] ^= 0x80;
    EXPECT_FALSE(aesGcmOpen(key, nonce, badText, block->tag));
    // 64 digits make a 32-byte key: the size is right and only the value is wrong, so the refusal
    // has to come from the tag check.
    EXPECT_FALSE(aesGcmOpen(unhex(std::string(64, 'f')), nonce, block->ciphertext, block->tag));
    // Wrong sizes are refused, never read past.
    EXPECT_FALSE(aesGcmSeal(Bytes(16, 0), nonce, {}));
    EXPECT_FALSE(aesGcmOpen(key, Bytes(8, 0), block->ciphertext, block->tag));
    EXPECT_FALSE(aesGcmOpen(key, nonce, block->ciphertext, Bytes(15, 0)));
}

TEST(CryptoPrimitives, RandomValuesAreFreshAndInRange) {
    auto a = randomBytes(32), b = randomBytes(32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    // Two honest draws of 32 bytes agree with a chance of 1 in 2^256, so equality means the source
    // repeats itself.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(randomBytes(0)->size(), 0u);
    // The kernel hands out large requests in parts: every byte of a megabyte is filled, so no
    // run of zeros remains where a part went missing.
    auto big = randomBytes(1 << 20);
    ASSERT_TRUE(big);
    ASSERT_EQ(big->size(), std::size_t{1} << 20);
    std::size_t zeros = 0, longest = 0;
    // The inner assignment counts the current run of zeros and drops to 0 at any other byte: 0 0 5
    // 0 counts 1, 2, 0, 1 and leaves longest at 2. Eight zeros in a row turn up by chance in a
    // megabyte about once in 2^44 tries, so the limit below doesn't fail at random.
    for (std::uint8_t byte : *big) longest = std::max(longest, zeros = byte ? 0 : zeros + 1);
    EXPECT_LT(longest, 8u);

    std::set<std::uint32_t> seen;
    // With 2000 even draws from seven values, the chance of missing one is negligible, so seeing
    // fewer than seven means that a value can't be reached.
    for (int i = 0; i < 2000; ++i) {
        auto v = randomBelow(7);
        ASSERT_TRUE(v);
        ASSERT_LT(*v, 7u);
        seen.insert(*v);
    }
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(*randomBelow(1), 0u);
}
