/*
 * Seals data under a password into one self-contained byte string and opens it again. encrypt
 * writes the magic, salt, nonce, ciphertext and tag in that order, and readEnvelope cuts them
 * apart by the same fixed sizes. The salt travels with the data, so decrypt can derive the same
 * key from the password before openEnvelope checks the tag.
 */
#include "tools/security/Crypto.hpp"

#include <algorithm>

#include "core/tool/ToolValues.hpp"
#include "tools/security/SecureRandom.hpp"

namespace quorvant::Crypto {

namespace {

// Keeps a derived key out of freed memory whichever way the call ends.
struct KeyGuard {
    // A reference, so the guard must be declared after the key it wipes and is then destroyed
    // first.
    Bytes& key;
    ~KeyGuard() { crypto::wipe(key); }
};

}  // namespace

const Bytes& magic() {
    static const Bytes value{'Q', 'V', 'N', 'T', '1'};
    return value;
}

// The caller owns the returned key and has to wipe it, as encrypt does with a KeyGuard.
Bytes deriveKey(const std::string& password, crypto::ByteView salt) {
    auto key =
        crypto::pbkdf2Sha256(crypto::bytesOf(password), salt, kIterations, crypto::kGcmKeySize);
    if (!key) throw ToolError::failed("Key derivation failed.");
    return std::move(*key);
}

Bytes encrypt(crypto::ByteView plaintext, const std::string& password) {
    if (password.empty()) throw ToolError::invalidInput("Enter a password.");
    // Salt and nonce are drawn anew for each call, so the same data and password don't repeat a
    // key and nonce pair, which GCM depends on.
    Bytes salt = secureRandomBytes(kSaltSize);
    Bytes nonce = secureRandomBytes(crypto::kGcmNonceSize);
    Bytes key = deriveKey(password, salt);
    KeyGuard guard{key};
    auto sealed = crypto::aesGcmSeal(key, nonce, plaintext);
    if (!sealed) throw ToolError::failed("Encryption failed.");
    Bytes out;
    out.reserve(kOverhead + plaintext.size());
    out.insert(out.end(), magic().begin(), magic().end());
    out.insert(out.end(), salt.begin(), salt.end());
    out.insert(out.end(), nonce.begin(), nonce.end());
    out.insert(out.end(), sealed->ciphertext.begin(), sealed->ciphertext.end());
    out.insert(out.end(), sealed->tag.begin(), sealed->tag.end());
    return out;
}

Envelope readEnvelope(crypto::ByteView bytes) {
    // The envelope of empty data is exactly the overhead long, and opens to no bytes.
    if (bytes.size() < kOverhead || !std::equal(magic().begin(), magic().end(), bytes.begin())) {
        throw ToolError::invalidInput("Not something Quorvant encrypted.");
    }
    // The size test above keeps these cuts in range. For 59 bytes the box is 38: 12 of nonce, 10
    // of ciphertext and 16 of tag. The parts are views, so the bytes must outlive the envelope.
    const auto box = bytes.subspan(5 + kSaltSize);
    return {.salt = bytes.subspan(5, kSaltSize),
            .nonce = box.first(crypto::kGcmNonceSize),
            .ciphertext = box.subspan(crypto::kGcmNonceSize,
                                      box.size() - crypto::kGcmNonceSize - crypto::kGcmTagSize),
            .tag = box.last(crypto::kGcmTagSize)};
}

Bytes openEnvelope(const Envelope& envelope, crypto::ByteView key) {
    auto plain = crypto::aesGcmOpen(key, envelope.nonce, envelope.ciphertext, envelope.tag);
    if (!plain) throw ToolError::invalidInput("Wrong password, or the data was changed.");
    return std::move(*plain);
}

Bytes decrypt(crypto::ByteView bytes, const std::string& password) {
    const Envelope envelope = readEnvelope(bytes);
    // Doesn't go through deriveKey, whose failure is a different error; here a failed derivation
    // reads like a wrong password.
    auto key = crypto::pbkdf2Sha256(crypto::bytesOf(password), envelope.salt, kIterations,
                                    crypto::kGcmKeySize);
    if (!key) throw ToolError::invalidInput("Wrong password, or the data was changed.");
    KeyGuard guard{*key};
    return openEnvelope(envelope, *key);
}

}  // namespace quorvant::Crypto
