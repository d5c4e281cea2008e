// Sound decoded whole, written in the audio tools' formats, resampled and stretched.
#include "platform/media/AvAudio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/ToolError.hpp"
#include "platform/media/Av.hpp"
#include "platform/media/AvCommon.hpp"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace quorvant::av {

using namespace detail;

namespace {

// Owns one AVChannelLayout and frees it at the end of scope, so the early throws below need no
// cleanup of their own. Code that refills `layout` calls av_channel_layout_uninit first, because a
// custom layout may hold an allocated channel map.
struct LayoutHolder {
    // Zeroed, so uninit and compare are valid even before a layout has been set.
    AVChannelLayout layout{};
    LayoutHolder() = default;
    explicit LayoutHolder(int channels) { av_channel_layout_default(&layout, channels); }
    // The layout of a mask when it names exactly `channels` speakers, else the usual one.
    LayoutHolder(int channels, std::uint64_t mask) {
        // The mask counts only if its number of set bits equals the channel count: 0x3 (front left
        // and right) with 2 channels gives stereo, while 0x3 with 6 channels falls through to
        // FFmpeg's default layout for six.
        if (mask == 0 || av_popcount64(mask) != channels ||
            av_channel_layout_from_mask(&layout, mask) < 0)
            av_channel_layout_default(&layout, channels);
    }
    ~LayoutHolder() { av_channel_layout_uninit(&layout); }
    // A copied struct would share the channel map of a custom layout and free it twice.
    LayoutHolder(const LayoutHolder&) = delete;
    LayoutHolder& operator=(const LayoutHolder&) = delete;
};

// Takes n of zero or more, as a sign would be counted as a digit. A comma goes in wherever the
// digits still to come are a multiple of three: 1234567 gets one at i = 1 (six left) and at i = 4
// (three left), giving 1,234,567.
std::string groupedThousands(std::int64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Appends converted frames to a sound, converting any decoded layout into planar float at the
// first frame's rate and channel count.
class Collector {
  public:
    // `keep`: how many channels to hold (0 = all); `expected`: the frames the stream says it has,
    // reserved up front so the arrays are not copied as they grow.
    Collector(int keep, std::int64_t expected) : keep_(keep), expected_(expected) {}

    // Frames must come in playing order, since each is appended to the end of the sound. The
    // resampler is built on the first frame and rebuilt whenever format, rate or layout changes
    // midway, so one sound comes out of a stream that switches.
    void add(const AVFrame* frame) {
        if (frame->nb_samples <= 0) return;
        if (!resampler_ || frame->format != inFormat_ || frame->sample_rate != inRate_ ||
            av_channel_layout_compare(&frame->ch_layout, &frameLayout_.layout) != 0)
            configure(frame);
        // An upper bound, counting samples the resampler still holds from earlier calls; convert
        // trims the arrays to what really arrives.
        const int room = swr_get_out_samples(resampler_.get(), frame->nb_samples);
        if (room < 0) fail("Couldn\u2019t read the sound", room);
        convert(frame->extended_data, frame->nb_samples, room);
    }

    // Fetches what the resampler has held back, which happens once a later frame's rate differs
    // from the first. Without it the end of the sound would be missing. Does nothing if no frame
    // was ever added.
    void flush() {
        if (!resampler_) return;
        const int room = swr_get_out_samples(resampler_.get(), 0);
        if (room > 0) convert(nullptr, 0, room);
    }

    // True once a frame with samples has been configured; until then the sound has no rate and no
    // channels.
    bool started() const { return resampler_ != nullptr; }
    // Moves the arrays out, so it is called once, after flush.
    Sound take() { return std::move(sound_); }

  private:
    // Sets the input side from this frame and, on the first call only, the output side. Later
    // calls leave `sound_` and `outLayout_` as they are, so a frame of another rate or channel
    // count is converted to match the samples already collected.
    void configure(const AVFrame* frame) {
        const int channels = frame->ch_layout.nb_channels;
        if (channels <= 0 || frame->sample_rate <= 0) throw ToolError::unavailable(kUnreadable);
        // The frame's layout as given, to notice a change; the resampler needs one with an
        // order.
        av_channel_layout_uninit(&frameLayout_.layout);
        // A copy, because the frame is unreferenced and reused by the decoder once it has been
        // added.
        if (av_channel_layout_copy(&frameLayout_.layout, &frame->ch_layout) < 0)
            throw std::bad_alloc();
        // `inLayout_` differs from `frameLayout_` only for a layout without an order, which is
        // replaced by the default for its count. If add compared against the replaced one, every
        // such frame would look like a change and rebuild the resampler.
        av_channel_layout_uninit(&inLayout_.layout);
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout_.layout, channels);
        else if (av_channel_layout_copy(&inLayout_.layout, &frame->ch_layout) < 0)
            throw std::bad_alloc();
        inFormat_ = frame->format;
        inRate_ = frame->sample_rate;
        if (!resampler_) {
            // The first frame fixes the sound's rate and channels; its own layout passes
            // through unchanged, so no channel is mixed away.
            sound_.rate = inRate_;
            // With `keep_` 1 and a 6-channel frame, one channel is kept and five go to `spare_`; a
            // `keep_` above the channel count keeps them all.
            const int kept = keep_ > 0 ? std::min(keep_, channels) : channels;
            sound_.channels.assign(static_cast<std::size_t>(kept), {});
            spare_.assign(static_cast<std::size_t>(channels - kept), {});
            // The 4096 frames extra leave room for a stream slightly longer than stated. The upper
            // clamp stops a large claim from reserving more than the size limit allows over the
            // kept channels.
            const std::int64_t reserve =
                std::clamp<std::int64_t>(expected_ + 4096, 0, kMaxSamples / kept);
            for (auto& channel : sound_.channels)
                channel.reserve(static_cast<std::size_t>(reserve));
            // The output has all the channels of the first frame, even those not kept, because
            // leaving some out of the layout would make the resampler mix them into the others.
            av_channel_layout_uninit(&outLayout_.layout);
            if (av_channel_layout_copy(&outLayout_.layout, &inLayout_.layout) < 0)
                throw std::bad_alloc();
            // Speaker positions travel with the samples, so a later mix or write knows them.
            if (inLayout_.layout.order == AV_CHANNEL_ORDER_NATIVE && kept == channels)
                sound_.layout = inLayout_.layout.u.mask;
        }
        // Output is planar float at the fixed rate and layout; only the input side follows the
        // frame.
        SwrContext* raw = nullptr;
        int rc = swr_alloc_set_opts2(&raw, &outLayout_.layout, AV_SAMPLE_FMT_FLTP, sound_.rate,
                                     &inLayout_.layout, static_cast<AVSampleFormat>(inFormat_),
                                     inRate_, 0, nullptr);
        if (rc < 0 || !raw) fail("Couldn\u2019t read the sound", rc < 0 ? rc : AVERROR_BUG);
        // Takes ownership before swr_init, so a failure there still frees the context.
        Resampler next(raw);
        rc = swr_init(raw);
        if (rc < 0) fail("Couldn\u2019t read the sound", rc);
        // The old resampler is emptied before it is replaced, so its held samples land ahead of
        // the new frame's. It still converts from the old format, as that was fixed when it was
        // built.
        if (resampler_) flush();
        resampler_ = std::move(next);
    }

    // Grows each kept channel by `room`, lets the resampler write straight into the new tail, then
    // cuts the arrays back to the frames received. A null `in` with a count of 0 asks for held
    // samples only.
    void convert(uint8_t* const* in, int count, int room) {
        const std::size_t kept = sound_.channels.size();
        // Checked before the arrays grow, so a stream that states no length, or too short a one,
        // is still stopped at the limit.
        checkSoundSize(static_cast<int>(kept), sound_.frames() + room);
        // One pointer for each output plane in layout order: the kept channels come first, then
        // the spare ones.
        std::vector<uint8_t*> out(kept + spare_.size());
        const auto at = static_cast<std::size_t>(sound_.frames());
        for (std::size_t c = 0; c < kept; ++c) {
            // Resizing may move the array, so the pointer is taken afterwards, on every call.
            sound_.channels[c].resize(at + static_cast<std::size_t>(room));
            out[c] = reinterpret_cast<uint8_t*>(sound_.channels[c].data() + at);
        }
        // Channels not kept are converted into scratch space and dropped.
        for (std::size_t c = 0; c < spare_.size(); ++c) {
            spare_[c].resize(static_cast<std::size_t>(room));
            out[kept + c] = reinterpret_cast<uint8_t*>(spare_[c].data());
        }
        const int got =
            swr_convert(resampler_.get(), out.data(), room, const_cast<const uint8_t**>(in), count);
        if (got < 0) fail("Couldn\u2019t read the sound", got);
        // If `at` is 1000, `room` 1056 and `got` 1024, the channel shrinks from 2056 to 2024
        // frames. The next append relies on there being no unused tail.
        for (auto& channel : sound_.channels) channel.resize(at + static_cast<std::size_t>(got));
    }

    int keep_ = 0;
    // Only a hint for reserving memory; the sound may turn out shorter or longer.
    std::int64_t expected_ = 0;
    Sound sound_;
    // Scratch planes for the channels that are dropped, overwritten by each conversion.
    std::vector<std::vector<float>> spare_;
    Resampler resampler_;
    // The input the current resampler was built for, compared with every new frame.
    int inFormat_ = -1, inRate_ = 0;
    LayoutHolder frameLayout_, inLayout_, outLayout_;
};

// Reads the best audio stream from the container's current position to its end. Packets go to the
// decoder, its frames to the collector, and both are emptied at the end. `keep` limits the
// channels held, 0 meaning all. An unusable stream throws, but one without frames gives an empty
// sound.
Sound decode(AVFormatContext* in, const std::stop_token& stop, int keep) {
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) throw ToolError::unavailable(kUnreadable);
    const AVStream* stream = in->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    const int channels = par->ch_layout.nb_channels;
    if (channels <= 0 || par->sample_rate <= 0) throw ToolError::unavailable(kUnreadable);
    // A length stated up front is refused before any decoding.
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) {
        // Stream durations count ticks of the stream's own time base: 480000 ticks of 1/48000 are
        // 10 seconds.
        const double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        const double frames = seconds * par->sample_rate;
        // The 1% of slack lets a roughly stated length through to decoding, where convert counts
        // the real frames. The limit of 1e15 keeps the conversion to a 64-bit integer in range.
        if (frames * channels > static_cast<double>(kMaxSamples) * 1.01)
            checkSoundSize(channels, static_cast<std::int64_t>(std::min(frames, 1e15)));
    }
    // The stream's own length is preferred, then the container's, which is in units of
    // AV_TIME_BASE (microseconds). With neither it stays 0 and only the collector's small minimum
    // is reserved.
    double expectedSeconds = 0;
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        expectedSeconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (in->duration > 0 && in->duration != AV_NOPTS_VALUE)
        expectedSeconds = static_cast<double>(in->duration) / AV_TIME_BASE;
    // A damaged or hostile header may claim any length: no codec stores more than about 256
    // samples in a byte, so the file's size caps what is reserved.
    const int64_t bytes = in->pb ? avio_size(in->pb) : -1;
    // A 1000-byte stereo file can reserve at most 1000 × 256 / 2 = 128000 frames, whatever its
    // header says. When the size cannot be read the cap is 0, and the arrays simply grow as they
    // fill.
    const double expected =
        std::min({expectedSeconds * par->sample_rate, 1e15,
                  bytes > 0 ? static_cast<double>(bytes) * 256 / channels : 0.0});
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec) throw std::bad_alloc();
    if (avcodec_parameters_to_context(codec.get(), par) < 0)
        throw ToolError::unavailable(kUnreadable);
    // Gives the decoder the unit of the packet timestamps, which it needs for timing work such as
    // trimming samples.
    codec->pkt_timebase = stream->time_base;
    // Zero lets FFmpeg choose the number of threads; it has to be set before the codec is opened.
    codec->thread_count = 0;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) throw ToolError::unavailable(kUnreadable);

    Collector collector(keep, expected > 0 ? static_cast<std::int64_t>(expected) : 0);
    Packet packet = makePacket();
    Frame frame = makeFrame();
    // One packet may yield several frames or none, so frames are taken until the decoder asks for
    // more input. Emptying it after each packet also leaves it ready to accept the next.
    auto drain = [&] {
        for (;;) {
            int rc = avcodec_receive_frame(codec.get(), frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            // A damaged frame is skipped, as players do.
            if (rc < 0) return;
            collector.add(frame.get());
            av_frame_unref(frame.get());
        }
    };
    for (;;) {
        checkStop(stop);
        int rc = av_read_frame(in, packet.get());
        if (rc < 0) {
            // A stop can also make the read itself fail. Checking again here keeps a cancelled
            // read from passing as the end of the file and returning half a sound.
            checkStop(stop);
            // The end, or a read error late in a file: what was read stands, as players do.
            break;
        }
        if (packet->stream_index == index) {
            rc = avcodec_send_packet(codec.get(), packet.get());
            // The decoder holds its own reference by now; the packet must be cleared before the
            // next read fills it.
            av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN)) continue;  // a damaged packet is skipped
            drain();
        } else {
            av_packet_unref(packet.get());
        }
    }
    // A null packet tells the decoder that the input has ended, so it gives up the frames it was
    // delaying. The collector is flushed after that, as those frames still pass through the
    // resampler.
    avcodec_send_packet(codec.get(), nullptr);
    drain();
    collector.flush();
    if (!collector.started()) {
        // A stream without a single frame is silence of no length at the stated rate.
        Sound empty;
        empty.rate = par->sample_rate;
        empty.channels.assign(
            static_cast<std::size_t>(keep > 0 ? std::min(keep, channels) : channels), {});
        return empty;
    }
    return collector.take();
}

// How a format name is written: the FFmpeg muxer and encoder, and the settings that open gives the
// encoder. A `bitRate` of 0 leaves the encoder's own default.
struct Target {
    std::string muxer;
    std::string encoder;
    std::int64_t bitRate = 0;
    bool deep = false;  // 24 bits per sample
};

// The file's name plays no part: the caller's format word alone selects the container. The channel
// count matters only to "m4a", where mono gets 128 kbit/s and everything else 256.
Target targetOf(const std::string& format, int channels) {
    if (format == "m4a") return {"ipod", "aac", channels == 1 ? 128000 : 256000, false};
    if (format == "alac") return {"ipod", "alac", 0, true};
    if (format == "flac") return {"flac", "flac", 0, true};
    if (format == "aiff") return {"aiff", "pcm_s24be", 0, true};
    if (format == "wav") return {"wav", "pcm_s24le", 0, true};
    if (format == "caf") return {"caf", "pcm_s24le", 0, true};
    // Any other name is linear PCM in the container that names it as its extension (the file
    // itself is a temporary one without an extension).
    const std::string named = "sound." + format;
    // av_guess_format matches on the extension, hence the made-up file name. An empty format is
    // refused without asking.
    const AVOutputFormat* guessed =
        format.empty() ? nullptr : av_guess_format(nullptr, named.c_str(), nullptr);
    if (!guessed)
        throw ToolError::failed("Couldn\u2019t write the sound: no audio format is called \u201c" +
                                format + "\u201d.");
    return {guessed->name, "pcm_s24le", 0, true};
}

// Full scale for 24-bit samples, carried in the top bits of 32.
inline int32_t saturated32(float x) {
    // NaN is the one value unequal to itself. It is caught first because std::clamp would pass it
    // on, and converting it to an integer is undefined.
    if (!(x == x)) return 0;  // not a number
    // 8388608 is 2 to the 23rd: 0.5 becomes 4194304, -1.0 becomes -8388608, and 1.0 becomes
    // 8388608, one more than 24 bits can hold.
    const double scaled = std::clamp(static_cast<double>(x), -1.0, 1.0) * 8388608.0;
    // Rounded half away from zero, then the one value past the top folded back to it.
    const auto whole = static_cast<int32_t>(scaled + (scaled >= 0 ? 0.5 : -0.5));
    // 1.0 is stored as 0x7FFFFF00 and -1.0 as 0x80000000. The shift is done unsigned so that the
    // sign bits of a negative sample drop off the top cleanly.
    return static_cast<int32_t>(static_cast<uint32_t>(std::min(whole, 8388607)) << 8);
}

inline float saturatedFloat(float x) {
    // As in saturated32, NaN has to go before the clamp, which would let it through to the
    // encoder.
    if (!(x == x)) return 0;
    return std::clamp(x, -1.0f, 1.0f);
}

}  // namespace

// Throws when `frames` in each of `channels` would exceed kMaxSamples in total. Dividing the
// limit, rather than multiplying the frames, cannot overflow for huge counts. A channel count of
// zero or less is treated as one.
void checkSoundSize(int channels, std::int64_t frames) {
    const std::int64_t c = std::max(channels, 1);
    if (frames > kMaxSamples / c) {
        throw ToolError::invalidInput("This sound is too long: at most " +
                                      groupedThousands(kMaxSamples) +
                                      " samples (about 46 minutes of 48 kHz stereo) can be held.");
    }
}

// Makes silence of the given shape. Negative counts become zero, and the size is checked before
// anything is allocated.
Sound makeSound(int rate, int channels, std::int64_t frames) {
    frames = std::max<std::int64_t>(frames, 0);
    checkSoundSize(channels, frames);
    Sound s;
    s.rate = rate;
    s.channels.assign(static_cast<std::size_t>(std::max(channels, 0)),
                      std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
    return s;
}

Sound readSound(const Path& file, const std::stop_token& stop, int keepChannels) {
    Input input;
    try {
        input = openInput(file, &stop);
    } catch (const ToolError&) {
        // Opening also fails when the stop interrupts it, so the stop is looked at before the
        // failure is reported as an unreadable file.
        checkStop(stop);
        throw ToolError::unavailable(kUnreadable);
    }
    Sound sound = decode(input.get(), stop, keepChannels);
    // A file of no samples would make outputs of no length or no stream.
    if (sound.frames() == 0) throw ToolError::invalidInput(nothingToPlay(file, "sound"));
    return sound;
}

// Unlike readSound, this takes no stop, keeps all channels, and returns a sound of no frames
// instead of refusing it.
Sound readSoundBytes(std::string_view bytes) {
    std::unique_ptr<MemoryInput> input;
    try {
        input = std::make_unique<MemoryInput>(bytes);
    } catch (const ToolError&) {
        throw ToolError::unavailable(kUnreadable);
    }
    return decode(input->get(), {}, 0);
}

// "alac" shares the m4a container with AAC and "aiff" takes the short form; other names, known or
// not, serve as their own extension.
std::string soundExtension(const std::string& format) {
    if (format == "alac") return "m4a";
    if (format == "aiff") return "aif";
    return format;
}

// The state of one file being written. open comes first, then write as often as needed, then
// finish. Samples gather in `pending` until it holds a whole encoder frame, which send encodes and
// hands to the muxer.
struct SoundWriter::Impl {
    struct OutputCloser {
        // After finish `pb` is already null, so only the context is freed. On an earlier exit the
        // file is closed here, without a trailer.
        void operator()(AVFormatContext* c) const {
            if (!c) return;
            if (c->pb) avio_closep(&c->pb);
            avformat_free_context(c);
        }
    };

    // The output's interrupt callback keeps this member's address. It is declared before `output`
    // so that it is destroyed after it.
    std::stop_token stop;
    // What a failed write says: the name the person asked for, else "the sound".
    std::string writing = "Couldn\u2019t write the sound";
    std::unique_ptr<AVFormatContext, OutputCloser> output;
    Codec encoder;
    // Belongs to `output` and is freed with it.
    AVStream* stream = nullptr;
    // The frame being filled; its nb_samples is the number of samples in it so far, not its
    // capacity.
    Frame pending;
    // Samples per channel in each encoder frame. The default stands for encoders that take any
    // size.
    int frameSize = 4096;
    bool fixedSize = false;
    // Whether the encoder accepts a last frame shorter than `frameSize`; if not, finish pads it.
    bool smallLast = true;
    int channels = 0;
    // Samples per channel already sent, which is also the timestamp of the next frame.
    int64_t written = 0;
    bool finished = false;

    // For calls that touch the file: a stop makes them fail too, and must be reported as a stop
    // and not as a write error.
    void failOrStop(const std::string& what, int rc) {
        checkStop(stop);
        fail(what, rc);
    }

    // Sets up the encoder completely before the file is opened, so a format or rate the encoder
    // refuses leaves the disk untouched.
    void open(const Path& file, const std::string& format, int rate, int channelCount,
              std::uint64_t layout) {
        silenceLog();
        if (rate <= 0 || channelCount <= 0)
            throw ToolError::failed("Couldn\u2019t write the sound: it has no channels.");
        channels = channelCount;
        const Target target = targetOf(format, channels);
        AVFormatContext* raw = nullptr;
        int rc = avformat_alloc_output_context2(&raw, nullptr, target.muxer.c_str(), file.c_str());
        if (rc < 0 || !raw) fail("Couldn\u2019t write the sound", rc < 0 ? rc : AVERROR_BUG);
        output.reset(raw);
        output->interrupt_callback.callback = interrupted;
        output->interrupt_callback.opaque = &stop;

        const AVCodec* codec = avcodec_find_encoder_by_name(target.encoder.c_str());
        if (!codec) throw ToolError::unavailable(kUnreadable);
        encoder.reset(avcodec_alloc_context3(codec));
        if (!encoder) throw std::bad_alloc();
        AVCodecContext* e = encoder.get();
        // Takes the first format in the encoder's list that fill can write without losing depth.
        // FLAC, for one, lists 16-bit first, and the loop goes past it to 32-bit. If none fits,
        // the list's first entry stays and is refused below unless it is interleaved float.
        AVSampleFormat chosen = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        if (codec->sample_fmts) {
            for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
                if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_S32 ||
                    *f == AV_SAMPLE_FMT_S32P) {
                    chosen = *f;
                    break;
                }
            }
        }
        if (chosen != AV_SAMPLE_FMT_FLTP && chosen != AV_SAMPLE_FMT_FLT &&
            chosen != AV_SAMPLE_FMT_S32 && chosen != AV_SAMPLE_FMT_S32P)
            throw ToolError::unavailable(kUnreadable);
        e->sample_fmt = chosen;
        e->sample_rate = rate;
        // The sound's own speakers where the format takes them (quad stays quad, not 4.0). A
        // layout of another count would need mixing, so then the usual one for the count.
        const LayoutHolder own(channels, layout);
        e->ch_layout = encoderLayout(codec, own.layout);
        // `channels` drives every loop in fill, so the encoder's count has to agree with it.
        if (e->ch_layout.nb_channels != channels) {
            av_channel_layout_uninit(&e->ch_layout);
            av_channel_layout_default(&e->ch_layout, channels);
        }
        // One tick is one sample, which lets send use the running sample count as a timestamp.
        e->time_base = {1, rate};
        if (target.bitRate > 0) e->bit_rate = target.bitRate;
        // Samples are 32 bits wide but only the top 24 carry sound, as saturated32 lays them out;
        // the encoder is told so.
        if (target.deep) e->bits_per_raw_sample = 24;
        // Such containers keep the codec's setup data in their header instead of in the packets.
        // The flag only works if set before avcodec_open2.
        if (output->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        rc = avcodec_open2(e, codec, nullptr);
        if (rc < 0) fail("Couldn\u2019t start the audio encoder", rc);

        stream = avformat_new_stream(output.get(), nullptr);
        if (!stream) throw std::bad_alloc();
        // Copied after the encoder is opened, because opening fills in the setup data and frame
        // size that the muxer needs.
        rc = avcodec_parameters_from_context(stream->codecpar, e);
        if (rc < 0) fail("Couldn\u2019t write the sound", rc);
        stream->time_base = e->time_base;

        rc = avio_open2(&output->pb, file.c_str(), AVIO_FLAG_WRITE, &output->interrupt_callback,
                        nullptr);
        if (rc < 0) failOrStop(writing, rc);
        rc = avformat_write_header(output.get(), nullptr);
        if (rc < 0) failOrStop(writing, rc);

        // An encoder with a set frame size, such as AAC with 1024 samples, must be fed exactly
        // that many. PCM takes any number and keeps the default of 4096.
        fixedSize = e->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        if (fixedSize) frameSize = e->frame_size;
        smallLast = !fixedSize || (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    }

    // A fresh frame is made each time because the encoder may still hold a reference to the last
    // one sent.
    void newPending() {
        pending = makeFrame();
        pending->format = encoder->sample_fmt;
        pending->sample_rate = encoder->sample_rate;
        // nb_samples is the capacity while the buffer is allocated, then goes back to 0 to count
        // what fill has put in.
        pending->nb_samples = frameSize;
        if (av_channel_layout_copy(&pending->ch_layout, &encoder->ch_layout) < 0)
            throw std::bad_alloc();
        int rc = av_frame_get_buffer(pending.get(), 0);
        if (rc < 0) throw std::bad_alloc();
        pending->nb_samples = 0;
    }

    // Copies up to the pending frame's room from each plane at `from`; returns frames taken.
    int fill(const float* const* planes, int64_t from, int64_t count) {
        if (!pending) newPending();
        const int room = frameSize - pending->nb_samples;
        // The smaller value is picked in 64 bits; it never exceeds `room`, so narrowing it to int
        // loses nothing.
        const int take = static_cast<int>(std::min<int64_t>(room, count));
        const int at = pending->nb_samples;
        const auto format = static_cast<AVSampleFormat>(pending->format);
        for (int c = 0; c < channels; ++c) {
            const float* src = planes[c] + from;
            switch (format) {
                case AV_SAMPLE_FMT_FLTP: {
                    // Planar formats have one plane per channel. `extended_data` reaches all of
                    // them, while `data` stops at eight.
                    auto* dst = reinterpret_cast<float*>(pending->extended_data[c]) + at;
                    for (int i = 0; i < take; ++i) dst[i] = saturatedFloat(src[i]);
                    break;
                }
                case AV_SAMPLE_FMT_FLT: {
                    // Interleaved samples share one plane, with the channels side by side: in
                    // stereo with `at` 10, the first new right-hand sample goes to index 10 × 2 +
                    // 1 = 21.
                    auto* dst = reinterpret_cast<float*>(pending->data[0]);
                    for (int i = 0; i < take; ++i)
                        dst[(at + i) * channels + c] = saturatedFloat(src[i]);
                    break;
                }
                case AV_SAMPLE_FMT_S32P: {
                    auto* dst = reinterpret_cast<int32_t*>(pending->extended_data[c]) + at;
                    for (int i = 0; i < take; ++i) dst[i] = saturated32(src[i]);
                    break;
                }
                default: {  // S32, interleaved
                    auto* dst = reinterpret_cast<int32_t*>(pending->data[0]);
                    for (int i = 0; i < take; ++i)
                        dst[(at + i) * channels + c] = saturated32(src[i]);
                    break;
                }
            }
        }
        // Advanced only after the last channel, so that all channels are written at the same
        // offset.
        pending->nb_samples += take;
        return take;
    }

    // Encodes one frame and writes every packet that is ready. A null frame ends the encoder's
    // input and brings out the packets it was holding.
    void send(AVFrame* frame) {
        if (frame) {
            // Frames of 1024 samples get the timestamps 0, 1024, 2048, with no gaps however the
            // caller split its writes.
            frame->pts = written;
            written += frame->nb_samples;
        }
        int rc = avcodec_send_frame(encoder.get(), frame);
        if (rc < 0) fail("Couldn\u2019t encode the sound", rc);
        Packet packet = makePacket();
        // Runs until the encoder wants more input, which also guarantees that the next
        // avcodec_send_frame is accepted.
        for (;;) {
            rc = avcodec_receive_packet(encoder.get(), packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) fail("Couldn\u2019t encode the sound", rc);
            // The muxer may have changed the stream's time base while writing the header, so
            // timestamps are converted from the encoder's.
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves it blank, ready for the next round.
            rc = av_interleaved_write_frame(output.get(), packet.get());
            if (rc < 0) failOrStop(writing, rc);
        }
    }

    // Blocks may be of any length. With a frame size of 1024, a write of 2500 sends two frames and
    // leaves 452 samples pending for the next write or for finish.
    void write(const float* const* planes, int64_t frames) {
        int64_t done = 0;
        while (done < frames) {
            checkStop(stop);
            done += fill(planes, done, frames - done);
            if (pending->nb_samples == frameSize) {
                send(pending.get());
                pending.reset();
            }
        }
    }

    // The order matters: the last partial frame, then the encoder's held packets, then the
    // trailer, then the close.
    void finish() {
        if (pending && pending->nb_samples > 0) {
            if (!smallLast) {
                // The encoder takes whole frames only: the last is made up with silence.
                const int have = pending->nb_samples;
                // One block of zeros serves as the plane of every channel, since fill only reads
                // it. With 452 samples pending of 1024, it adds 572.
                std::vector<float> zeros(static_cast<std::size_t>(frameSize - have), 0.0f);
                std::vector<const float*> planes(static_cast<std::size_t>(channels), zeros.data());
                fill(planes.data(), 0, frameSize - have);
            }
            send(pending.get());
        }
        pending.reset();
        // Must come before the trailer, after which no packet can be written.
        send(nullptr);
        int rc = av_write_trailer(output.get());
        if (rc < 0) failOrStop(writing, rc);
        // Closing writes out what is still buffered, so a full disk may only show here. That is
        // why the result is checked and the close is not left to the destructor.
        rc = avio_closep(&output->pb);
        if (rc < 0) failOrStop(writing, rc);
        finished = true;
    }
};

SoundWriter::SoundWriter(const Path& file, const std::string& format, int rate, int channels,
                         std::stop_token stop, std::uint64_t layout, const std::string& shownName)
    : impl_(std::make_unique<Impl>()) {
    impl_->stop = std::move(stop);
    // Set before open, whose own write failures already use this text.
    if (!shownName.empty()) impl_->writing = "Couldn\u2019t write " + shownName;
    impl_->open(file, format, rate, channels, layout);
}

// Defined here, where Impl is complete. A writer destroyed without finish closes its file but
// leaves it without a trailer.
SoundWriter::~SoundWriter() = default;

void SoundWriter::write(const float* const* planes, std::int64_t frames) {
    // The file is closed by then, and the encoder accepts nothing after its final null frame.
    if (impl_->finished) throw ToolError::failed("Couldn\u2019t write the sound: it is finished.");
    impl_->write(planes, frames);
}

void SoundWriter::finish() {
    // A second call after a successful one does nothing.
    if (impl_->finished) return;
    impl_->finish();
}

namespace {

// The rate the format's encoder takes nearest to `rate` (the higher of two as near): AAC, for
// one, stops at 96 kHz. Encoders without a list, and PCM, take any rate.
int encodableRate(const std::string& format, int rate, int channels) {
    const AVCodec* codec = avcodec_find_encoder_by_name(targetOf(format, channels).encoder.c_str());
    if (!codec || !codec->supported_samplerates || rate <= 0) return rate;
    // Zero means no candidate yet; the encoder's list also ends with a zero.
    int best = 0;
    for (const int* r = codec->supported_samplerates; *r; ++r) {
        if (*r == rate) return rate;
        const auto distance = [rate](int to) {
            return std::abs(static_cast<std::int64_t>(to) - rate);
        };
        // For AAC, 100000 gives 96000, the nearest. 28000 lies 4000 from both 24000 and 32000, so
        // the higher one is taken whichever is listed first.
        if (best == 0 || distance(*r) < distance(best) ||
            (distance(*r) == distance(best) && *r > best))
            best = *r;
    }
    return best > 0 ? best : rate;
}

}  // namespace

void writeSound(const Sound& sound, const Path& file, const std::string& format,
                std::stop_token stop, const std::string& shownName) {
    // A rate the encoder lacks is resampled to its nearest one rather than refused.
    const int rate = encodableRate(format, sound.rate, sound.channelCount());
    // Holds the converted copy for as long as `written` may refer to it; the original is not
    // copied when its rate fits.
    std::optional<Sound> resampled;
    // Uses `stop` before the writer below takes it by move.
    if (rate != sound.rate) resampled = resample(sound, rate, stop);
    const Sound& written = resampled ? *resampled : sound;
    SoundWriter writer(file, format, written.rate, written.channelCount(), std::move(stop),
                       written.layout, shownName);
    std::vector<const float*> planes;
    for (const auto& channel : written.channels) planes.push_back(channel.data());
    // The whole sound goes in one call; the writer cuts it into encoder frames and checks the stop
    // before each.
    writer.write(planes.data(), written.frames());
    writer.finish();
}

Sound resample(const Sound& sound, int rate, const std::stop_token& stop) {
    // With nothing to convert, or a rate that makes no sense, the sound is returned as it is.
    if (rate == sound.rate || rate <= 0 || sound.rate <= 0) return sound;
    const int channels = sound.channelCount();
    // An estimate for the size check only: 48000 frames from 48000 to 44100 Hz give 44100 + 64.
    // The arrays are sized from what the resampler reports.
    const double outFrames =
        std::ceil(static_cast<double>(sound.frames()) * rate / sound.rate) + 64;
    checkSoundSize(channels, static_cast<std::int64_t>(std::min(outFrames, 1e15)));
    // The same layout is used on both sides, so only the rate changes and no channel is mixed. The
    // sound's real speaker mask is carried over to the result separately.
    LayoutHolder layout(channels);
    SwrContext* raw = nullptr;
    int rc = swr_alloc_set_opts2(&raw, &layout.layout, AV_SAMPLE_FMT_FLTP, rate, &layout.layout,
                                 AV_SAMPLE_FMT_FLTP, sound.rate, 0, nullptr);
    if (rc < 0 || !raw) fail("Couldn\u2019t resample the sound", rc < 0 ? rc : AVERROR_BUG);
    Resampler swr(raw);
    rc = swr_init(raw);
    if (rc < 0) fail("Couldn\u2019t resample the sound", rc);

    Sound out;
    out.rate = rate;
    out.layout = sound.layout;
    out.channels.assign(static_cast<std::size_t>(channels), {});
    constexpr int kBlock = 65536;
    std::vector<const uint8_t*> in(static_cast<std::size_t>(channels));
    std::vector<uint8_t*> dst(static_cast<std::size_t>(channels));
    // Converts `count` frames from `from` and appends the result. A count of 0 passes null input,
    // which makes the resampler release what it holds.
    auto step = [&](int64_t from, int count) {
        const int room = swr_get_out_samples(swr.get(), count);
        if (room < 0) fail("Couldn\u2019t resample the sound", room);
        const auto at = static_cast<std::size_t>(out.frames());
        for (std::size_t c = 0; c < in.size(); ++c) {
            in[c] = count > 0 ? reinterpret_cast<const uint8_t*>(sound.channels[c].data() + from)
                              : nullptr;
            // Grown to the upper bound first, then cut to the frames received; the pointer is
            // taken after the resize, which may move the array.
            out.channels[c].resize(at + static_cast<std::size_t>(room));
            dst[c] = reinterpret_cast<uint8_t*>(out.channels[c].data() + at);
        }
        const int got =
            swr_convert(swr.get(), dst.data(), room, count > 0 ? in.data() : nullptr, count);
        if (got < 0) fail("Couldn\u2019t resample the sound", got);
        for (auto& channel : out.channels) channel.resize(at + static_cast<std::size_t>(got));
    };
    for (int64_t from = 0; from < sound.frames(); from += kBlock) {
        checkStop(stop);
        step(from, static_cast<int>(std::min<int64_t>(kBlock, sound.frames() - from)));
    }
    // The resampling filter looks ahead and so holds back the last samples; without this call the
    // end would be cut off.
    step(0, 0);
    return out;
}

// Remixes to `channels` at the same rate and length, using FFmpeg's mixing matrix for the two
// layouts. A mask that does not fit its channel count falls back to the default layout through
// LayoutHolder.
Sound mixChannels(const Sound& sound, int channels, std::uint64_t layout,
                  const std::stop_token& stop) {
    const int from = sound.channelCount();
    channels = std::clamp(channels, 1, 64);
    Sound out;
    out.rate = sound.rate;
    out.layout = layout;
    out.channels.assign(static_cast<std::size_t>(channels), {});
    // A sound without channels or rate gives empty channels of the requested number.
    if (from <= 0 || sound.rate <= 0) return out;
    checkSoundSize(channels, sound.frames());
    LayoutHolder in(from, sound.layout), target(channels, layout);
    SwrContext* raw = nullptr;
    int rc = swr_alloc_set_opts2(&raw, &target.layout, AV_SAMPLE_FMT_FLTP, sound.rate, &in.layout,
                                 AV_SAMPLE_FMT_FLTP, sound.rate, 0, nullptr);
    if (rc < 0 || !raw) fail("Couldn\u2019t mix the channels", rc < 0 ? rc : AVERROR_BUG);
    Resampler swr(raw);
    // Float output is left unscaled by default and would clip when written; scaled as for
    // whole-number output, the loudest mix of every input stays within full scale.
    av_opt_set_double(raw, "rematrix_maxval", 1.0, 0);
    // The matrix is built here, so the limit has to be set before. Stereo to mono would otherwise
    // weigh each side 0.707, and two full-scale sides would add up to 1.414; with the limit each
    // side counts 0.5 and the sum is 1.0.
    rc = swr_init(raw);
    if (rc < 0) fail("Couldn\u2019t mix the channels", rc);

    // The length does not change, so the arrays get their final size once and the pointers below
    // need no growth.
    for (auto& channel : out.channels) channel.resize(static_cast<std::size_t>(sound.frames()));
    constexpr int64_t kBlock = 65536;
    std::vector<const uint8_t*> src(static_cast<std::size_t>(from));
    std::vector<uint8_t*> dst(static_cast<std::size_t>(channels));
    for (int64_t at = 0; at < sound.frames(); at += kBlock) {
        checkStop(stop);
        const int count = static_cast<int>(std::min(kBlock, sound.frames() - at));
        for (std::size_t c = 0; c < src.size(); ++c)
            src[c] = reinterpret_cast<const uint8_t*>(sound.channels[c].data() + at);
        for (std::size_t c = 0; c < dst.size(); ++c)
            dst[c] = reinterpret_cast<uint8_t*>(out.channels[c].data() + at);
        // Same rate in and out: every block comes back whole at once.
        const int got = swr_convert(swr.get(), dst.data(), count, src.data(), count);
        if (got < 0) fail("Couldn\u2019t mix the channels", got);
        // A short block would leave silence in the middle, as the next one is written at a fixed
        // position.
        if (got != count) fail("Couldn\u2019t mix the channels", AVERROR_BUG);
    }
    return out;
}

// Changes speed and pitch independently through FFmpeg's rubberband filter. Blocks go into a small
// filter graph and drain appends what comes out. Tempo 2 halves the length; pitch 2 raises the
// sound an octave.
Sound stretch(const Sound& sound, double tempo, double pitch, const std::stop_token& stop) {
    // The bounds of the time-pitch unit the tool was made for.
    tempo = std::isnan(tempo) ? 1.0 : std::clamp(tempo, 1.0 / 32, 32.0);
    pitch = std::isnan(pitch) ? 1.0 : std::clamp(pitch, 0.25, 4.0);
    const int channels = sound.channelCount();
    if (channels <= 0 || sound.rate <= 0) return sound;
    // Slowing down lengthens the sound: at tempo 0.5 it needs twice the frames, so the estimated
    // result is checked before any work.
    checkSoundSize(channels, static_cast<std::int64_t>(
                                 std::min(static_cast<double>(sound.frames()) / tempo, 1e15)));
    LayoutHolder layout(channels);
    char layoutName[128] = {};
    // The source filter takes its layout as text, and must be given the same one that the frames
    // below carry.
    av_channel_layout_describe(&layout.layout, layoutName, sizeof layoutName);

    Graph graph(avfilter_graph_alloc());
    if (!graph) throw std::bad_alloc();
    graph->nb_threads = 1;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    // A time base of one sample lets each frame's position serve as its timestamp.
    const std::string args = "time_base=1/" + std::to_string(sound.rate) +
                             ":sample_rate=" + std::to_string(sound.rate) +
                             ":sample_fmt=fltp:channel_layout=" + layoutName;
    int rc = avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in",
                                          args.c_str(), nullptr, graph.get());
    if (rc < 0) fail("Couldn\u2019t change the speed", rc);
    rc = avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                      nullptr, graph.get());
    if (rc < 0) fail("Couldn\u2019t change the speed", rc);
    // Named from the chain's point of view: `outputs` is the open end that feeds it, the source,
    // and `inputs` is the open end that receives its result, the sink.
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (!outputs || !inputs) {
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        throw std::bad_alloc();
    }
    // Duplicated because avfilter_inout_free frees the name along with the entry.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    char chain[160];
    // The final aformat guarantees planar float, which is how drain reads the planes.
    std::snprintf(chain, sizeof chain, "rubberband=tempo=%.9g:pitch=%.9g,aformat=sample_fmts=fltp",
                  tempo, pitch);
    rc = avfilter_graph_parse_ptr(graph.get(), chain, &inputs, &outputs, nullptr);
    // Parsing may leave entries in either list, so both are freed before its result is looked at;
    // freeing a null list is harmless.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (rc < 0) fail("Couldn\u2019t change the speed", rc);
    // Links and checks the filters; frames can only be sent after this.
    rc = avfilter_graph_config(graph.get(), nullptr);
    if (rc < 0) fail("Couldn\u2019t change the speed", rc);

    Sound out;
    out.rate = sound.rate;
    out.layout = sound.layout;
    out.channels.assign(static_cast<std::size_t>(channels), {});
    // Room for the stretched length and a block, so the arrays are not copied as they grow.
    const auto expected = static_cast<std::size_t>(static_cast<double>(sound.frames()) / tempo);
    for (auto& channel : out.channels) channel.reserve(expected + 8192);
    Frame got = makeFrame();
    // The filter gathers input before it gives output, so a block may yield no frame or several.
    // Takes whatever is ready and stops when the filter needs more or has ended.
    auto drain = [&] {
        for (;;) {
            int r = av_buffersink_get_frame(sink, got.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            if (r < 0) fail("Couldn\u2019t change the speed", r);
            const int n = got->nb_samples;
            // The real length is counted as it grows, since the earlier check used only an
            // estimate.
            checkSoundSize(channels, out.frames() + n);
            for (int c = 0; c < channels; ++c) {
                const auto* p = reinterpret_cast<const float*>(got->extended_data[c]);
                out.channels[static_cast<std::size_t>(c)].insert(
                    out.channels[static_cast<std::size_t>(c)].end(), p, p + n);
            }
            av_frame_unref(got.get());
        }
    };
    constexpr int kBlock = 4096;
    for (int64_t from = 0; from < sound.frames(); from += kBlock) {
        checkStop(stop);
        const int n = static_cast<int>(std::min<int64_t>(kBlock, sound.frames() - from));
        // A new frame for each block, because the graph takes over its data and may keep it for a
        // while.
        Frame frame = makeFrame();
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = sound.rate;
        frame->nb_samples = n;
        frame->pts = from;
        if (av_channel_layout_copy(&frame->ch_layout, &layout.layout) < 0) throw std::bad_alloc();
        // Format, layout and sample count must be set before this call, which sizes the buffers
        // from them.
        if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
        for (int c = 0; c < channels; ++c)
            std::memcpy(frame->extended_data[c],
                        sound.channels[static_cast<std::size_t>(c)].data() + from,
                        static_cast<std::size_t>(n) * sizeof(float));
        rc = av_buffersrc_add_frame_flags(source, frame.get(), 0);
        if (rc < 0) fail("Couldn\u2019t change the speed", rc);
        drain();
    }
    // A null frame marks the end, and the filter then releases the sound it was still holding. The
    // last drain collects it; without both, the end would be missing.
    rc = av_buffersrc_add_frame_flags(source, nullptr, 0);
    if (rc < 0) fail("Couldn\u2019t change the speed", rc);
    drain();
    return out;
}

}  // namespace quorvant::av
