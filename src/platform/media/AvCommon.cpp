#include "platform/media/AvCommon.hpp"

#include <cmath>
#include <mutex>

extern "C" {
#include <libavutil/display.h>
}

#include "base/ToolError.hpp"

namespace quorvant::av::detail {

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

int interrupted(void* opaque) {
    const auto* stop = static_cast<const std::stop_token*>(opaque);
    return stop && stop->stop_requested() ? 1 : 0;
}

Input openInput(const Path& file, const std::stop_token* stop) {
    silenceLog();
    const std::string name = file.filename().string();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw std::bad_alloc();
    raw->interrupt_callback.callback = interrupted;
    raw->interrupt_callback.opaque = const_cast<std::stop_token*>(stop);
    // Local files only: a playlist or reference inside a file never reaches another file or the
    // network.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int rc = avformat_open_input(&raw, file.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        throw ToolError::invalidInput("\u201c" + name + "\u201d can\u2019t be read: " + reason(rc));
    }
    Input input(raw);
    rc = avformat_find_stream_info(raw, nullptr);
    if (rc < 0) {
        throw ToolError::invalidInput("\u201c" + name + "\u201d can\u2019t be read: " + reason(rc));
    }
    return input;
}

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
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = 0;
    rc = avcodec_open2(codec.get(), decoder, nullptr);
    if (rc < 0) fail("Couldn\u2019t read the video", rc);
    return codec;
}

}  // namespace quorvant::av::detail
