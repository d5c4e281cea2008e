/*
 * Hashes text with the chosen algorithm and returns the digest as lower-case hex. Whole text is
 * digested in one call and a stream in pieces through a Digester; both paths resolve the mode with
 * checkedHash and finish in hexOrFail. The hex and digestStream helpers are shared with the HMAC
 * tool, so a change to either affects its output too.
 */
#include "tools/developer/HashTool.hpp"

#include <memory>
#include <optional>

namespace quorvant {

namespace {

ToolDeclaration makeDeclaration() {
    return {.id = HashTool::kId,
            .title = "Hash",
            .symbol = "number.square",
            .category = ToolCategory::developer,
            .summary = "MD5, SHA-1, SHA-256, SHA-384 and SHA-512 of text.",
            .keywords = {"checksum", "digest", "sha", "md5"},
            .modes = {{"sha256", "SHA-256"},
                      {"sha512", "SHA-512"},
                      {"sha384", "SHA-384"},
                      {"sha1", "SHA-1"},
                      {"md5", "MD5"}},
            .fileVersion = "filehash",
            .sample = "hello world"};
}

std::optional<crypto::Hash> hashFor(const std::string& mode) {
    if (mode == "sha256") return crypto::Hash::sha256;
    if (mode == "sha512") return crypto::Hash::sha512;
    if (mode == "sha384") return crypto::Hash::sha384;
    if (mode == "sha1") return crypto::Hash::sha1;
    if (mode == "md5") return crypto::Hash::md5;
    return std::nullopt;
}

}  // namespace

HashTool::HashTool() : TextTool(makeDeclaration()) {}

// Each byte gives exactly two digits, high half first, so leading zeros are kept: 0x0a becomes
// "0a" and 0xf3 becomes "f3".
std::string HashTool::hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Feeds the stream to a digester the caller has set up, keyed or not, and finishes it, so each
// digester is good for one call. An empty result is passed on for the caller to report.
std::optional<crypto::Bytes> HashTool::digestStream(crypto::Digester& digester, TextStream& text) {
    // Large enough that the digest, not the reading, sets the pace.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    // One mebibyte is too much to put on a thread's stack, so the buffer lives on the heap.
    auto buffer = std::make_unique<char[]>(kPiece);
    // A read of zero bytes ends the loop. A short read is fine, since only the n bytes just read
    // are digested.
    while (const std::size_t n = text.read(buffer.get(), kPiece)) {
        digester.update(crypto::bytesOf({buffer.get(), n}));
    }
    return digester.finish();
}

namespace {

// Turns an unlisted mode into an error instead of falling back to a default hash.
crypto::Hash checkedHash(const std::string& mode) {
    const auto hash = hashFor(mode);
    if (!hash) throw ToolError::unknownMode(mode);
    return *hash;
}

std::string hexOrFail(const std::optional<crypto::Bytes>& digest) {
    if (!digest)
        throw ToolError::failed("The system’s cryptography library couldn’t compute the digest.");
    return HashTool::hex(*digest);
}

}  // namespace

std::string HashTool::run(const std::string& text, const std::string& mode, const Params&) const {
    // The digest reads the text where it lies: a large input is never copied.
    return hexOrFail(crypto::digest(checkedHash(mode), crypto::bytesOf(text)));
}

bool HashTool::readsStream(const std::string&) const {
    return true;
}

std::string HashTool::runStream(TextStream& text, const std::string& mode, const Params&) const {
    // The mode is checked before the first read, so an unknown one throws with the stream
    // untouched.
    crypto::Digester digester(checkedHash(mode));
    return hexOrFail(digestStream(digester, text));
}

}  // namespace quorvant
