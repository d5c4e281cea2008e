// quorvant: cron expressions, their explanation and the search for the next runs.
#include <cstdint>
#include <string>

#include "tools/developer/CronTool.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto fields = quorvant::CronTool::parseExpression(text);
        quorvant::CronTool::nextRuns(fields, {2026, 2, 28, 23, 59}, 5);
    } catch (const quorvant::ToolError&) {
    }
    return 0;
}
