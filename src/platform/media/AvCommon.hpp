// What the FFmpeg files of this layer share: owning handles, error texts, the silenced log and the
// interrupt callback that carries a stop token into FFmpeg's reads and writes.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include "base/Path.hpp"
#include "platform/media/Av.hpp"

namespace quorvant::av::detail {

// FFmpeg writes to standard error unless told otherwise; the program never shows its log.
void silenceLog();

// FFmpeg's sentence for an error code, with a full stop.
std::string reason(int code);

[[noreturn]] void fail(const std::string& what, int code);

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;

struct GraphFree {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
using Graph = std::unique_ptr<AVFilterGraph, GraphFree>;

struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using Resampler = std::unique_ptr<SwrContext, SwrFree>;

// The sentence for sound the audio tools can't decode or write in the asked format.
inline const char* const kUnreadable = "This file can\u2019t be exported with that setting.";

inline void checkStop(const std::stop_token& stop) {
    if (stop.stop_requested()) throw Stopped();
}

Frame makeFrame();
Packet makePacket();

// Opens a file for reading with its streams' parameters found; `stop` may end slow reads. The
// token must outlive the context. ToolError.invalidInput naming the file on failure.
Input openInput(const Path& file, const std::stop_token* stop);

// Bytes in memory opened as a media input with its streams' parameters found; nothing else is
// opened from them. ToolError.invalidInput "The data can’t be read: …" on failure.
class MemoryInput {
  public:
    explicit MemoryInput(std::string_view bytes);
    ~MemoryInput();
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;
    AVFormatContext* get() const { return input_.get(); }

    struct Reader {
        std::string_view bytes;
        std::size_t at = 0;
    };

  private:
    Reader reader_;
    AVIOContext* io_ = nullptr;
    Input input_;
};

// The interrupt callback's opaque: a stop token that outlives the context.
int interrupted(void* opaque);

// Clockwise quarter turns (0…3) that the stream's display matrix asks for.
int quarterTurns(const AVStream* stream);

// A decoder for a stream, opened.
Codec openDecoder(const AVStream* stream);

// The layout an audio encoder writes sound of `layout` in: its own where the encoder takes it and
// the format knows it as a standard arrangement; side speakers named back ones where that makes
// one (5.1 with sides is 5.1 to AAC and ALAC, same channels in the same places); else its own
// where the encoder takes it; else the usual one of as many channels, any the encoder takes of as
// many, or stereo, which the caller must mix to.
AVChannelLayout encoderLayout(const AVCodec* codec, const AVChannelLayout& layout);

}  // namespace quorvant::av::detail
