// quorvant: arbitrary bytes described as a media file through a memory reader, and the same bytes
// read as a time text.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/media/Av.hpp"
#include "tools/media/Media.hpp"

// Libraries under FFmpeg (glib, SRT) keep allocations made once per process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0\nleak:libsrt\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        quorvant::av::probeBytes(bytes);
    } catch (const quorvant::ToolError&) {
    }
    if (auto seconds = quorvant::Media::seconds(bytes)) quorvant::Media::hms(*seconds);
    return 0;
}
