// quorvant: zone lists and typed moments of the world clock, and typed dates of the date
// calculator. The first line is the zone list, the rest the typed text.
#include <cstdint>
#include <string>

#include "tools/utility/DateTool.hpp"
#include "tools/utility/TimeZoneTool.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::size_t split = all.find('\n');
    const std::string zones = all.substr(0, split);
    const std::string text = split == std::string::npos ? std::string() : all.substr(split + 1);
    static const quorvant::TimeZoneTool clock;
    try {
        clock.run(text, "convert", quorvant::Params{{"zones", zones}});
    } catch (const quorvant::ToolError&) {
    }
    try {
        quorvant::DateTool::date(text);
    } catch (const quorvant::ToolError&) {
    }
    return 0;
}
