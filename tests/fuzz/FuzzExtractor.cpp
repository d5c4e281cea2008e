// quorvant: the data detectors (links, phone numbers, dates) over arbitrary text. Items must
// lie inside the text, in order, without overlapping, and read as the text they cover.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/text/Extractor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvant;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t last = 0;
    for (const auto& d : Extractor::detectItems(
             text, DetectorType::link | DetectorType::phoneNumber | DetectorType::date)) {
        if (d.begin < last || d.end <= d.begin || d.end > text.size()) std::abort();
        if (text.compare(d.begin, d.end - d.begin, d.text) != 0) std::abort();
        last = d.end;
    }
    return 0;
}
