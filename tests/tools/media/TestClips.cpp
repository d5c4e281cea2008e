/*
 * Makes small media files for the tests with FFmpeg's libraries and reads finished ones back as
 * plain facts. To write a clip, a filter graph generates pictures or sound, an encoder compresses
 * them and a muxer stores the packets; streams must be complete before the header is written, and
 * both encoders flushed before the trailer. Reading works at two depths: readClip looks at stream
 * parameters and counts packets, while readOpening and channelLevels decode. The picture numbers
 * painted by makeClip are decoded again by readOpening, so the two formulas must change together.
 * The clips without content and the channel probe use the command-line tools instead.
 */
#include "TestClips.hpp"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "TestSupport.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
}

namespace quorvant::testing {

namespace {

// FFmpeg reports errors as negative numbers, so zero and positive results pass. The text names the
// step that failed.
void check(int rc, const char* what) {
    if (rc < 0) throw std::runtime_error(std::string("test clip: ") + what);
}

// One stream on its way from filter graph to file. It owns the graph and the encoder; the sink
// belongs to the graph and the stream to the output context, so the destructor frees neither. Both
// free calls accept a null pointer, which covers a clip without this stream and an exception
// halfway through set-up.
struct Source {
    AVFilterGraph* graph = nullptr;
    AVFilterContext* sink = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    bool done = false;
    ~Source() {
        avfilter_graph_free(&graph);
        avcodec_free_context(&encoder);
    }
};

void openSource(Source& s, const std::string& description, bool video) {
    s.graph = avfilter_graph_alloc();
    check(avfilter_graph_create_filter(&s.sink,
                                       avfilter_get_by_name(video ? "buffersink" : "abuffersink"),
                                       "out", nullptr, nullptr, s.graph),
          "sink");
    // The names are seen from the parsed chain's side: its open output is labelled "out" by
    // default, and this entry offers the sink's input under that label, so the parser joins the
    // two.
    AVFilterInOut* inputs = avfilter_inout_alloc();
    // The list frees its name with av_free, so it needs an FFmpeg allocation and not a string
    // literal.
    inputs->name = av_strdup("out");
    inputs->filter_ctx = s.sink;
    AVFilterInOut* outputs = nullptr;
    check(avfilter_graph_parse_ptr(s.graph, description.c_str(), &inputs, &outputs, nullptr),
          "graph");
    // The parser leaves in these lists whatever it didn't link, and the caller has to free it.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    // Formats, sizes and time bases are settled only here, so the sink can't be asked for them any
    // earlier.
    check(avfilter_graph_config(s.graph, nullptr), "config");
}

// Writes out every packet the encoder has ready. The loop ends when the encoder wants another
// frame or, after a flush, has nothing left.
void drain(Source& s, AVFormatContext* out) {
    AVPacket* p = av_packet_alloc();
    while (avcodec_receive_packet(s.encoder, p) == 0) {
        // Each picture lasts one frame, the last one too, as in files from real encoders.
        if (p->duration == 0 && s.encoder->codec_type == AVMEDIA_TYPE_VIDEO) p->duration = 1;
        // Writing the header may change the stream's time base, so the encoder's timestamps are
        // converted to whatever it is now.
        av_packet_rescale_ts(p, s.encoder->time_base, s.stream->time_base);
        p->stream_index = s.stream->index;
        // The muxer takes over the packet's data and leaves p blank, so p can be reused without an
        // unref.
        check(av_interleaved_write_frame(out, p), "write");
    }
    av_packet_free(&p);
}

// Moves one frame from the source to the encoder; false at the end.
bool step(Source& s, AVFormatContext* out) {
    AVFrame* f = av_frame_alloc();
    int rc = av_buffersink_get_frame(s.sink, f);
    if (rc < 0) {
        av_frame_free(&f);
        // A null frame tells the encoder that the input is over, so it releases the frames it held
        // back for reordering or look-ahead. Without this the clip would lose its end.
        avcodec_send_frame(s.encoder, nullptr);
        drain(s, out);
        s.done = true;
        return false;
    }
    // Clears any picture type set by the filter, so that the encoder alone places keyframes
    // according to gop_size.
    f->pict_type = AV_PICTURE_TYPE_NONE;
    check(avcodec_send_frame(s.encoder, f), "encode");
    av_frame_free(&f);
    drain(s, out);
    return true;
}

}  // namespace

Path makeClip(const Path& file, const ClipShape& shape) {
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* out = nullptr;
    check(avformat_alloc_output_context2(&out, nullptr, shape.container.c_str(), file.c_str()),
          "output");
    // Their destructors run on an exception too. On the normal path they run after the output
    // context is freed, which works because they never touch the stream pointer.
    Source video, audio;
    const std::string length = std::to_string(shape.seconds);
    if (shape.video) {
        const std::string size = std::to_string(shape.width) + "x" + std::to_string(shape.height);
        const std::string timing = ":rate=" + std::to_string(shape.fps) + ":duration=" + length;
        // Numbered pictures: grey steps count frames within fifty, blue steps the fifties.
        openSource(video,
                   shape.numbered ? "nullsrc=size=" + size + timing +
                                        ",geq=lum='16+mod(N\\,50)*4':cb='16+mod(floor(N/"
                                        "50)\\,10)*20':cr=128,format=yuv420p"
                                  : "testsrc=size=" + size + timing + ",format=yuv420p",
                   true);
        const AVCodec* codec = avcodec_find_encoder_by_name(shape.videoEncoder.c_str());
        if (!codec) throw std::runtime_error("test clip: no encoder " + shape.videoEncoder);
        video.encoder = avcodec_alloc_context3(codec);
        video.encoder->width = shape.width;
        video.encoder->height = shape.height;
        video.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        // At a rate of 30 this is 1/30 s, so one tick is one picture; drain relies on that when it
        // sets a missing duration to 1.
        video.encoder->time_base = av_buffersink_get_time_base(video.sink);
        video.encoder->framerate = {shape.fps, 1};
        // Without an explicit distance there is one keyframe a second.
        video.encoder->gop_size = shape.keyframeEvery > 0 ? shape.keyframeEvery : shape.fps;
        video.encoder->max_b_frames = shape.bFrames ? 2 : 0;
        // Containers such as MP4 keep the codec headers in one place instead of in the stream. The
        // encoder must know this before it is opened.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            video.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* o = nullptr;
        if (shape.videoEncoder == "libx264") {
            av_dict_set(&o, "preset", "ultrafast", 0);
            // Stops x264 from adding keyframes at scene changes, so that their spacing is exactly
            // gop_size, as the trim tests need.
            av_dict_set(&o, "sc_threshold", "0", 0);
        } else {
            // These are libvpx options for speed. An encoder that doesn't know them leaves them in
            // the dictionary, which is freed after opening.
            av_dict_set(&o, "deadline", "realtime", 0);
            av_dict_set(&o, "cpu-used", "8", 0);
        }
        check(avcodec_open2(video.encoder, codec, &o), "video encoder");
        av_dict_free(&o);
        video.stream = avformat_new_stream(out, nullptr);
        // Done after opening, because only then does the encoder have the header data that the
        // container needs.
        avcodec_parameters_from_context(video.stream->codecpar, video.encoder);
        video.stream->time_base = video.encoder->time_base;
        if (shape.quarterTurns) {
            // The display matrix is nine 32-bit integers, 36 bytes. It changes only how players
            // show the picture; the stored width and height stay as they are.
            auto* m = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(video.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * 4));
            av_display_rotation_set(m, -90.0 * shape.quarterTurns);
        }
    }
    if (shape.audio) {
        const AVCodec* codec = avcodec_find_encoder_by_name(shape.audioEncoder.c_str());
        if (!codec) throw std::runtime_error("test clip: no encoder " + shape.audioEncoder);
        // Takes the first format the encoder lists, or planar float if it lists none.
        const AVSampleFormat format =
            codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        const std::string source = shape.audioSource.empty()
                                       ? "sine=frequency=440:sample_rate=48000:duration=" + length +
                                             ",aformat=channel_layouts=stereo"
                                       : shape.audioSource;
        // The added filter converts the sound to the encoder's format. A source given by the
        // caller brings its own length, since shape.seconds goes only into the default tone; the
        // surround test therefore passes 0.5 to both.
        openSource(audio, source + ",aformat=sample_fmts=" + av_get_sample_fmt_name(format), false);
        audio.encoder = avcodec_alloc_context3(codec);
        audio.encoder->sample_fmt = format;
        audio.encoder->sample_rate = av_buffersink_get_sample_rate(audio.sink);
        // The layout comes from the source, so a 5.1 source gives a 5.1 encoder with no extra
        // setting.
        check(av_buffersink_get_ch_layout(audio.sink, &audio.encoder->ch_layout), "layout");
        audio.encoder->time_base = {1, audio.encoder->sample_rate};
        // 96 kbit/s for each pair of channels: 96000 for stereo and 288000 for six channels.
        audio.encoder->bit_rate = 96000 * audio.encoder->ch_layout.nb_channels / 2;
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            audio.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(audio.encoder, codec, nullptr), "audio encoder");
        // Encoders such as AAC take a fixed number of samples per frame, known only once they are
        // open. The sink then cuts the sound to that size. Zero means any size will do.
        if (audio.encoder->frame_size > 0)
            av_buffersink_set_frame_size(audio.sink,
                                         static_cast<unsigned>(audio.encoder->frame_size));
        audio.stream = avformat_new_stream(out, nullptr);
        avcodec_parameters_from_context(audio.stream->codecpar, audio.encoder);
        audio.stream->time_base = audio.encoder->time_base;
    }
    check(avio_open(&out->pb, file.c_str(), AVIO_FLAG_WRITE), "open");
    check(avformat_write_header(out, nullptr), "header");
    // A stream that wasn't asked for has no sink or encoder, so it counts as finished and step is
    // never called on it.
    video.done = !shape.video;
    audio.done = !shape.audio;
    // Takes a frame from each in turn, so the muxer has packets of both streams to interleave. The
    // loop goes on until the longer stream is flushed as well.
    while (!video.done || !audio.done) {
        if (!video.done) step(video, out);
        if (!audio.done) step(audio, out);
    }
    check(av_write_trailer(out), "trailer");
    avio_closep(&out->pb);
    avformat_free_context(out);
    return file;
}

// A file that can't be opened gives the default facts and no exception, so the caller's own
// expectations fail with readable values.
ClipFacts readClip(const Path& file) {
    ClipFacts facts;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, file.c_str(), nullptr, nullptr) < 0) return facts;
    avformat_find_stream_info(in, nullptr);
    int firstVideo = -1;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVCodecParameters* p = in->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Counts every video stream but describes only the first; audio below works the same
            // way.
            if (facts.videoStreams++ == 0) {
                firstVideo = static_cast<int>(i);
                facts.videoCodec = avcodec_get_name(p->codec_id);
                facts.width = p->width;
                facts.height = p->height;
                char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
                av_fourcc_make_string(tag, p->codec_tag);
                facts.videoTag = tag;
            }
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (facts.audioStreams++ == 0) {
                facts.audioCodec = avcodec_get_name(p->codec_id);
                char layout[128] = {};
                av_channel_layout_describe(&p->ch_layout, layout, sizeof layout);
                facts.audioLayout = layout;
            }
        }
    }
    // The duration is in microseconds; when the container doesn't know it, the default stays.
    if (in->duration != AV_NOPTS_VALUE)
        facts.seconds = static_cast<double>(in->duration) / AV_TIME_BASE;
    AVPacket* p = av_packet_alloc();
    while (av_read_frame(in, p) >= 0) {
        // Counts packets without decoding them. With no video stream firstVideo is −1 and matches
        // nothing.
        if (p->stream_index == firstVideo) ++facts.videoPackets;
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&in);
    return facts;
}

// Writes a valid WAV header for 16-bit sound at 44100 Hz, followed by no samples. The RIFF size is
// 36 because the 44-byte header is counted without its first 8 bytes. For two channels the byte
// rate is 44100 × 2 × 2 = 176400 and each sample frame takes 4 bytes.
Path makeEmptyWav(const Path& file, int channels) {
    // Lowest byte first, whatever the machine's own order: 44100 is 0xAC44, so four bytes come out
    // as 44 AC 00 00.
    auto le = [](std::uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    const auto c = static_cast<std::uint32_t>(channels);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the path is returned.
    std::ofstream(file, std::ios::binary)
        << "RIFF" << le(36, 4) << "WAVEfmt " << le(16, 4) << le(1, 2) << le(c, 2) << le(44100, 4)
        << le(44100 * 2 * c, 4) << le(2 * c, 2) << le(16, 2) << "data" << le(0, 4);
    return file;
}

Path makeEmptyVideo(const Path& file) {
    // The source would give pictures, but a limit of zero frames lets none through to the file.
    const auto made = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                     "testsrc=size=64x48:duration=0.2", "-frames:v",
                                                     "0", "-c:v", "libx264", file.string()});
    if (made.code != 0) throw std::runtime_error("ffmpeg failed: " + made.err);
    return file;
}

// Gives the channel count and layout of the first audio stream, such as "6,5.1(side)", or an empty
// string when there is no sound. ffprobe ends the line with a newline and sometimes a comma, which
// are cut off.
std::string probedChannels(const Path& file) {
    const auto probe = runProgram(
        "/usr/bin/ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                             "stream=channels,channel_layout", "-of", "csv=p=0", file.string()});
    std::string out = probe.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}

// Puts a single-channel tone into the front centre of a 5.1 layout and leaves the other five
// channels silent, so sound that moves to another speaker can be measured.
std::string centreToneSource(double seconds) {
    return "sine=frequency=1000:sample_rate=48000:duration=" + std::to_string(seconds) +
           ",pan=5.1|FC=c0";
}

namespace {

// Decodes every frame of one stream, handing each to `take`.
void decodeStream(AVFormatContext* in, int index, const std::function<void(const AVFrame*)>& take) {
    const AVStream* stream = in->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    // Lets the decoder read packet times correctly, for instance when it trims the priming samples
    // at the start of AAC.
    decoder->pkt_timebase = stream->time_base;
    check(avcodec_open2(decoder, codec, nullptr), "decoder");
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // The frame is lent to take only for the length of the call; its data is released right after,
    // so take must copy what it wants to keep.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            take(frame);
            av_frame_unref(frame);
        }
    };
    // readOpening decodes two streams from one context, and the first pass leaves it at the end of
    // the file. Without going back, the second would read nothing.
    av_seek_frame(in, -1, 0, AVSEEK_FLAG_BACKWARD);
    while (av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    // Flushes the pictures still held for reordering; without it the last ones would be missing
    // and the measured length too short.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
}

// Rows may be padded, so each starts stride bytes after the one before, which can be more than
// width.
double mean(const uint8_t* data, int stride, int width, int height) {
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) sum += data[y * stride + x];
    return sum / (static_cast<double>(width) * height);
}

// Planar sound has one array per channel, packed sound a single array with the channels in turn.
// In packed 5.1, sample 10 of channel 2 is at 10 × 6 + 2 = 62. Integer samples are scaled to the
// range −1 to 1, so levels compare across codecs.
double sampleAt(const AVFrame* f, int channel, int i) {
    const auto format = static_cast<AVSampleFormat>(f->format);
    const int channels = f->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    const int at = planar ? i : i * channels + channel;
    const uint8_t* plane = f->extended_data[planar ? channel : 0];
    // Maps each planar format to its packed twin, so four cases cover eight formats.
    switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_FLT:
            return reinterpret_cast<const float*>(plane)[at];
        case AV_SAMPLE_FMT_DBL:
            return reinterpret_cast<const double*>(plane)[at];
        case AV_SAMPLE_FMT_S16:
            return reinterpret_cast<const int16_t*>(plane)[at] / 32768.0;
        case AV_SAMPLE_FMT_S32:
            return reinterpret_cast<const int32_t*>(plane)[at] / 2147483648.0;
        default:
            throw std::runtime_error("test clip: unexpected sample format");
    }
}

}  // namespace

Opening readOpening(const Path& file) {
    Opening o;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, file.c_str(), nullptr, nullptr) < 0) return o;
    avformat_find_stream_info(in, nullptr);
    const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVStream* s = in->streams[video];
        double last = -1;
        decodeStream(in, video, [&](const AVFrame* f) {
            const double t = static_cast<double>(f->best_effort_timestamp) * av_q2d(s->time_base);
            // A negative time marks that no picture has been seen yet, so only the first one is
            // measured.
            if (o.videoTime < 0) {
                o.videoTime = t;
                const double grey = mean(f->data[0], f->linesize[0], f->width, f->height);
                // The colour planes of 4:2:0 pictures are half as wide and half as high.
                const double blue = mean(f->data[1], f->linesize[1], f->width / 2, f->height / 2);
                // Reverses the formula in makeClip. Picture 137 has grey 16 + 37 × 4 = 164 and
                // blue 16 + 2 × 20 = 56, which gives back 2 × 50 + 37. Averaging and rounding
                // absorb compression errors of just under 2 in grey and 10 in blue.
                o.frameNumber = static_cast<int>(std::lround((blue - 16) / 20)) * 50 +
                                static_cast<int>(std::lround((grey - 16) / 4));
            }
            last = t;
        });
        // The last timestamp is where the last picture starts, so its own length is added: 150
        // pictures at 30 a second give 149/30 + 1/30 = 5 s.
        if (o.videoTime >= 0) o.videoSeconds = last - o.videoTime + 1 / av_q2d(s->avg_frame_rate);
    }
    if (audio >= 0) {
        const AVStream* s = in->streams[audio];
        std::int64_t samples = 0;
        int rate = 0;
        decodeStream(in, audio, [&](const AVFrame* f) {
            if (o.audioTime < 0)
                o.audioTime = static_cast<double>(f->best_effort_timestamp) * av_q2d(s->time_base);
            samples += f->nb_samples;
            rate = f->sample_rate;
        });
        // Measured from the samples actually decoded, not from the container's claim: 240000
        // samples at 48000 Hz are 5 s.
        if (rate > 0) o.audioSeconds = static_cast<double>(samples) / rate;
    }
    avformat_close_input(&in);
    return o;
}

// Gives the RMS level of each channel over the whole file, in the decoder's channel order. The
// result is empty if the file can't be opened or has no sound.
std::vector<double> channelLevels(const Path& file) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, file.c_str(), nullptr, nullptr) < 0) return {};
    avformat_find_stream_info(in, nullptr);
    const int audio = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    std::vector<double> sums;
    std::int64_t count = 0;
    if (audio >= 0) {
        decodeStream(in, audio, [&](const AVFrame* f) {
            // Sizes the list at the first frame; on later frames with the same channel count it
            // changes nothing and the sums are kept.
            sums.resize(static_cast<std::size_t>(f->ch_layout.nb_channels), 0.0);
            for (int c = 0; c < f->ch_layout.nb_channels; ++c)
                for (int i = 0; i < f->nb_samples; ++i)
                    sums[static_cast<std::size_t>(c)] += std::pow(sampleAt(f, c, i), 2);
            count += f->nb_samples;
        });
    }
    avformat_close_input(&in);
    // The squares become a root mean square; a count of zero gives 0 and avoids a division by
    // zero.
    for (double& s : sums) s = count > 0 ? std::sqrt(s / static_cast<double>(count)) : 0;
    return sums;
}

}  // namespace quorvant::testing
