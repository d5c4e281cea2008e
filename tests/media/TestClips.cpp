/*
 * Makes short clips by encoding FFmpeg's generated pictures and tone into a container file, and
 * reads a media file back into plain facts for tests to compare. Each wanted stream has a filter
 * graph that produces frames, an encoder and an output stream. `makeClip` sets these up, writes
 * the header, then takes one frame from each source in turn until both have been flushed, and ends
 * with the trailer. The header needs all streams in place, and a stream gets its parameters only
 * after its encoder is open. Setup and write errors checked here throw, while a file that can't be
 * opened for reading gives empty facts.
 */
#include "TestClips.hpp"

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace quorvant::testing {

namespace {

// FFmpeg reports errors as negative numbers; zero and positive results both count as success.
void check(int rc, const char* what) {
    if (rc < 0) throw std::runtime_error(std::string("test clip: ") + what);
}

// Owns the graph and the encoder, and frees them also when `check` throws. The sink belongs to the
// graph and the stream to the output context, so neither is freed here. An unused source is fine,
// as both free functions accept null pointers.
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
    // The description ends in an output without a label, which the parser treats as "out" and
    // links to this open input, the sink.
    AVFilterInOut* inputs = avfilter_inout_alloc();
    inputs->name = av_strdup("out");
    inputs->filter_ctx = s.sink;
    AVFilterInOut* outputs = nullptr;
    check(avfilter_graph_parse_ptr(s.graph, description.c_str(), &inputs, &outputs, nullptr),
          "graph");
    // The parser leaves in both lists whatever it could not link, so both are freed by the caller.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    // Formats and time bases are settled here, so the sink's time base can only be read after this
    // call.
    check(avfilter_graph_config(s.graph, nullptr), "config");
}

// Writes every packet the encoder has ready. Any result but 0 ends the loop: the encoder wants
// more input, or it has been flushed.
void drain(Source& s, AVFormatContext* out) {
    AVPacket* p = av_packet_alloc();
    while (avcodec_receive_packet(s.encoder, p) == 0) {
        // Each picture lasts one frame, the last one too, as in files from real encoders.
        if (p->duration == 0 && s.encoder->codec_type == AVMEDIA_TYPE_VIDEO) p->duration = 1;
        // The muxer may pick its own time base when the header is written. In an MP4 at 30 fps,
        // 1/30 becomes 1/15360, so one frame of 1 tick turns into 512.
        av_packet_rescale_ts(p, s.encoder->time_base, s.stream->time_base);
        p->stream_index = s.stream->index;
        // This call takes over the packet's data and leaves `p` blank, so it can be used again
        // without an unref.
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
        // A null frame tells the encoder that the input is over, so it hands out the packets it
        // still holds; without it the end of the clip would be lost.
        avcodec_send_frame(s.encoder, nullptr);
        drain(s, out);
        s.done = true;
        return false;
    }
    // A picture type set on the frame would be taken as a request; clearing it leaves the choice
    // of keyframes to the encoder settings.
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
    Source video, audio;
    const std::string length = std::to_string(shape.seconds);
    if (shape.video) {
        // With the default shape this reads
        // "testsrc=size=320x240:rate=30:duration=2.000000,format=yuv420p".
        openSource(video,
                   "testsrc=size=" + std::to_string(shape.width) + "x" +
                       std::to_string(shape.height) + ":rate=" + std::to_string(shape.fps) +
                       ":duration=" + length + ",format=yuv420p",
                   true);
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        video.encoder = avcodec_alloc_context3(codec);
        video.encoder->width = shape.width;
        video.encoder->height = shape.height;
        video.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        video.encoder->time_base = av_buffersink_get_time_base(video.sink);
        video.encoder->framerate = {shape.fps, 1};
        // A keyframe every `fps` frames is one per second. The `sc_threshold` of 0 below keeps
        // x264 from adding more at scene changes.
        video.encoder->gop_size = shape.fps;
        video.encoder->max_b_frames = 0;
        // Such containers keep the codec's setup data in their header, not in the packets. The
        // flag only works when set before the encoder is opened.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            video.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* o = nullptr;
        av_dict_set(&o, "preset", "ultrafast", 0);
        av_dict_set(&o, "sc_threshold", "0", 0);
        check(avcodec_open2(video.encoder, codec, &o), "x264");
        av_dict_free(&o);
        video.stream = avformat_new_stream(out, nullptr);
        avcodec_parameters_from_context(video.stream->codecpar, video.encoder);
        video.stream->time_base = video.encoder->time_base;
        // The matrix only tells players how to turn the picture; the coded width and height stay
        // as given. It holds nine 32-bit numbers, hence 9 * 4 bytes.
        if (shape.quarterTurns) {
            auto* m = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(video.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * 4));
            av_display_rotation_set(m, -90.0 * shape.quarterTurns);
        }
    }
    if (shape.audio) {
        openSource(audio,
                   "sine=frequency=440:sample_rate=48000:duration=" + length +
                       ",aformat=sample_fmts=fltp:channel_layouts=stereo",
                   false);
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        audio.encoder = avcodec_alloc_context3(codec);
        audio.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio.encoder->sample_rate = 48000;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&audio.encoder->ch_layout, &stereo);
        audio.encoder->time_base = {1, 48000};
        audio.encoder->bit_rate = 96000;
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            audio.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(audio.encoder, codec, nullptr), "aac");
        // The AAC encoder takes frames of a fixed number of samples, known only once it is open.
        // From here on the sink cuts the sound to that size.
        av_buffersink_set_frame_size(audio.sink, static_cast<unsigned>(audio.encoder->frame_size));
        audio.stream = avformat_new_stream(out, nullptr);
        avcodec_parameters_from_context(audio.stream->codecpar, audio.encoder);
        audio.stream->time_base = audio.encoder->time_base;
    }
    check(avio_open(&out->pb, file.c_str(), AVIO_FLAG_WRITE), "open");
    check(avformat_write_header(out, nullptr), "header");
    // A stream that wasn't asked for counts as finished, so the loop never touches its null sink
    // and encoder.
    video.done = !shape.video;
    audio.done = !shape.audio;
    while (!video.done || !audio.done) {
        if (!video.done) step(video, out);
        if (!audio.done) step(audio, out);
    }
    // An MP4's index is written here, so the output must still be open.
    check(av_write_trailer(out), "trailer");
    avio_closep(&out->pb);
    avformat_free_context(out);
    return file;
}

ClipFacts readClip(const Path& file) {
    ClipFacts facts;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, file.c_str(), nullptr, nullptr) < 0) return facts;
    avformat_find_stream_info(in, nullptr);
    int firstVideo = -1;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVCodecParameters* p = in->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Every video stream is counted, but only the first is described.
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
            if (facts.audioStreams++ == 0) facts.audioCodec = avcodec_get_name(p->codec_id);
        }
    }
    if (in->duration != AV_NOPTS_VALUE)
        facts.seconds = static_cast<double>(in->duration) / AV_TIME_BASE;
    AVPacket* p = av_packet_alloc();
    while (av_read_frame(in, p) >= 0) {
        // Without a video stream `firstVideo` is still -1, which no packet's index equals, so the
        // count stays 0. Two seconds at 30 fps give 60.
        if (p->stream_index == firstVideo) ++facts.videoPackets;
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&in);
    return facts;
}

}  // namespace quorvant::testing
