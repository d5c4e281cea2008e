// Pictures written with FFmpeg's own encoders: PNG and JPEG stills, and GIFs through a palette
// made from their frames.
#include <cmath>
#include <cstring>
#include <fstream>

#include "base/ToolError.hpp"
#include "base/WriteFailure.hpp"
#include "platform/media/Av.hpp"
#include "platform/media/AvCommon.hpp"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace quorvant::av {

using namespace detail;

namespace {

// `err`: an errno value, or FFmpeg's code for one (AVERROR(errno)); its reason is said. `file`
// is where it was written, often a temporary name; `shown` the name the person asked for.
[[noreturn]] void cannotWrite(const Path& file, const std::string& shown, int err = 0) {
    // FFmpeg's errno codes are small negatives, its own are large ones made from letters.
    // AVERROR(ENOSPC), -28 on Linux, becomes 28, while AVERROR_EOF is far below -4096 and becomes
    // 0, no known reason.
    if (err < 0) err = err > -4096 ? -err : 0;
    throw ToolError::failed(
        withReason("Couldn\u2019t write " + shown + ".", writeFailure(file, err)));
}

// The exact size of four bytes a pixel is what lets frameOf copy whole rows without checking; a
// 2x2 picture must hold 16 bytes. The product is taken in 64 bits so that large sides can't
// overflow int.
void checkImage(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        static_cast<int64_t>(image.width) * image.height > kMaxPixels ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        throw ToolError::invalidInput("The picture is too large to write.");
}

// The picture in a frame of FFmpeg's own, converted to `format`. swscale reads and writes whole
// vector blocks past a row's last pixel, so both of its sides are such frames, padded for that,
// and never the picture's own tightly packed rows.
Frame frameOf(const Image& image, AVPixelFormat format) {
    Frame rgba = makeFrame();
    rgba->width = image.width;
    rgba->height = image.height;
    rgba->format = AV_PIX_FMT_RGBA;
    if (av_frame_get_buffer(rgba.get(), 0) < 0) throw std::bad_alloc();
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    // Row by row, because linesize may be longer than the picture's row.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(rgba->data[0] + static_cast<std::ptrdiff_t>(y) * rgba->linesize[0],
                    image.rgba.data() + static_cast<std::size_t>(y) * row, row);
    if (format == AV_PIX_FMT_RGBA) return rgba;
    Frame frame = makeFrame();
    frame->width = image.width;
    frame->height = image.height;
    frame->format = format;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
    SwsContext* sws = sws_getContext(image.width, image.height, AV_PIX_FMT_RGBA, image.width,
                                     image.height, format, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws) throw ToolError::failed("Couldn\u2019t convert the picture.");
    sws_scale(sws, rgba->data, rgba->linesize, 0, image.height, frame->data, frame->linesize);
    sws_freeContext(sws);
    return frame;
}

// Encodes one picture whose single packet is the whole file.
void writeStill(const Path& file, const std::string& shown, const Image& image, AVCodecID id,
                AVPixelFormat format, double quality) {
    silenceLog();
    checkImage(image);
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) throw ToolError::unavailable("Pictures can\u2019t be written here.");
    Codec enc(avcodec_alloc_context3(codec));
    if (!enc) throw std::bad_alloc();
    enc->width = image.width;
    enc->height = image.height;
    enc->pix_fmt = format;
    // A still has no timing, but the encoder context is given a time base before it is opened.
    enc->time_base = {1, 25};
    if (quality > 0) {
        // JPEG quality 0…1 as the encoder's scale, 2 (best) to 31.
        const double q = 2 + (1 - std::clamp(quality, 0.0, 1.0)) * 29;
        // Asks for a fixed quality instead of a bit rate. A quality of 0.8 gives q = 2 + 0.2 * 29
        // = 7.8, which times FF_QP2LAMBDA (118) rounds to 920.
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = static_cast<int>(std::lround(q * FF_QP2LAMBDA));
        enc->color_range = AVCOL_RANGE_JPEG;
    }
    int rc = avcodec_open2(enc.get(), codec, nullptr);
    if (rc < 0) fail("Couldn\u2019t write the picture", rc);
    Frame frame = frameOf(image, format);
    if (quality > 0) frame->quality = enc->global_quality;
    rc = avcodec_send_frame(enc.get(), frame.get());
    if (rc < 0) fail("Couldn\u2019t write the picture", rc);
    // Ends the input, so an encoder that holds its picture back gives out the packet.
    avcodec_send_frame(enc.get(), nullptr);
    Packet packet = makePacket();
    // Opened only after the encoder has accepted the picture, so a failure before this leaves an
    // existing file as it was.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) cannotWrite(file, shown, errno);
    while ((rc = avcodec_receive_packet(enc.get(), packet.get())) == 0) {
        out.write(reinterpret_cast<const char*>(packet->data), packet->size);
        av_packet_unref(packet.get());
    }
    // Closing flushes the buffered bytes, and a full disk may show only then, so the stream is
    // tested after it.
    out.close();
    if (!out) cannotWrite(file, shown, errno);
}

// avformat_free_context doesn't close the file, so that comes first. After a completed finish, pb
// is already null and only the context is freed.
struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (!c) return;
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};

}  // namespace

// RGBA keeps transparency, and a quality of 0 makes writeStill pass over the JPEG settings.
void writePng(const Path& file, const std::string& shownName, const Image& image) {
    writeStill(file, shownName, image, AV_CODEC_ID_PNG, AV_PIX_FMT_RGBA, 0);
}

void writeJpeg(const Path& file, const std::string& shownName, const Image& image, double quality) {
    writeStill(file, shownName, image, AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, quality);
}

// Nothing is set up until the first picture gives the size: a null graph means that none has come
// yet. source and sink belong to graph, and stream to output, so those raw pointers are never
// freed on their own.
struct GifWriter::Impl {
    Path file;
    std::string shown;
    double delay = 0.1;
    int width = 0, height = 0;
    int64_t count = 0;
    Graph graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    Codec encoder;
    std::unique_ptr<AVFormatContext, OutputCloser> output;
    AVStream* stream = nullptr;

    // Worked out from the frame's number instead of adding up rounded delays, so the error doesn't
    // grow: at 1/30 s the times are 0, 33, 67 and 100 ms.
    int64_t ms(int64_t k) const { return std::llround(static_cast<double>(k) * delay * 1000); }

    // Sets up the filter graph, the encoder and the file, in that order, so the file is created
    // only once the first two work.
    void build() {
        graph.reset(avfilter_graph_alloc());
        if (!graph) throw std::bad_alloc();
        graph->nb_threads = 1;
        const std::string args =
            "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
            ":pix_fmt=" + std::to_string(AV_PIX_FMT_RGBA) + ":time_base=1/1000";
        int rc = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in",
                                              args.c_str(), nullptr, graph.get());
        if (rc < 0) fail("Couldn\u2019t make the GIF", rc);
        rc = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                          nullptr, graph.get());
        if (rc < 0) fail("Couldn\u2019t make the GIF", rc);
        // Named from the side of the filter text: source feeds its open input "in", and its open
        // output "out" goes to sink.
        AVFilterInOut* outs = avfilter_inout_alloc();
        AVFilterInOut* ins = avfilter_inout_alloc();
        outs->name = av_strdup("in");
        outs->filter_ctx = source;
        ins->name = av_strdup("out");
        ins->filter_ctx = sink;
        // One copy of the frames goes to palettegen, which gives its palette only at the end of
        // the input; the other waits at paletteuse until then. So the frames stay in memory until
        // finish, and a long GIF costs memory for each one.
        rc = avfilter_graph_parse_ptr(graph.get(), "split[a][b];[a]palettegen[p];[b][p]paletteuse",
                                      &ins, &outs, nullptr);
        // Freed before the result is looked at, so a failure that throws doesn't leak them.
        avfilter_inout_free(&ins);
        avfilter_inout_free(&outs);
        if (rc < 0) fail("Couldn\u2019t make the GIF", rc);
        rc = avfilter_graph_config(graph.get(), nullptr);
        if (rc < 0) fail("Couldn\u2019t make the GIF", rc);

        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
        if (!codec) throw ToolError::unavailable("GIFs can\u2019t be written here.");
        encoder.reset(avcodec_alloc_context3(codec));
        if (!encoder) throw std::bad_alloc();
        encoder->width = width;
        encoder->height = height;
        encoder->pix_fmt = AV_PIX_FMT_PAL8;
        encoder->time_base = {1, 1000};
        rc = avcodec_open2(encoder.get(), codec, nullptr);
        if (rc < 0) fail("Couldn\u2019t make the GIF", rc);

        AVFormatContext* raw = nullptr;
        rc = avformat_alloc_output_context2(&raw, nullptr, "gif", file.c_str());
        if (rc < 0 || !raw) fail("Couldn\u2019t make the GIF", rc < 0 ? rc : AVERROR_BUG);
        // Owned from here on, so each later throw frees the context and closes its file.
        output.reset(raw);
        stream = avformat_new_stream(raw, nullptr);
        if (!stream) throw std::bad_alloc();
        avcodec_parameters_from_context(stream->codecpar, encoder.get());
        stream->time_base = encoder->time_base;
        rc = avio_open2(&raw->pb, file.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
        if (rc < 0) cannotWrite(file, shown, rc);
        AVDictionary* options = nullptr;
        // For the GIF muxer, 0 means repeating forever.
        av_dict_set(&options, "loop", "0", 0);
        // The muxer may replace stream->time_base here, which is why drainEncoder rescales each
        // packet and must not run before this.
        rc = avformat_write_header(raw, &options);
        av_dict_free(&options);
        if (rc < 0) fail("Couldn\u2019t make the GIF", rc);
    }

    void drainEncoder() {
        Packet packet = makePacket();
        while (avcodec_receive_packet(encoder.get(), packet.get()) == 0) {
            packet->stream_index = stream->index;
            // At least one tick, since a delay under half a millisecond rounds to 0.
            packet->duration = ms(1) > 0 ? ms(1) : 1;
            // GIF counts in hundredths of a second, so a 100 ms delay is written as 10.
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            int rc = av_interleaved_write_frame(output.get(), packet.get());
            if (rc < 0) cannotWrite(file, shown, rc);
        }
    }

    // Passes on what the graph has ready. EAGAIN means it wants more input, the usual answer
    // during add while the palette is pending; AVERROR_EOF comes after finish has ended the input.
    void drainGraph() {
        Frame frame = makeFrame();
        for (;;) {
            int rc = av_buffersink_get_frame(sink, frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) fail("Couldn\u2019t make the GIF", rc);
            rc = avcodec_send_frame(encoder.get(), frame.get());
            av_frame_unref(frame.get());
            if (rc < 0) fail("Couldn\u2019t make the GIF", rc);
            // Emptied after each frame, so the encoder has room for the next.
            drainEncoder();
        }
    }
};

GifWriter::GifWriter(const Path& file, const std::string& shownName, double delaySeconds)
    : impl_(std::make_unique<Impl>()) {
    silenceLog();
    impl_->file = file;
    impl_->shown = shownName;
    // A delay that is zero, negative or not finite becomes a tenth of a second.
    impl_->delay = std::isfinite(delaySeconds) && delaySeconds > 0 ? delaySeconds : 0.1;
}

// Without finish, the file is closed here but has no trailer.
GifWriter::~GifWriter() = default;

// The first picture fixes the size for the whole GIF, and its arrival creates the file.
void GifWriter::add(const Image& frame) {
    Impl& m = *impl_;
    checkImage(frame);
    if (!m.graph) {
        m.width = frame.width;
        m.height = frame.height;
        m.build();
    }
    if (frame.width != m.width || frame.height != m.height)
        throw ToolError::failed("Couldn\u2019t make the GIF: the frames differ in size.");
    Frame f = frameOf(frame, AV_PIX_FMT_RGBA);
    f->pts = m.ms(m.count++);
    int rc = av_buffersrc_add_frame_flags(m.source, f.get(), 0);
    if (rc < 0) fail("Couldn\u2019t make the GIF", rc);
    m.drainGraph();
}

// Call once, after the last add. The order matters: ending the graph's input releases the palette
// and with it the waiting frames, then the encoder is emptied, and only then can the trailer
// follow the last packet.
void GifWriter::finish() {
    Impl& m = *impl_;
    if (!m.graph) throw ToolError::failed("Couldn\u2019t make the GIF: there are no frames.");
    int rc = av_buffersrc_add_frame_flags(m.source, nullptr, 0);
    if (rc < 0) fail("Couldn\u2019t make the GIF", rc);
    m.drainGraph();
    avcodec_send_frame(m.encoder.get(), nullptr);
    m.drainEncoder();
    rc = av_write_trailer(m.output.get());
    if (rc < 0) cannotWrite(m.file, m.shown, rc);
    // Closed here and not left to OutputCloser, which has no way to report a failed last write.
    rc = avio_closep(&m.output->pb);
    if (rc < 0) cannotWrite(m.file, m.shown, rc);
}

}  // namespace quorvant::av
