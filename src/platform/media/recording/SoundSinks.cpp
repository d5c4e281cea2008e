// The voice recorder's files, written with FFmpeg inside the recording module.
#include "platform/media/SoundSinks.hpp"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <cstring>
#include <stdexcept>

#include "platform/media/AvAudio.hpp"

namespace quorvant::recording {

namespace {

// Writes mono float audio to a file through one of two sinks that share the SoundSink interface
// and are reached through the open functions at the end. One passes each block to an
// av::SoundWriter, while the other drives libavformat directly: the constructor opens the file and
// writes the header, write() turns each block into a packet, and finish() writes the trailer and
// closes. Blocks must therefore come before finish(), and a failure on the direct path surfaces as
// a std::runtime_error.
class AacFile : public SoundSink {
  public:
    AacFile(const Path& file, int rate) : writer_(file, "m4a", rate, 1) {}
    void write(const float* samples, std::size_t count) override {
        // The writer takes an array with one pointer per channel, so a mono block becomes an array
        // of one.
        const float* planes[] = {samples};
        writer_.write(planes, static_cast<std::int64_t>(count));
    }
    void finish() override { writer_.finish(); }

  private:
    av::SoundWriter writer_;
};

// PCM needs no encoder: the samples go into the container as they come.
class CafFile : public SoundSink {
  public:
    CafFile(const Path& file, int rate) : rate_(rate) {
        av_log_set_level(AV_LOG_QUIET);
        if (avformat_alloc_output_context2(&out_, nullptr, "caf", file.c_str()) < 0 || !out_)
            throw std::runtime_error("The file can\u2019t be made");
        AVStream* stream = avformat_new_stream(out_, nullptr);
        if (!stream) throw std::runtime_error("The file can\u2019t be made");
        stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        stream->codecpar->codec_id = AV_CODEC_ID_PCM_F32LE;
        stream->codecpar->sample_rate = rate;
        stream->codecpar->format = AV_SAMPLE_FMT_FLT;
        stream->codecpar->bits_per_coded_sample = 32;
        // One frame is one channel of 32 bits, so 1 * 32 / 8 = 4 bytes.
        stream->codecpar->block_align = 4;
        av_channel_layout_default(&stream->codecpar->ch_layout, 1);
        stream->time_base = AVRational{1, rate};
        if (avio_open(&out_->pb, file.c_str(), AVIO_FLAG_WRITE) < 0)
            throw std::runtime_error("The file can\u2019t be opened");
        if (avformat_write_header(out_, nullptr) < 0)
            throw std::runtime_error("The file can\u2019t be written");
        packet_ = av_packet_alloc();
        if (!packet_) throw std::runtime_error("The file can\u2019t be written");
    }
    ~CafFile() override {
        av_packet_free(&packet_);
        if (out_) {
            if (out_->pb) avio_closep(&out_->pb);
            avformat_free_context(out_);
        }
    }
    void write(const float* samples, std::size_t count) override {
        if (count == 0) return;
        const int bytes = static_cast<int>(count * sizeof(float));
        if (av_new_packet(packet_, bytes) < 0) throw std::runtime_error("Out of memory");
        std::memcpy(packet_->data, samples, static_cast<std::size_t>(bytes));
        // Timestamps count frames, not bytes: three blocks of 480 start at 0, 480 and 960.
        packet_->pts = packet_->dts = written_;
        packet_->duration = static_cast<std::int64_t>(count);
        packet_->stream_index = 0;
        // Writing the header may replace the requested time base, so the stream's current one is
        // used.
        av_packet_rescale_ts(packet_, AVRational{1, rate_}, out_->streams[0]->time_base);
        written_ += static_cast<std::int64_t>(count);
        const int rc = av_write_frame(out_, packet_);
        // av_write_frame leaves the packet with its caller. Releasing it before the check frees
        // the data on failure too and readies the packet for the next block.
        av_packet_unref(packet_);
        // Output is buffered, so a failed disk write may show only in the error kept by pb.
        if (rc < 0 || out_->pb->error < 0)
            throw std::runtime_error("The file can\u2019t be written");
    }
    void finish() override {
        if (!out_ || finished_) return;
        // Set before the work, so a second call does nothing even if the first one threw.
        finished_ = true;
        const int rc = av_write_trailer(out_);
        avio_flush(out_->pb);
        // Read before closing, because avio_closep frees pb and sets it to null; that null also
        // tells the destructor there is nothing left to close.
        const bool broken = rc < 0 || out_->pb->error < 0;
        if (avio_closep(&out_->pb) < 0 || broken)
            throw std::runtime_error("The file can\u2019t be completed");
    }

  private:
    AVFormatContext* out_ = nullptr;
    AVPacket* packet_ = nullptr;
    int rate_;
    std::int64_t written_ = 0;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<SoundSink> openAacSink(const Path& file, int rate) {
    return std::make_unique<AacFile>(file, rate);
}

std::unique_ptr<SoundSink> openCafSink(const Path& file, int rate) {
    return std::make_unique<CafFile>(file, rate);
}

}  // namespace quorvant::recording
