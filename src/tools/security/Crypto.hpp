// The password encryption envelope: "QVNT1", a 16-byte salt, then an AES-256-GCM box (12-byte
// nonce, ciphertext, 16-byte tag) under a PBKDF2-HMAC-SHA256 key. Shared with the file encryptor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/crypto/Crypto.hpp"

namespace quorvant::Crypto {

using Bytes = crypto::Bytes;

constexpr std::size_t kSaltSize = 16;
constexpr std::uint32_t kIterations = 310'000;
// Magic, salt, nonce and tag: the size of the envelope of empty data.
constexpr std::size_t kOverhead = 5 + kSaltSize + crypto::kGcmNonceSize + crypto::kGcmTagSize;

// The ASCII bytes "QVNT1".
const Bytes& magic();

// Throws ToolError: invalidInput "Enter a password." for an empty password; failed when the
// random source or the cipher fails.
Bytes encrypt(crypto::ByteView plaintext, const std::string& password);

// Throws ToolError invalidInput: "Not something Quorvant encrypted." or "Wrong password, or the
// data was changed.".
Bytes decrypt(crypto::ByteView envelope, const std::string& password);

// The parts of an envelope, as views into its bytes.
struct Envelope {
    crypto::ByteView salt, nonce, ciphertext, tag;
};
// Throws ToolError invalidInput "Not something Quorvant encrypted." when the bytes aren't one.
Envelope readEnvelope(crypto::ByteView bytes);
// Opens the box with the key derived from the envelope's salt. Throws ToolError invalidInput
// "Wrong password, or the data was changed." when it doesn't open.
Bytes openEnvelope(const Envelope& envelope, crypto::ByteView key);

// The 32-byte key for a password and a 16-byte salt; throws ToolError failed "Key derivation
// failed.".
Bytes deriveKey(const std::string& password, crypto::ByteView salt);

}  // namespace quorvant::Crypto
