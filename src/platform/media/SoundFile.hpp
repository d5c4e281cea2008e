// A sound file the voice recorder writes block by block from its recording thread: a voice memo
// as AAC in .m4a, a meeting as float PCM in .caf. The writing runs in the recording module,
// loaded with its FFmpeg libraries when the first file is opened.
#pragma once

#include <cstddef>

#include "base/Path.hpp"

struct QuorvantRecordingTable;

namespace quorvant::recording {

class SoundFile {
  public:
    enum class Kind { aac, caf };
    // Into `file` (already made, empty), mono at `rate`. Throws std::exception when it can't be
    // opened (ToolError.buildFault when the module can't be loaded).
    SoundFile(Kind kind, const Path& file, int rate);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Throws std::exception when the samples can't be written.
    void write(const float* samples, std::size_t count);
    // Completes the file; throws std::exception when it can't be.
    void finish();

  private:
    const QuorvantRecordingTable* table_;
    void* handle_ = nullptr;
};

}  // namespace quorvant::recording
