// Sound for speech recognisers: the first audio stream of any file FFmpeg reads, mixed to mono
// and resampled to 16 kHz 16-bit samples, handed over piece by piece as it is decoded, so no
// whole sound and no temporary file is ever held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>

#include "base/Path.hpp"

namespace quorvant::av {

inline constexpr int kSpeechRate = 16000;

struct SpeechPieces {
    // Called with each run of samples in order.
    std::function<void(const std::int16_t* samples, std::size_t count)> onSamples;
    // Called after each decoded packet with the fraction of the stated length read (0…1), when
    // the file states its length.
    std::function<void(double)> onProgress;
};

// Decodes `file` into `pieces`. A file without sound, or not a media file, is
// ToolError.unavailable "This file can’t be exported with that setting."; a stop is Stopped.
// Returns the stated length in seconds (0 when unknown).
double decodeSpeech(const Path& file, const SpeechPieces& pieces, const std::stop_token& stop);

}  // namespace quorvant::av
