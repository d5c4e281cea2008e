// The JSON reader on arbitrary bytes: it never crashes, and whatever it accepts prints to text
// that reads back as the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/Json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    quorvant::Json::ParseError error;
    auto value = quorvant::Json::parse(text, &error);
    if (!value) {
        if (error.message.empty() || error.offset > size) std::abort();
        return 0;
    }
    for (bool pretty : {false, true}) {
        auto written = value->write({.pretty = pretty});
        if (!written) std::abort();  // the reader only gives finite numbers
        auto again = quorvant::Json::parse(*written);
        if (!again || !(*again == *value)) std::abort();
    }
    return 0;
}
