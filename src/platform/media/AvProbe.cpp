// Describing a media file stream by stream.
#include <cstring>

#include "base/ToolError.hpp"
#include "platform/media/Av.hpp"
#include "platform/media/AvCommon.hpp"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace quorvant::av {

using namespace detail;

// Describes a media file, or the same kind of data held in memory, as plain values with no FFmpeg
// types in them. probe and probeBytes differ only in how they open the input; both then pass its
// context to describe, which fills in the duration, the tags and one entry for each stream that
// isn't a cover picture. Each entry comes from the describe for a single stream, which gets its
// readable codec name from codecDisplayName. nothingToPlay stands apart and only words an error,
// which FrameReader also uses.
std::string nothingToPlay(const Path& file, const std::string& what) {
    return "\u201c" + file.filename().string() + "\u201d has no " + what + ".";
}

namespace {

// Empty when there is no readable name for the codec; describe still gives FFmpeg's own name in
// codecName.
std::string codecDisplayName(const AVCodecParameters* p) {
    switch (p->codec_id) {
        case AV_CODEC_ID_H264:
            return "H.264";
        case AV_CODEC_ID_HEVC:
            return "HEVC";
        case AV_CODEC_ID_PRORES:
            // The profile tells the ProRes kinds apart; 4 and 5 share a name, and the others get
            // none.
            switch (p->profile) {
                case 2:
                    return "ProRes 422";
                case 3:
                    return "ProRes 422 HQ";
                case 4:
                case 5:
                    return "ProRes 4444";
                default:
                    return {};
            }
        case AV_CODEC_ID_AAC:
            return "AAC";
        case AV_CODEC_ID_MP3:
            return "MP3";
        case AV_CODEC_ID_ALAC:
            return "Apple Lossless";
        case AV_CODEC_ID_FLAC:
            return "FLAC";
        case AV_CODEC_ID_OPUS:
            return "Opus";
        case AV_CODEC_ID_AV1:
            return "AV1";
        case AV_CODEC_ID_VP9:
            return "VP9";
        case AV_CODEC_ID_MPEG4:
            return "MPEG-4";
        case AV_CODEC_ID_MJPEG:
            return "Motion JPEG";
        case AV_CODEC_ID_AC3:
            return "AC-3";
        case AV_CODEC_ID_EAC3:
            return "E-AC-3";
        default:
            break;
    }
    const AVCodecDescriptor* d = avcodec_descriptor_get(p->codec_id);
    // FFmpeg has a separate codec for each PCM sample format, such as pcm_s16le and pcm_f32be, so
    // the common prefix is matched.
    if (d && std::strncmp(d->name, "pcm_", 4) == 0) return "PCM";
    return {};
}

Stream describe(const AVStream* s) {
    const AVCodecParameters* p = s->codecpar;
    Stream out;
    out.codec = codecDisplayName(p);
    // FFmpeg keeps the tag's first character in the lowest byte.
    std::uint32_t t = p->codec_tag;
    // Turns the bytes round so that the first character is the highest: "avc1" arrives as
    // 0x31637661 and leaves as 0x61766331.
    out.tag = ((t & 0xFF) << 24) | ((t >> 8 & 0xFF) << 16) | ((t >> 16 & 0xFF) << 8) | (t >> 24);
    if (p->codec_id != AV_CODEC_ID_NONE) out.codecName = avcodec_get_name(p->codec_id);
    out.bitRate = p->bit_rate > 0 ? p->bit_rate : 0;
    switch (p->codec_type) {
        case AVMEDIA_TYPE_VIDEO: {
            out.kind = Stream::Kind::video;
            // Sizes are given as the video is seen: 1920x1080 with one quarter turn is reported as
            // 1080x1920.
            bool turned = quarterTurns(s) % 2 == 1;
            out.width = turned ? p->height : p->width;
            out.height = turned ? p->width : p->height;
            // The average rate comes first, with r_frame_rate in its place if it is unknown.
            // 30000/1001 gives about 29.97, and with neither known fps is 0.
            AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
            out.fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
            // The two HDR transfer curves, PQ and HLG.
            out.hdr = p->color_trc == AVCOL_TRC_SMPTE2084 || p->color_trc == AVCOL_TRC_ARIB_STD_B67;
            break;
        }
        case AVMEDIA_TYPE_AUDIO:
            out.kind = Stream::Kind::audio;
            out.sampleRate = p->sample_rate > 0 ? p->sample_rate : 0;
            out.channels = p->ch_layout.nb_channels > 0 ? p->ch_layout.nb_channels : 0;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            out.kind = Stream::Kind::subtitle;
            break;
        default: {
            out.kind = Stream::Kind::other;
            const char* name = av_get_media_type_string(p->codec_type);
            // The name is null for a type FFmpeg doesn't know, and a string can't be made from
            // null.
            out.kindName = name ? name : "unknown";
            break;
        }
    }
    return out;
}

Probe describe(const AVFormatContext* c) {
    Probe out;
    // An unknown duration leaves the field as Probe sets it.
    if (c->duration != AV_NOPTS_VALUE && c->duration >= 0)
        out.duration = static_cast<double>(c->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < c->nb_streams; ++i) {
        // A cover picture is part of the tags, not a track.
        if (c->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        out.streams.push_back(describe(c->streams[i]));
    }
    const AVDictionaryEntry* e = nullptr;
    // Handing back the last entry makes the search go on after it; null ends the loop.
    while ((e = av_dict_get(c->metadata, "", e, AV_DICT_IGNORE_SUFFIX)))
        out.tags.emplace_back(e->key, e->value);
    return out;
}

}  // namespace

Probe probe(const Path& file) {
    Input input = openInput(file, nullptr);
    return describe(input.get());
}

Probe probeBytes(std::string_view bytes) {
    MemoryInput input(bytes);
    return describe(input.get());
}

}  // namespace quorvant::av
