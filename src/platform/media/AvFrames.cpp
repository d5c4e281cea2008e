// Upright still frames of a video: one seek, then forward decoding while the times increase.
#include <cmath>
#include <cstring>
#include <limits>

#include "base/ToolError.hpp"
#include "platform/media/Av.hpp"
#include "platform/media/AvCommon.hpp"

extern "C" {
#include <libswscale/swscale.h>
}

namespace quorvant::av {

using namespace detail;

namespace {

// Finds the upright picture a video shows at a given time and hands it back as packed RGBA pixels.
// frameAt seeks when it must, then pulls frames through decodeNext until one lies past the wanted
// time, and convert scales the last one before it and passes it to turn. Impl holds the state
// between calls: the frame on show, the one decoded ahead, and the decoder's position in the file.
// Calls with rising times reuse that state, while a step back or a long jump throws it away and
// starts from a keyframe.
constexpr double kTolerance = 1.0 / 60;
// Further ahead than this, a new seek is cheaper than decoding every frame in between.
constexpr double kReseekAfter = 3.0;

struct ScaleFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Moves each pixel as one 32-bit unit, so channel order doesn't matter. With one turn, pixel (0,0)
// of a 3x2 picture lands at (1,0), the top right of the 2x3 result; with three it lands at (0,2),
// the bottom left.
Image turn(Image src, int turns) {
    if (turns == 0) return src;
    Image out;
    const bool swap = turns % 2 == 1;
    out.width = swap ? src.height : src.width;
    out.height = swap ? src.width : src.height;
    out.rgba.resize(src.rgba.size());
    const auto* in = reinterpret_cast<const std::uint32_t*>(src.rgba.data());
    auto* to = reinterpret_cast<std::uint32_t*>(out.rgba.data());
    const int w = src.width, h = src.height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int nx = 0, ny = 0;
            switch (turns) {
                case 1:
                    nx = h - 1 - y;
                    ny = x;
                    break;  // clockwise
                case 2:
                    nx = w - 1 - x;
                    ny = h - 1 - y;
                    break;
                default:
                    nx = y;
                    ny = w - 1 - x;
                    break;  // counter-clockwise
            }
            to[static_cast<std::size_t>(ny) * out.width + nx] =
                in[static_cast<std::size_t>(y) * w + x];
        }
    }
    return out;
}

}  // namespace

// Between calls of frameAt, current is the last frame at or before the time asked for, and pending
// is the one decoded after it that was too late. Keeping pending matters because the decoder can't
// give the same frame twice without a seek.
struct FrameReader::Impl {
    Input input;
    int stream = -1;
    Codec decoder;
    int turns = 0;
    double startTime = 0;
    double duration = 0;
    int maxWidth = 0, maxHeight = 0;
    bool started = false, eof = false;
    Frame current, pending;
    std::unique_ptr<SwsContext, ScaleFree> scaler;

    // Seconds from the start of the stream: startTime is taken off here and added back in seek, so
    // both must change together.
    double timeOf(const AVFrame* f) const {
        int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (ts == AV_NOPTS_VALUE) return 0;
        return static_cast<double>(ts) * av_q2d(input->streams[stream]->time_base) - startTime;
    }

    // Lands on a keyframe at or before the target, so the loop in frameAt still has to decode up
    // to the wanted time. With a start of 0.5 s and a time base of 1/1000, second 2 becomes
    // timestamp 2500.
    void seek(double seconds) {
        const AVStream* s = input->streams[stream];
        auto target = static_cast<int64_t>((seconds + startTime) / av_q2d(s->time_base));
        av_seek_frame(input.get(), stream, target, AVSEEK_FLAG_BACKWARD);
        // Drops frames left from the old position and ends the draining state, without which the
        // decoder would take no packets after the end was reached once.
        avcodec_flush_buffers(decoder.get());
        current.reset();
        pending.reset();
        eof = false;
        started = true;
    }

    // The next decoded frame, or null at the end.
    Frame decodeNext() {
        Frame frame = makeFrame();
        Packet packet = makePacket();
        for (;;) {
            // The decoder is asked for a frame before it gets more data, so a packet is sent only
            // once it has said EAGAIN and has room for one.
            int rc = avcodec_receive_frame(decoder.get(), frame.get());
            if (rc == 0) return frame;
            if (rc == AVERROR_EOF) return nullptr;
            if (rc != AVERROR(EAGAIN)) fail("Couldn\u2019t read the video", rc);
            if (eof) return nullptr;
            rc = av_read_frame(input.get(), packet.get());
            if (rc < 0) {
                eof = true;
                // A null packet starts draining: the frames held back for reordering come out in
                // the next rounds, then AVERROR_EOF.
                avcodec_send_packet(decoder.get(), nullptr);
                continue;
            }
            if (packet->stream_index == stream) avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
        }
    }

    Image convert(const AVFrame* f) {
        const int w = f->width, h = f->height;
        if (w <= 0 || h <= 0) throw ToolError::failed("Couldn\u2019t read a frame of the video.");
        if (static_cast<int64_t>(w) * h > kMaxPixels)
            throw ToolError::invalidInput("The video\u2019s frames are too large to read.");
        // The limits apply to the upright picture but scaling happens before turning, so sizes are
        // swapped on the way in and back. A 1920x1080 frame with one turn and a maxWidth of 540 is
        // 1080x1920 upright, f0 is 0.5, and it is scaled to 960x540 and then turned to 540x960.
        const bool swap = turns % 2 == 1;
        const double uw = swap ? h : w, uh = swap ? w : h;
        // Starting at 1 means a picture is never enlarged; a limit of 0 is no limit.
        double f0 = 1;
        if (maxWidth > 0) f0 = std::min(f0, maxWidth / uw);
        if (maxHeight > 0) f0 = std::min(f0, maxHeight / uh);
        // At least one pixel, since a very thin picture could round to zero.
        int ow = std::max(1, static_cast<int>(std::lround(uw * f0)));
        int oh = std::max(1, static_cast<int>(std::lround(uh * f0)));
        int sw = swap ? oh : ow, sh = swap ? ow : oh;
        // sws_getCachedContext returns the old context if the settings match and otherwise frees
        // it, so the pointer must be released first or it would be freed twice.
        scaler.reset(sws_getCachedContext(scaler.release(), w, h,
                                          static_cast<AVPixelFormat>(f->format), sw, sh,
                                          AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scaler) throw ToolError::failed("Couldn\u2019t read a frame of the video.");
        // swscale's converters write whole vector blocks, past the last pixel of a row whose
        // width isn't a multiple of 16: they get a frame of FFmpeg's own, whose rows and height
        // are padded for that, and only the picture is copied out.
        Frame scaled = makeFrame();
        scaled->width = sw;
        scaled->height = sh;
        scaled->format = AV_PIX_FMT_RGBA;
        if (av_frame_get_buffer(scaled.get(), 0) < 0) throw std::bad_alloc();
        sws_scale(scaler.get(), f->data, f->linesize, 0, h, scaled->data, scaled->linesize);
        Image image;
        image.width = sw;
        image.height = sh;
        const std::size_t row = static_cast<std::size_t>(sw) * 4;
        image.rgba.resize(row * static_cast<std::size_t>(sh));
        for (int y = 0; y < sh; ++y)
            std::memcpy(image.rgba.data() + static_cast<std::size_t>(y) * row,
                        scaled->data[0] + static_cast<std::ptrdiff_t>(y) * scaled->linesize[0],
                        row);
        return turn(std::move(image), turns);
    }
};

FrameReader::FrameReader(const Path& file) : impl_(std::make_unique<Impl>()) {
    impl_->input = openInput(file, nullptr);
    if (impl_->input->nb_streams == 0)
        throw ToolError::invalidInput(nothingToPlay(file, "picture or sound"));
    impl_->stream = av_find_best_stream(impl_->input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (impl_->stream < 0) throw ToolError::invalidInput("No video track.");
    const AVStream* s = impl_->input->streams[impl_->stream];
    impl_->decoder = openDecoder(s);
    impl_->turns = quarterTurns(s);
    impl_->startTime = s->start_time != AV_NOPTS_VALUE ? s->start_time * av_q2d(s->time_base) : 0;
    const AVFormatContext* c = impl_->input.get();
    // The container's duration, counted in AV_TIME_BASE units, goes before the stream's own; with
    // neither known it stays 0.
    if (c->duration != AV_NOPTS_VALUE && c->duration > 0)
        impl_->duration = static_cast<double>(c->duration) / AV_TIME_BASE;
    else if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        impl_->duration = s->duration * av_q2d(s->time_base);
}

FrameReader::~FrameReader() = default;

double FrameReader::duration() const {
    return impl_->duration;
}

// Read by convert, so a new size holds from the next frameAt, even for a frame already decoded.
void FrameReader::setMaxSize(int width, int height) {
    impl_->maxWidth = std::max(0, width);
    impl_->maxHeight = std::max(0, height);
}

Image FrameReader::frameAt(double seconds) {
    Impl& m = *impl_;
    // NaN or infinity would make the comparisons below meaningless and can't be cast to a
    // timestamp.
    if (!std::isfinite(seconds)) seconds = 0;
    const double shown = m.current ? m.timeOf(m.current.get()) : -1;
    if (!m.started || (m.current && seconds + kTolerance < shown) ||
        (m.current && seconds - shown > kReseekAfter) || (!m.current && !m.pending))
        m.seek(seconds);
    for (;;) {
        if (!m.pending) {
            m.pending = m.decodeNext();
            if (!m.pending) break;
        }
        // Takes frames up to kTolerance late, so rounding in a time doesn't yield the frame
        // before. At 25 fps, asking for 1.03 accepts the frame at 1.04, as the limit is about
        // 1.047, and keeps 1.08 pending.
        if (m.timeOf(m.pending.get()) > seconds + kTolerance) break;
        m.current = std::move(m.pending);
    }
    // With no frame early enough, as when the first one starts after the time asked for, the
    // earliest decoded one stands in.
    const AVFrame* chosen = m.current ? m.current.get() : m.pending.get();
    if (!chosen) throw ToolError::failed("Couldn\u2019t read a frame of the video.");
    return m.convert(chosen);
}

}  // namespace quorvant::av
