// The reader of the QVNT1 encryption envelope on arbitrary bytes: it takes the envelope apart and
// tries to open it, and refuses with one of its two sentences, never anything else. The key is
// derived once, from the first salt seen: a key derivation per input would allow a few hundred
// runs where the reader needs millions, and it adds nothing the fuzzer could break.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/tool/ToolValues.hpp"
#include "tools/security/Crypto.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::optional<quorvant::Crypto::Bytes> key;
    try {
        const auto envelope =
            quorvant::Crypto::readEnvelope(quorvant::crypto::ByteView(data, size));
        if (!key) key = quorvant::Crypto::deriveKey("correct horse", envelope.salt);
        quorvant::Crypto::openEnvelope(envelope, *key);
    } catch (const quorvant::ToolError& e) {
        const std::string what = e.what();
        if (what != "Not something Quorvant encrypted." &&
            what != "Wrong password, or the data was changed.")
            std::abort();
    }
    return 0;
}
