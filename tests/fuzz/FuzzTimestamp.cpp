// The timestamp reader and the natural-date reader on arbitrary bytes: an answer or none, never
// a crash; an answer also makes a report.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "tools/developer/NaturalDate.hpp"
#include "tools/developer/TimestampTool.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const double now = 1781000000;  // a fixed moment keeps runs repeatable
    if (auto seconds = quorvant::TimestampTool::parse(text)) {
        if (std::isfinite(*seconds)) quorvant::TimestampTool::report(*seconds, now);
    }
    quorvant::readNaturalDate(text, now);
    return 0;
}
