/*
 * Adapts the platform layer's SoundFile to the AudioFile interface: each opener fixes the kind and
 * returns an owning wrapper, whose write and finish forward directly, so an exception from
 * SoundFile reaches the caller.
 */
#include "app/recorder/AudioFiles.hpp"

#include "platform/media/SoundFile.hpp"

namespace quorvant::app {

namespace {

class LayerFile : public AudioFile {
  public:
    LayerFile(recording::SoundFile::Kind kind, const Path& file, int rate)
        : file_(kind, file, rate) {}
    void write(const float* samples, std::size_t count) override { file_.write(samples, count); }
    void finish() override { file_.finish(); }

  private:
    recording::SoundFile file_;
};

}  // namespace

std::unique_ptr<AudioFile> openAacFile(const Path& file, int rate) {
    return std::make_unique<LayerFile>(recording::SoundFile::Kind::aac, file, rate);
}

std::unique_ptr<AudioFile> openCafFile(const Path& file, int rate) {
    return std::make_unique<LayerFile>(recording::SoundFile::Kind::caf, file, rate);
}

}  // namespace quorvant::app
