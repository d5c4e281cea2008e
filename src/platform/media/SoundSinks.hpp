// The recording module's sound files: a voice memo as AAC in .m4a, a meeting as float PCM in
// .caf, each written block by block. The program reaches them through recording::SoundFile.
#pragma once

#include <cstddef>
#include <memory>

#include "base/Path.hpp"

namespace quorvant::recording {

class SoundSink {
  public:
    virtual ~SoundSink() = default;
    // Mono samples; throws std::exception when they can't be written.
    virtual void write(const float* samples, std::size_t count) = 0;
    // Completes the file; throws std::exception when it can't be.
    virtual void finish() = 0;
};

// AAC, mono, 128 kbit/s in an MPEG-4 file, into `file` (already made, empty).
std::unique_ptr<SoundSink> openAacSink(const Path& file, int rate);
// 32-bit float PCM in a Core Audio Format file, into `file` (already made, empty).
std::unique_ptr<SoundSink> openCafSink(const Path& file, int rate);

}  // namespace quorvant::recording
