// quorvant: arbitrary bytes decoded as sound through a memory reader, as the audio tools read any
// file: a sound or a ToolError, never a crash, a hang or a runaway allocation.
#include <cstdint>
#include <string_view>

#include "base/ToolError.hpp"
#include "platform/media/AvAudio.hpp"

// Libraries under FFmpeg (glib, SRT) keep allocations made once per process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0\nleak:libsrt\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const quorvant::av::Sound sound = quorvant::av::readSoundBytes(bytes);
        if (sound.channelCount() * sound.frames() > quorvant::av::kMaxSamples) __builtin_trap();
    } catch (const quorvant::ToolError&) {
    }
    return 0;
}
