// Cryptographic primitives: secure random bytes from the kernel's generator, and digests, HMAC,
// PBKDF2 and AES-256-GCM over OpenSSL. Every operation reports failure instead of returning
// partial output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvant::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

enum class Hash { md5, sha1, sha256, sha384, sha512 };

// The bytes of a text, unchanged.
ByteView bytesOf(std::string_view text);

// n bytes from the operating system's secure generator; nothing when it reports a failure.
std::optional<Bytes> randomBytes(std::size_t n);

// A uniform, unbiased whole number in [0, n) from the secure generator; n must be at least 1.
// Nothing when the generator fails.
std::optional<std::uint32_t> randomBelow(std::uint32_t n);

std::optional<Bytes> digest(Hash hash, ByteView data);

std::optional<Bytes> hmac(Hash hash, ByteView key, ByteView data);

// A digest, or with a key an HMAC, of data that arrives in pieces.
class Digester {
  public:
    explicit Digester(Hash hash);
    Digester(Hash hash, ByteView key);
    ~Digester();
    Digester(const Digester&) = delete;
    Digester& operator=(const Digester&) = delete;

    // False once the library has failed; later pieces are then ignored.
    bool update(ByteView piece);
    // The result; nothing when any step failed. The digester is spent afterwards.
    std::optional<Bytes> finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether two byte runs are equal, taking the same time wherever they differ, so that a MAC check
// does not tell an attacker how much of a forged value was right. Different lengths are unequal.
bool equalConstantTime(ByteView a, ByteView b);

// PBKDF2 with HMAC-SHA256 as its pseudo-random function.
std::optional<Bytes> pbkdf2Sha256(ByteView password, ByteView salt, std::uint32_t iterations,
                                  std::size_t length);

constexpr std::size_t kGcmKeySize = 32;
constexpr std::size_t kGcmNonceSize = 12;
constexpr std::size_t kGcmTagSize = 16;

struct Sealed {
    Bytes ciphertext;
    Bytes tag;
};

// AES-256-GCM without associated data. The key must be 32 bytes and the nonce 12.
std::optional<Sealed> aesGcmSeal(ByteView key, ByteView nonce, ByteView plaintext);

// Nothing when the tag does not verify or the sizes are wrong.
std::optional<Bytes> aesGcmOpen(ByteView key, ByteView nonce, ByteView ciphertext, ByteView tag);

// AES-256-GCM over data that arrives in pieces, for files too large to hold whole. Each piece's
// output has the piece's length. Opening: output is not authentic until `finishOpen` says so, so
// callers keep it out of sight until then.
class GcmStream {
  public:
    enum class Direction { seal, open };
    // The key must be 32 bytes and the nonce 12; `ok()` is false otherwise.
    GcmStream(Direction direction, ByteView key, ByteView nonce);
    ~GcmStream();
    GcmStream(const GcmStream&) = delete;
    GcmStream& operator=(const GcmStream&) = delete;

    bool ok() const;
    // Writes piece.size() bytes to `out`; false once the library has failed.
    bool update(ByteView piece, std::uint8_t* out);
    // Sealing: the 16-byte tag; nothing when any step failed.
    std::optional<Bytes> finishSeal();
    // Opening: whether the tag verifies for everything passed through.
    bool finishOpen(ByteView tag);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Replaces the operating system's generator in tests, to check that callers fail cleanly when
// it does; null restores it. Not for production use.
using RandomSource = bool (*)(std::uint8_t* out, std::size_t n);
void setRandomSourceForTesting(RandomSource source);

// Overwrites the bytes so that a secret does not linger in freed memory.
void wipe(Bytes& bytes);

}  // namespace quorvant::crypto
