// quorvant: timer durations and the /proc readers of system information.
#include <cstdint>
#include <string>

#include "tools/computer/SystemStats.hpp"
#include "tools/computer/TimerTool.hpp"

// No call here sits in a try block, so an exception leaving any of these readers ends the run as a
// fault. Each reader gets the same bytes, whatever format it expects.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    (void)quorvant::TimerTool::parseDuration(text);
    (void)quorvant::SystemStats::parseStat(text);
    (void)quorvant::SystemStats::parseMeminfo(text);
    (void)quorvant::SystemStats::parseNetDev(text);
    (void)quorvant::SystemStats::parseCpuList(text);
    (void)quorvant::SystemStats::parseCpuinfo(text);
    (void)quorvant::SystemStats::parseOsRelease(text);
    return 0;
}
