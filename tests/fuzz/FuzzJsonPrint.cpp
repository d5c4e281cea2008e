// quorvant: strict JSON as the JSON types generator and the CSV converter read it. Whatever is
// read must print, and read back to the same value and the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/Json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quorvant::Json::ParseError error;
    const auto value = quorvant::Json::parse(text, &error);
    if (!value) {
        quorvant::Json::describe(error, text);
        return 0;
    }
    for (bool pretty : {false, true}) {
        quorvant::Json::WriteOptions options;
        options.pretty = pretty;
        options.sortedKeys = pretty;
        const auto written = value->write(options);
        if (!written) std::abort();  // strict JSON holds no number the printer cannot write
        const auto again = quorvant::Json::parse(*written);
        if (!again || again->write(options) != written) std::abort();
        if (!pretty && !(*again == *value)) std::abort();
    }
    return 0;
}
