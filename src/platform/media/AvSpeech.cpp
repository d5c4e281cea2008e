// Speech sound through FFmpeg: decode, mix to mono and resample to 16 kHz in one resampler,
// one packet at a time.
#include "platform/media/AvSpeech.hpp"

#include <algorithm>
#include <vector>

#include "base/ToolError.hpp"
#include "platform/media/Av.hpp"
#include "platform/media/AvCommon.hpp"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace quorvant::av {

using namespace detail;

namespace {

// Frames may change their rate or layout part-way; the resampler follows them.
class MonoResampler {
  public:
    // Keeps only a reference, so pieces must outlive the resampler.
    explicit MonoResampler(const SpeechPieces& pieces) : pieces_(pieces) {
        av_channel_layout_default(&mono_, 1);
    }
    ~MonoResampler() {
        av_channel_layout_uninit(&mono_);
        av_channel_layout_uninit(&inLayout_);
    }
    // A copy would release the same channel layouts a second time.
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    // The first frame opens the resampler, as does each later one whose rate, sample format or
    // layout differs from the last. Frames without samples, rate or channels are passed over.
    void add(const AVFrame* frame) {
        if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0)
            return;
        if (!swr_ || frame->sample_rate != inRate_ || frame->format != inFormat_ ||
            av_channel_layout_compare(&frame->ch_layout, &inLayout_) != 0)
            reopen(frame);
        // extended_data reaches all the planes of planar sound, even with more channels than data
        // has room for.
        convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    }
    // Null input brings out the samples the resampler still holds; before the first frame there is
    // nothing to do.
    void finish() {
        if (swr_) convert(nullptr, 0);
    }

  private:
    void reopen(const AVFrame* frame) {
        // Must come first: the tail of the old sound can only come out of the old context, which
        // is replaced below.
        finish();
        av_channel_layout_uninit(&inLayout_);
        // A copy of its own, as the frame's layout goes when the frame is released.
        if (av_channel_layout_copy(&inLayout_, &frame->ch_layout) < 0) throw std::bad_alloc();
        inRate_ = frame->sample_rate;
        inFormat_ = frame->format;
        SwrContext* raw = nullptr;
        int rc = swr_alloc_set_opts2(&raw, &mono_, AV_SAMPLE_FMT_S16, kSpeechRate, &inLayout_,
                                     static_cast<AVSampleFormat>(inFormat_), inRate_, 0, nullptr);
        if (rc < 0 || !raw) fail("Couldn\u2019t read the sound", rc < 0 ? rc : AVERROR_BUG);
        swr_.reset(raw);
        rc = swr_init(raw);
        if (rc < 0) fail("Couldn\u2019t read the sound", rc);
    }
    void convert(const uint8_t** in, int count) {
        // An upper bound that counts held samples too: 960 samples at 48 kHz make about 320 at 16
        // kHz, plus what was waiting.
        const int room = swr_get_out_samples(swr_.get(), count);
        if (room <= 0) return;
        out_.resize(static_cast<std::size_t>(room));
        uint8_t* dst = reinterpret_cast<uint8_t*>(out_.data());
        const int made = swr_convert(swr_.get(), &dst, room, in, count);
        // The samples lie in out_, which the next call overwrites, so onSamples must use or copy
        // them before it returns.
        if (made > 0 && pieces_.onSamples)
            pieces_.onSamples(out_.data(), static_cast<std::size_t>(made));
    }

    const SpeechPieces& pieces_;
    Resampler swr_;
    AVChannelLayout mono_{};
    AVChannelLayout inLayout_{};
    int inRate_ = 0;
    int inFormat_ = -1;
    std::vector<std::int16_t> out_;
};

}  // namespace

// Returns the sound's length in seconds as the file states it, not as counted from the samples, or
// 0 if it isn't stated.
double decodeSpeech(const Path& file, const SpeechPieces& pieces, const std::stop_token& stop) {
    silenceLog();
    Input input;
    try {
        input = openInput(file, &stop);
    } catch (const ToolError&) {
        // A stop can also make the opening fail, so it is checked before the file is called
        // unreadable.
        checkStop(stop);
        throw ToolError::unavailable(kUnreadable);
    }
    AVFormatContext* in = input.get();
    const AVCodec* decoder = nullptr;
    // With a decoder asked for, only streams that FFmpeg can decode are considered.
    const int index = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) throw ToolError::unavailable(kUnreadable);
    const AVStream* stream = in->streams[index];
    double seconds = 0;
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (in->duration > 0 && in->duration != AV_NOPTS_VALUE)
        seconds = static_cast<double>(in->duration) / AV_TIME_BASE;
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec) throw std::bad_alloc();
    if (avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        throw ToolError::unavailable(kUnreadable);
    codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) throw ToolError::unavailable(kUnreadable);

    MonoResampler resampler(pieces);
    Packet packet = makePacket();
    Frame frame = makeFrame();
    // Empties the decoder after each packet, so few frames are held at a time however long the
    // file is.
    auto drain = [&] {
        for (;;) {
            const int rc = avcodec_receive_frame(codec.get(), frame.get());
            // A damaged frame is skipped, as players do.
            if (rc < 0) return;
            resampler.add(frame.get());
            av_frame_unref(frame.get());
        }
    };
    for (;;) {
        checkStop(stop);
        int rc = av_read_frame(in, packet.get());
        if (rc < 0) {
            // A failed read may be the end of the file or a stop, and only the end may go on to
            // the flush below.
            checkStop(stop);
            break;
        }
        if (packet->stream_index == index) {
            // Taken before the packet is released, which clears its times.
            const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            rc = avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN)) continue;
            drain();
            // With a time base of 1/48000, a packet at 480000 lies at 10 s, which is 0.25 of a 40
            // s file. The clamp covers times before zero or past the stated length.
            if (pieces.onProgress && seconds > 0 && at != AV_NOPTS_VALUE)
                pieces.onProgress(std::clamp(
                    static_cast<double>(at) * av_q2d(stream->time_base) / seconds, 0.0, 1.0));
        } else {
            av_packet_unref(packet.get());
        }
    }
    // The decoder's last frames have to reach the resampler before its own tail is flushed, or the
    // end of the speech would be lost.
    avcodec_send_packet(codec.get(), nullptr);
    drain();
    resampler.finish();
    return seconds;
}

}  // namespace quorvant::av
