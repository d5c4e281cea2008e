// The reader of the QVNT1 encryption envelope on arbitrary bytes with a fixed password: it
// refuses with one of its two sentences, never anything else.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/tool/ToolValues.hpp"
#include "tools/security/Crypto.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        quorvant::Crypto::decrypt(quorvant::crypto::ByteView(data, size), "correct horse");
    } catch (const quorvant::ToolError& e) {
        const std::string what = e.what();
        if (what != "Not something Quorvant encrypted." &&
            what != "Wrong password, or the data was changed.")
            std::abort();
    }
    return 0;
}
