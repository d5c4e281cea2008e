// What QR codes and retail barcodes encode, from arbitrary text: the first byte picks the kind,
// the rest is split into the text and the fields. A payload, a pattern or a clear refusal.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/ToolError.hpp"
#include "tools/images/CodeText.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const qrModes[] = {"text", "wifi", "vcard", "email"};
    static const char* const eanKinds[] = {"ean13", "ean8", "upca"};
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Fields separated by NUL bytes, handed out in turn.
    std::string fields[8];
    std::size_t f = 0;
    for (char c : rest) {
        if (c == '\0' && f < 7) {
            ++f;
            continue;
        }
        fields[f] += c;
    }
    quorvant::Params params{{"ssid", fields[1]}, {"pass", fields[2]}, {"sec", fields[3]},
                            {"name", fields[1]}, {"org", fields[2]},  {"phone", fields[3]},
                            {"mail", fields[4]}, {"url", fields[5]},  {"subject", fields[6]}};
    const std::string mode = qrModes[data[0] & 3];
    const std::string payload = quorvant::codes::qrPayload(fields[0], mode, params);
    // A contact's values never add lines: the card has its fixed lines and one per field given.
    if (mode == "vcard") {
        std::size_t lines = 1;
        for (char c : payload) lines += c == '\n';
        std::size_t given = 4;
        for (const char* id : {"org", "phone", "mail", "url"}) given += !params[id].empty();
        if (lines != given) std::abort();
    }
    try {
        const std::string bits = quorvant::codes::eanBits(rest, eanKinds[(data[0] >> 2) % 3]);
        if (bits.size() != 95 && bits.size() != 67) std::abort();
    } catch (const quorvant::ToolError& e) {
        if (std::string(e.what()).empty()) std::abort();
    }
    return 0;
}
