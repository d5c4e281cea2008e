/*
 * Computes a keyed hash of text and returns it as hex or Base64. Whole text goes through the
 * one-shot crypto::hmac, while streamed text goes through a keyed Digester that
 * HashTool::digestStream feeds. Both paths choose the hash with hashFor and end in encoded, which
 * checks for failure and formats the bytes. Nothing is kept between runs.
 */
#include "tools/developer/HMACTool.hpp"

#include "core/util/Base64.hpp"
#include "platform/crypto/Crypto.hpp"
#include "tools/developer/HashTool.hpp"

namespace quorvant {

namespace {

ToolDeclaration makeDeclaration() {
    return {.id = HMACTool::kId,
            .title = "HMAC",
            .symbol = "signature",
            .category = ToolCategory::developer,
            .summary = "Keyed hash of text with SHA-256, SHA-384 or SHA-512.",
            .keywords = {"signature", "webhook", "mac", "keyed hash"},
            .modes = {{"sha256", "SHA-256"}, {"sha384", "SHA-384"}, {"sha512", "SHA-512"}},
            .parameters = {ToolParameter::secret("key", "Key"),
                           ToolParameter::choice("out", "Output",
                                                 {{"hex", "Hex"}, {"b64", "Base64"}}, "hex")},
            .sample = "message to sign"};
}

// Any mode other than the two longer hashes means SHA-256, so a run never fails on its mode.
crypto::Hash hashFor(const std::string& mode) {
    return mode == "sha384"   ? crypto::Hash::sha384
           : mode == "sha512" ? crypto::Hash::sha512
                              : crypto::Hash::sha256;
}

std::string encoded(const std::optional<crypto::Bytes>& mac, const Params& params) {
    if (!mac)
        throw ToolError::failed("The system’s cryptography library couldn’t compute the HMAC.");
    // Any "out" value other than "b64" gives hex, which is also the declared default.
    return params.string("out") == "b64" ? base64::encode(*mac) : HashTool::hex(*mac);
}

}  // namespace

HMACTool::HMACTool() : TextTool(makeDeclaration()) {}

std::string HMACTool::run(const std::string& text, const std::string& mode,
                          const Params& params) const {
    const std::string key = params.string("key");
    return encoded(crypto::hmac(hashFor(mode), crypto::bytesOf(key), crypto::bytesOf(text)),
                   params);
}

// The mode changes only the hash, and each of them can be fed piece by piece, so the answer
// doesn't depend on it.
bool HMACTool::readsStream(const std::string&) const {
    return true;
}

std::string HMACTool::runStream(TextStream& text, const std::string& mode,
                                const Params& params) const {
    // The key is a named local declared before the digester, so its bytes exist for as long as the
    // digester does.
    const std::string key = params.string("key");
    crypto::Digester digester(hashFor(mode), crypto::bytesOf(key));
    return encoded(HashTool::digestStream(digester, text), params);
}

}  // namespace quorvant
