// The cue grouper and the subtitle texts on arbitrary recognised words: the bytes are cut into
// words with times. Cues keep every word in order, never run backwards, and the outputs are made
// without a crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/intelligence/IntelligenceTools.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quorvant::TranscribeTool;
    std::vector<TranscribeTool::Word> words;
    double at = 0;
    std::size_t i = 0;
    while (i + 2 < size && words.size() < 400) {
        const std::size_t length = data[i] % 100;
        const double gap = data[i + 1] / 32.0, duration = data[i + 2] / 64.0;
        i += 3;
        const std::size_t take = std::min(length, size - i);
        at += gap;
        words.push_back({std::string(reinterpret_cast<const char*>(data + i), take), at, duration});
        i += take;
    }
    const auto cues = TranscribeTool::segments(words);
    std::string joined, expected;
    for (const auto& c : cues) {
        if (c.end < c.start) std::abort();
        joined += c.text + " ";
    }
    for (const auto& w : words) expected += w.text + " ";
    if (joined != expected) std::abort();
    for (const char* mode : {"text", "timed", "srt", "vtt"}) TranscribeTool::output(words, mode);
    TranscribeTool::ts(at, ",");
    return 0;
}
