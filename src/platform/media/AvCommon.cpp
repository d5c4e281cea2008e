/*
 * Opens media for reading, from a file or from bytes in memory, and prepares what comes next: a
 * decoder for a stream, its rotation, and a channel layout that an audio encoder accepts. Both
 * ways of opening quiet the log, set a protocol whitelist, open the container, then probe its
 * streams, so codec parameters are filled before openDecoder copies them. FFmpeg's negative codes
 * become exceptions whose text comes from reason(). Handles free themselves, except the memory
 * input's I/O context, which is released by hand after the format context that reads through it.
 */
#include "platform/media/AvCommon.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
}

#include "base/ToolError.hpp"

namespace quorvant::av::detail {

// The log level is global to the process, so one call is enough; call_once lets several threads
// open inputs at the same time.
void silenceLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string reason(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    std::string s = text;
    if (!s.empty() && s.back() != '.') s += '.';
    return s;
}

void fail(const std::string& what, int code) {
    throw ToolError::failed(what + ": " + reason(code));
}

Frame makeFrame() {
    Frame f(av_frame_alloc());
    if (!f) throw std::bad_alloc();
    return f;
}

Packet makePacket() {
    Packet p(av_packet_alloc());
    if (!p) throw std::bad_alloc();
    return p;
}

// FFmpeg polls this during blocking I/O, and 1 makes the operation give up with an error. A null
// token means the input can't be interrupted.
int interrupted(void* opaque) {
    const auto* stop = static_cast<const std::stop_token*>(opaque);
    return stop && stop->stop_requested() ? 1 : 0;
}

Input openInput(const Path& file, const std::stop_token* stop) {
    silenceLog();
    const std::string name = file.filename().string();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw std::bad_alloc();
    // Set before opening, because avformat_open_input already reads from the file and must be
    // stoppable too.
    raw->interrupt_callback.callback = interrupted;
    raw->interrupt_callback.opaque = const_cast<std::stop_token*>(stop);
    // Local files only: a playlist or reference inside a file never reaches another file or the
    // network.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // On failure this frees the context and nulls `raw`, so the error path has nothing to close.
    // Options it didn't use stay in the dictionary, which is freed either way.
    int rc = avformat_open_input(&raw, file.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        throw ToolError::invalidInput("\u201c" + name + "\u201d can\u2019t be read: " + reason(rc));
    }
    // Owned from here on, so a throw after failed probing closes the file.
    Input input(raw);
    rc = avformat_find_stream_info(raw, nullptr);
    if (rc < 0) {
        throw ToolError::invalidInput("\u201c" + name + "\u201d can\u2019t be read: " + reason(rc));
    }
    return input;
}

namespace {

int readMemory(void* opaque, uint8_t* buffer, int size) {
    auto* m = static_cast<MemoryInput::Reader*>(opaque);
    std::size_t left = m->bytes.size() - m->at;
    // The end has to be reported as AVERROR_EOF; a custom read callback may not return 0 for it.
    if (left == 0) return AVERROR_EOF;
    std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(size));
    std::memcpy(buffer, m->bytes.data() + m->at, n);
    m->at += n;
    return static_cast<int>(n);
}

int64_t seekMemory(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<MemoryInput::Reader*>(opaque);
    const auto size = static_cast<int64_t>(m->bytes.size());
    // A question about the length, not a move: `at` stays where it is.
    if (whence == AVSEEK_SIZE) return size;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = static_cast<int64_t>(m->at);
            break;
        case SEEK_END:
            base = size;
            break;
        default:
            return AVERROR(EINVAL);
    }
    // Bounding the offset first keeps the sum below from overflowing. With 100 bytes and `at` 40,
    // SEEK_CUR by -50 passes here but gives -10 and is refused, leaving `at` at 40. Landing
    // exactly on 100 is allowed, and the next read reports the end.
    if (offset > size || offset < -size) return AVERROR(EINVAL);
    int64_t to = base + offset;
    if (to < 0 || to > size) return AVERROR(EINVAL);
    m->at = static_cast<std::size_t>(to);
    return to;
}

}  // namespace

// Keeps only a view, so the bytes must outlive this object. The I/O context holds the address of
// `reader_`, which therefore must not move.
MemoryInput::MemoryInput(std::string_view bytes) : reader_{bytes} {
    silenceLog();
    constexpr int kBuffer = 4096;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    if (!buffer) throw std::bad_alloc();
    io_ = avio_alloc_context(buffer, kBuffer, 0, &reader_, readMemory, nullptr, seekMemory);
    if (!io_) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        // FFmpeg may have replaced the buffer it was given, so the one freed is the context's
        // current one, not `buffer`.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
        throw std::bad_alloc();
    }
    raw->pb = io_;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    // Bytes in memory name no other file or address to open.
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    int rc = avformat_open_input(&raw, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (rc >= 0) {
        input_.reset(raw);
        rc = avformat_find_stream_info(raw, nullptr);
    }
    // A throwing constructor runs no destructor, so the I/O context is released here, after the
    // format context. If opening itself failed, `input_` is still empty and the reset does
    // nothing.
    if (rc < 0) {
        input_.reset();
        av_freep(&io_->buffer);
        avio_context_free(&io_);
        throw ToolError::invalidInput("The data can\u2019t be read: " + reason(rc));
    }
}

MemoryInput::~MemoryInput() {
    // The context reads through the reader, so it closes first.
    input_.reset();
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

// FFmpeg's angle is counter-clockwise, hence the minus sign. An angle of 90 gives -1 turn, and the
// double modulo brings it to 3; -90 gives 1. No matrix, or one without a finite angle, counts as
// upright.
int quarterTurns(const AVStream* stream) {
    const auto* matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix) return 0;
    double angle = av_display_rotation_get(matrix);  // counter-clockwise degrees
    if (!std::isfinite(angle)) return 0;
    long turns = std::lround(-angle / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4);
}

Codec openDecoder(const AVStream* stream) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) throw ToolError::failed("This file\u2019s codec isn\u2019t supported.");
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec) throw std::bad_alloc();
    int rc = avcodec_parameters_to_context(codec.get(), stream->codecpar);
    if (rc < 0) fail("Couldn\u2019t read the video", rc);
    // Tells the decoder the unit of the packets' timestamps; this and the thread count must be set
    // before avcodec_open2. Zero threads lets FFmpeg choose the number.
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = 0;
    rc = avcodec_open2(codec.get(), decoder, nullptr);
    if (rc < 0) fail("Couldn\u2019t read the video", rc);
    return codec;
}

namespace {

// The channel masks an audio encoder lists; empty when it takes any layout.
std::vector<std::uint64_t> listedLayouts(const AVCodec* codec) {
    std::vector<std::uint64_t> masks;
    // An entry with no channels ends the array. Layouts outside native order have no mask to
    // compare and are passed over.
    for (const AVChannelLayout* l = codec->ch_layouts; l && l->nb_channels; ++l)
        if (l->order == AV_CHANNEL_ORDER_NATIVE) masks.push_back(l->u.mask);
    if (!masks.empty()) return masks;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Some of FFmpeg 5.1's encoders still list their layouts only in the older field.
    for (const std::uint64_t* m = codec->channel_layouts; m && *m; ++m) masks.push_back(*m);
#pragma GCC diagnostic pop
    return masks;
}

bool has(const std::vector<std::uint64_t>& masks, std::uint64_t mask) {
    return std::find(masks.begin(), masks.end(), mask) != masks.end();
}

}  // namespace

// Tries candidates from the closest match to the loosest. The result may have another channel
// count than `layout`, so the caller has to compare before feeding samples.
AVChannelLayout encoderLayout(const AVCodec* codec, const AVChannelLayout& layout) {
    const std::vector<std::uint64_t> listed = listedLayouts(codec);
    // AAC takes any layout, but only these (its channel configurations) without a program
    // configuration element of its own; players know them best.
    const std::vector<std::uint64_t> standard =
        codec->id == AV_CODEC_ID_AAC ? std::vector<std::uint64_t>{AV_CH_LAYOUT_MONO,
                                                                  AV_CH_LAYOUT_STEREO,
                                                                  AV_CH_LAYOUT_SURROUND,
                                                                  AV_CH_LAYOUT_4POINT0,
                                                                  AV_CH_LAYOUT_5POINT0_BACK,
                                                                  AV_CH_LAYOUT_5POINT1_BACK,
                                                                  AV_CH_LAYOUT_7POINT1_WIDE_BACK}
                                     : listed;
    auto takes = [&listed](std::uint64_t mask) { return listed.empty() || has(listed, mask); };
    AVChannelLayout chosen{};
    const int count = layout.nb_channels;
    if (layout.order == AV_CHANNEL_ORDER_NATIVE) {
        const std::uint64_t own = layout.u.mask;
        constexpr std::uint64_t sides = AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT;
        constexpr std::uint64_t backs = AV_CH_BACK_LEFT | AV_CH_BACK_RIGHT;
        // Renames sides to backs only when both sides and neither back are present: front pair,
        // centre, LFE and sides become the same with backs. A 7.1 layout with both pairs stays as
        // it is, since the names would collide.
        const std::uint64_t moved =
            (own & sides) == sides && !(own & backs) ? (own & ~sides) | backs : own;
        for (const std::uint64_t mask : {own, moved})
            if (has(standard, mask) && takes(mask) &&
                av_channel_layout_from_mask(&chosen, mask) == 0)
                return chosen;
        // Also the way out for an encoder other than AAC that lists nothing: `standard` is then
        // empty, so the loop above matches no mask.
        if (takes(own) && av_channel_layout_from_mask(&chosen, own) == 0) return chosen;
    } else if (listed.empty()) {
        if (av_channel_layout_copy(&chosen, &layout) < 0) throw std::bad_alloc();
        return chosen;
    }
    // For sound with no native layout, or one the encoder refuses, only the channel count still
    // guides the choice.
    av_channel_layout_default(&chosen, count);
    if (chosen.order == AV_CHANNEL_ORDER_NATIVE && takes(chosen.u.mask)) return chosen;
    // The first match in the encoder's own order wins, even if its speakers differ from the
    // source's.
    for (const std::uint64_t mask : listed)
        if (av_popcount64(mask) == count && av_channel_layout_from_mask(&chosen, mask) == 0)
            return chosen;
    av_channel_layout_uninit(&chosen);
    chosen = AV_CHANNEL_LAYOUT_STEREO;
    return chosen;
}

}  // namespace quorvant::av::detail
