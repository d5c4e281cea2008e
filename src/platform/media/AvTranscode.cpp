// One transcoder for every export: each stream is dropped, copied packet by packet, or decoded,
// filtered and encoded again.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "base/ToolError.hpp"
#include "platform/media/Av.hpp"
#include "platform/media/AvCommon.hpp"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace quorvant::av {

using namespace detail;

namespace {

// Rounding in stored times: a picture this close to the end is past it.
constexpr double kTimeSlack = 0.001;

struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (!c) return;
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;

struct Lane {
    int input = -1;
    AVStream* out = nullptr;
    bool encode = false;
    bool video = false;
    Codec decoder, encoder;
    Graph graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    bool sawKey = false;               // copy: packets before the first keyframe are left out
    bool done = false;                 // past the end of the cut
    bool started = false;              // a packet or frame has been kept
    int64_t lastPts = AV_NOPTS_VALUE;  // encode, video: the last picture's time given onward
    int64_t nextAudioPts = 0;
    int64_t samplesIn = 0;  // encode, audio: samples given to the filters so far
};

std::string turnFilter(int turns) {
    switch (turns) {
        case 1:
            return "transpose=clock";
        case 2:
            return "hflip,vflip";
        case 3:
            return "transpose=cclock";
        default:
            return {};
    }
}

void join(std::string& chain, const std::string& filter) {
    if (filter.empty()) return;
    if (!chain.empty()) chain += ',';
    chain += filter;
}

// Builds source → chain → sink. `args` describes the source's frames.
void buildGraph(Lane& lane, const char* sourceName, const std::string& args, const char* sinkName,
                const std::string& chain) {
    lane.graph.reset(avfilter_graph_alloc());
    if (!lane.graph) throw std::bad_alloc();
    lane.graph->nb_threads = 0;  // as many as the machine offers, as the encoders use
    int rc = avfilter_graph_create_filter(&lane.source, avfilter_get_by_name(sourceName), "in",
                                          args.c_str(), nullptr, lane.graph.get());
    if (rc < 0) fail("Couldn\u2019t prepare the export", rc);
    rc = avfilter_graph_create_filter(&lane.sink, avfilter_get_by_name(sinkName), "out", nullptr,
                                      nullptr, lane.graph.get());
    if (rc < 0) fail("Couldn\u2019t prepare the export", rc);
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = lane.source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = lane.sink;
    const std::string description = chain.empty() ? (lane.video ? "null" : "anull") : chain;
    rc =
        avfilter_graph_parse_ptr(lane.graph.get(), description.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (rc < 0) fail("Couldn\u2019t prepare the export", rc);
    rc = avfilter_graph_config(lane.graph.get(), nullptr);
    if (rc < 0) fail("Couldn\u2019t prepare the export", rc);
}

class Transcoder {
  public:
    explicit Transcoder(const Transcode& job) : job_(job) {}

    void run() {
        in_ = openInput(job_.input, &job_.stop);
        AVFormatContext* raw = nullptr;
        int rc = avformat_alloc_output_context2(&raw, nullptr, job_.container.c_str(),
                                                job_.output.c_str());
        if (rc < 0 || !raw) fail("Couldn\u2019t start the export", rc < 0 ? rc : AVERROR_BUG);
        out_.reset(raw);
        out_->interrupt_callback.callback = interrupted;
        out_->interrupt_callback.opaque = const_cast<std::stop_token*>(&job_.stop);

        planCut();
        chooseStreams();
        for (auto& lane : lanes_) {
            if (lane.encode)
                openEncoding(lane);
            else
                openCopy(lane);
        }

        rc = avio_open2(&out_->pb, job_.output.c_str(), AVIO_FLAG_WRITE, &out_->interrupt_callback,
                        nullptr);
        if (rc < 0) failOrStop("Couldn\u2019t write " + job_.shownName, rc);
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "+faststart", 0);
        rc = avformat_write_header(out_.get(), &options);
        av_dict_free(&options);
        if (rc < 0) failOrStop("Couldn\u2019t write " + job_.shownName, rc);

        seekToCut();
        pump();
        rc = av_write_trailer(out_.get());
        if (rc < 0) failOrStop("Couldn\u2019t write " + job_.shownName, rc);
        rc = avio_closep(&out_->pb);
        if (rc < 0) failOrStop("Couldn\u2019t write " + job_.shownName, rc);
    }

  private:
    void failOrStop(const std::string& what, int rc) {
        if (job_.stop.stop_requested()) throw Stopped();
        fail(what, rc);
    }

    static double seconds(int64_t ts, AVRational base) {
        return static_cast<double>(ts) * av_q2d(base);
    }

    // Where the cut lies on the file's own clock, and whether copied streams stay copies.
    void planCut() {
        fileStart_ =
            in_->start_time != AV_NOPTS_VALUE ? seconds(in_->start_time, AV_TIME_BASE_Q) : 0.0;
        cutting_ = job_.start > 0 || job_.end.has_value();
        origin_ = fileStart_ + std::max(job_.start, 0.0);
        if (job_.end) until_ = fileStart_ + *job_.end;
        const int best = av_find_best_stream(in_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (best >= 0) {
            const AVStream* s = in_->streams[best];
            AVRational rate = s->avg_frame_rate;
            if (rate.num <= 0 || rate.den <= 0) rate = s->r_frame_rate;
            const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 60.0;
            halfFrame_ = std::clamp(0.5 / fps, 0.0005, 0.5);
        }
        // A stream the container can't hold (VP8 or FFV1 in MP4) can't be copied: the whole
        // export is encoded again, as an inexact cut is.
        if ((job_.video == Take::copy || job_.audio == Take::copy) && !copiesFit()) {
            encodeCut_ = true;
            return;
        }
        if (!cutting_ || job_.video != Take::copy) return;
        if (best < 0) return;  // refused later: no video track
        if (!copyIsExact(best)) {
            if (!job_.exactCut) return;
            encodeCut_ = true;
        }
    }

    // Whether the output container holds every stream a copy would take.
    bool copiesFit() const {
        for (unsigned i = 0; i < in_->nb_streams; ++i) {
            const AVStream* s = in_->streams[i];
            if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
            const auto type = s->codecpar->codec_type;
            const bool copied = (type == AVMEDIA_TYPE_VIDEO && job_.video == Take::copy) ||
                                (type == AVMEDIA_TYPE_AUDIO && job_.audio == Take::copy);
            if (copied && avformat_query_codec(out_->oformat, s->codecpar->codec_id,
                                               FF_COMPLIANCE_NORMAL) != 1)
                return false;
        }
        return true;
    }

    // A copy begins on a keyframe: the one at the start when there is one (the origin moves onto
    // it), else the one before. True when the copy then shows what was asked.
    bool copyIsExact(int video) {
        const AVStream* s = in_->streams[video];
        bool exactStart = true;
        if (job_.start > 0) {
            const auto target = static_cast<int64_t>(std::llround(origin_ * AV_TIME_BASE));
            // A file that can't seek is read from its beginning and encoded.
            if (av_seek_frame(in_.get(), -1, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
            Packet packet = makePacket();
            int rc = 0;
            std::optional<double> key;
            while (!key) {
                checkStop();
                rc = av_read_frame(in_.get(), packet.get());
                if (rc < 0) break;
                if (packet->stream_index == video && (packet->flags & AV_PKT_FLAG_KEY)) {
                    const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                    if (ts != AV_NOPTS_VALUE) key = seconds(ts, s->time_base);
                }
                av_packet_unref(packet.get());
            }
            if (!key) return false;
            exactStart = std::abs(*key - origin_) <= halfFrame_;
            if (exactStart || !job_.exactCut) origin_ = *key;
        }
        if (!exactStart) return false;
        if (!until_) return true;
        // Reordered frames can't be cut short by dropping packets: a later picture in decoding
        // order may be one an earlier-shown picture needs.
        if (s->codecpar->video_delay <= 0) return true;
        double pictureEnd = in_->duration != AV_NOPTS_VALUE
                                ? fileStart_ + seconds(in_->duration, AV_TIME_BASE_Q)
                                : std::numeric_limits<double>::infinity();
        if (s->duration > 0 && s->duration != AV_NOPTS_VALUE)
            pictureEnd = seconds(
                (s->start_time != AV_NOPTS_VALUE ? s->start_time : 0) + s->duration, s->time_base);
        return *until_ >= pictureEnd - halfFrame_;
    }

    void seekToCut() {
        if (!(job_.start > 0)) return;
        // Encoding decodes from the keyframe before the start; a little earlier still, so sound
        // decoders have the packets before the first kept sample. Failing that, from the
        // beginning: what comes before the start is decoded and left out.
        const double at = hasEncodedCut() ? origin_ - 0.5 : origin_;
        int rc = 0;
        for (const double t : {at, origin_, fileStart_}) {
            const auto target = static_cast<int64_t>(std::llround(t * AV_TIME_BASE));
            rc = av_seek_frame(in_.get(), -1, target, AVSEEK_FLAG_BACKWARD);
            if (rc >= 0) return;
        }
        failOrStop("Couldn\u2019t read the file", rc);
    }

    bool hasEncodedCut() const {
        for (const auto& l : lanes_)
            if (l.encode) return true;
        return false;
    }

    void chooseStreams() {
        int bestVideo = av_find_best_stream(in_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        int bestAudio = av_find_best_stream(in_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (job_.video != Take::drop && bestVideo < 0)
            throw ToolError::invalidInput("No video track.");
        if (job_.audio != Take::drop && job_.video == Take::drop && bestAudio < 0)
            throw ToolError::invalidInput("No audio track.");
        const Take videoTake = encodeCut_ && job_.video == Take::copy ? Take::encode : job_.video;
        const Take audioTake = encodeCut_ && job_.audio == Take::copy ? Take::encode : job_.audio;
        for (unsigned i = 0; i < in_->nb_streams; ++i) {
            const AVStream* s = in_->streams[i];
            if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
            const auto type = s->codecpar->codec_type;
            Lane lane;
            lane.input = static_cast<int>(i);
            if (type == AVMEDIA_TYPE_VIDEO) {
                lane.video = true;
                if (videoTake == Take::copy) {
                    lanes_.push_back(std::move(lane));
                } else if (videoTake == Take::encode && static_cast<int>(i) == bestVideo) {
                    lane.encode = true;
                    lanes_.push_back(std::move(lane));
                }
            } else if (type == AVMEDIA_TYPE_AUDIO) {
                if (audioTake == Take::copy) {
                    lanes_.push_back(std::move(lane));
                } else if (encodeCut_ && audioTake == Take::encode) {
                    // A cut encoded again keeps every sound stream a copy would have kept,
                    // each cut to the sample.
                    lane.encode = true;
                    lanes_.push_back(std::move(lane));
                } else if (audioTake == Take::encode && static_cast<int>(i) == bestAudio) {
                    // A copy can't begin or end between packets, so a cut always encodes.
                    lane.encode = cutting_ ||
                                  !(job_.audioEncode.copyAac && job_.audioEncode.filters.empty() &&
                                    s->codecpar->codec_id == AV_CODEC_ID_AAC);
                    lanes_.push_back(std::move(lane));
                }
            }
        }
        laneOf_.assign(in_->nb_streams, -1);
        for (std::size_t k = 0; k < lanes_.size(); ++k)
            laneOf_[static_cast<std::size_t>(lanes_[k].input)] = static_cast<int>(k);
    }

    void openCopy(Lane& lane) {
        const AVStream* s = in_->streams[lane.input];
        lane.out = avformat_new_stream(out_.get(), nullptr);
        if (!lane.out) throw std::bad_alloc();
        int rc = avcodec_parameters_copy(lane.out->codecpar, s->codecpar);
        if (rc < 0) fail("Couldn\u2019t prepare the export", rc);
        // Keep the stored tag only where the container knows it for this codec (hvc1 stays
        // hvc1 in MP4); otherwise the container picks its own.
        const unsigned tag = s->codecpar->codec_tag;
        lane.out->codecpar->codec_tag = 0;
        if (tag && out_->oformat->codec_tag &&
            av_codec_get_id(out_->oformat->codec_tag, tag) == s->codecpar->codec_id)
            lane.out->codecpar->codec_tag = tag;
        lane.out->time_base = s->time_base;
        lane.out->avg_frame_rate = s->avg_frame_rate;
        av_dict_copy(&lane.out->metadata, s->metadata, 0);
        // The display matrix travels with the copy, so the picture still shows upright.
        for (int k = 0; k < s->nb_side_data; ++k) {
            const AVPacketSideData& sd = s->side_data[k];
            uint8_t* copy = av_stream_new_side_data(lane.out, sd.type, sd.size);
            if (copy) std::memcpy(copy, sd.data, sd.size);
        }
    }

    void openEncoding(Lane& lane) {
        const AVStream* s = in_->streams[lane.input];
        lane.decoder = openDecoder(s);
        if (lane.video)
            openVideoEncoding(lane, s);
        else
            openAudioEncoding(lane, s);
        lane.out = avformat_new_stream(out_.get(), nullptr);
        if (!lane.out) throw std::bad_alloc();
        int rc = avcodec_parameters_from_context(lane.out->codecpar, lane.encoder.get());
        if (rc < 0) fail("Couldn\u2019t prepare the export", rc);
        lane.out->time_base = lane.encoder->time_base;
        if (lane.video) lane.out->avg_frame_rate = lane.encoder->framerate;
    }

    void openVideoEncoding(Lane& lane, const AVStream* s) {
        const AVCodecContext* d = lane.decoder.get();
        const VideoEncode& v = job_.videoEncode;
        AVRational sar = d->sample_aspect_ratio.num > 0 ? d->sample_aspect_ratio : AVRational{1, 1};
        std::string args = "video_size=" + std::to_string(d->width) + "x" +
                           std::to_string(d->height) + ":pix_fmt=" + std::to_string(d->pix_fmt) +
                           ":time_base=" + std::to_string(s->time_base.num) + "/" +
                           std::to_string(s->time_base.den) +
                           ":pixel_aspect=" + std::to_string(sar.num) + "/" +
                           std::to_string(sar.den);
        std::string chain = turnFilter(quarterTurns(s));
        join(chain, v.filters);
        if (v.boxWidth > 0 && v.boxHeight > 0) {
            // The box fits either way round: its long side takes the picture's long side.
            const int longSide = std::max(v.boxWidth, v.boxHeight);
            const int shortSide = std::min(v.boxWidth, v.boxHeight);
            const std::string f = "min(1\\,min(" + std::to_string(longSide) + "/max(iw\\,ih)\\," +
                                  std::to_string(shortSide) + "/min(iw\\,ih)))";
            join(chain,
                 "scale=w='max(2\\,trunc(iw*" + f + "/2)*2)':h='max(2\\,trunc(ih*" + f + "/2)*2)'");
        } else {
            join(chain, "scale=w='max(2\\,trunc(iw/2)*2)':h='max(2\\,trunc(ih/2)*2)'");
        }
        join(chain, "format=" + v.pixelFormat);
        buildGraph(lane, "buffer", args, "buffersink", chain);

        const AVCodec* codec = avcodec_find_encoder_by_name(v.encoder.c_str());
        if (!codec)
            throw ToolError::unavailable("This file can\u2019t be exported with that setting.");
        lane.encoder.reset(avcodec_alloc_context3(codec));
        if (!lane.encoder) throw std::bad_alloc();
        AVCodecContext* e = lane.encoder.get();
        e->width = av_buffersink_get_w(lane.sink);
        e->height = av_buffersink_get_h(lane.sink);
        e->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(lane.sink));
        e->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(lane.sink);
        e->time_base = av_buffersink_get_time_base(lane.sink);
        AVRational rate = av_buffersink_get_frame_rate(lane.sink);
        if (rate.num <= 0 || rate.den <= 0) rate = s->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) rate = {30, 1};
        if (job_.speed != 1) rate = av_mul_q(rate, av_d2q(job_.speed, 1000));
        e->framerate = rate;
        if (!v.tag.empty() && v.tag.size() == 4)
            e->codec_tag = MKTAG(v.tag[0], v.tag[1], v.tag[2], v.tag[3]);
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        e->thread_count = 0;
        AVDictionary* options = nullptr;
        for (const auto& [key, value] : v.options)
            av_dict_set(&options, key.c_str(), value.c_str(), 0);
        // x265 prints its own banner and statistics unless told not to.
        if (v.encoder == "libx265") av_dict_set(&options, "x265-params", "log-level=none", 0);
        int rc = avcodec_open2(e, codec, &options);
        av_dict_free(&options);
        if (rc < 0) fail("Couldn\u2019t start the video encoder", rc);
    }

    void openAudioEncoding(Lane& lane, const AVStream* s) {
        AVCodecContext* d = lane.decoder.get();
        const AudioEncode& a = job_.audioEncode;
        if (d->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&d->ch_layout, d->ch_layout.nb_channels);
        char layout[128] = {};
        av_channel_layout_describe(&d->ch_layout, layout, sizeof layout);
        std::string args = "time_base=1/" + std::to_string(d->sample_rate) +
                           ":sample_rate=" + std::to_string(d->sample_rate) +
                           ":sample_fmt=" + av_get_sample_fmt_name(d->sample_fmt) +
                           ":channel_layout=" + layout;
        (void)s;
        const AVCodec* codec = avcodec_find_encoder_by_name(a.encoder.c_str());
        if (!codec)
            throw ToolError::unavailable("This file can\u2019t be exported with that setting.");
        AVSampleFormat format = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        int rate = d->sample_rate;
        if (codec->supported_samplerates) {
            int best = codec->supported_samplerates[0];
            for (const int* r = codec->supported_samplerates; *r; ++r) {
                if (*r == d->sample_rate) best = *r;
            }
            if (best != d->sample_rate) best = 48000;
            rate = best;
        }
        // Every channel stays where the encoder takes that many, so 5.1 stays 5.1 through any
        // export; only an encoder that can't write the layout gets a mix through the
        // resampler's standard matrix for the decoded layout.
        AVChannelLayout outLayout{};
        if (d->ch_layout.nb_channels <= 2)
            av_channel_layout_copy(&outLayout, &d->ch_layout);
        else
            outLayout = encoderLayout(codec, d->ch_layout);
        char outName[128] = {};
        av_channel_layout_describe(&outLayout, outName, sizeof outName);
        std::string chain = a.filters;
        join(chain, std::string("aformat=sample_fmts=") + av_get_sample_fmt_name(format) +
                        ":sample_rates=" + std::to_string(rate) + ":channel_layouts=" + outName);
        buildGraph(lane, "abuffer", args, "abuffersink", chain);

        lane.encoder.reset(avcodec_alloc_context3(codec));
        if (!lane.encoder) throw std::bad_alloc();
        AVCodecContext* e = lane.encoder.get();
        e->sample_fmt = format;
        e->sample_rate = rate;
        av_channel_layout_copy(&e->ch_layout, &outLayout);
        av_channel_layout_uninit(&outLayout);
        e->time_base = {1, rate};
        if (a.bitRate > 0) e->bit_rate = a.bitRate;
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(e, codec, nullptr);
        if (rc < 0) fail("Couldn\u2019t start the audio encoder", rc);
        if (e->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
            av_buffersink_set_frame_size(lane.sink, static_cast<unsigned>(e->frame_size));
    }

    void checkStop() {
        if (job_.stop.stop_requested()) throw Stopped();
    }

    void report(const AVPacket* packet, const AVStream* stream) {
        if (!job_.progress || packet->pts == AV_NOPTS_VALUE) return;
        auto now = std::chrono::steady_clock::now();
        if (reported_ && now - lastReport_ < std::chrono::milliseconds(200)) return;
        double length = expectedLength();
        if (!(length > 0)) return;
        double at = static_cast<double>(packet->pts) * av_q2d(stream->time_base);
        double fraction = std::clamp(at / length, 0.0, 1.0);
        reported_ = true;
        lastReport_ = now;
        job_.progress(fraction);
    }

    double expectedLength() const {
        double total =
            in_->duration != AV_NOPTS_VALUE ? static_cast<double>(in_->duration) / AV_TIME_BASE : 0;
        double end = job_.end ? std::min(*job_.end, total) : total;
        return (end - job_.start) / (job_.speed > 0 ? job_.speed : 1);
    }

    void write(AVPacket* packet, Lane& lane) {
        packet->stream_index = lane.out->index;
        report(packet, lane.out);
        int rc = av_interleaved_write_frame(out_.get(), packet);
        if (rc < 0) failOrStop("Couldn\u2019t write " + job_.shownName, rc);
    }

    void copyPacket(AVPacket* packet, Lane& lane) {
        const AVStream* s = in_->streams[lane.input];
        if (lane.done) return;
        const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (lane.video && !lane.sawKey) {
            if (!(packet->flags & AV_PKT_FLAG_KEY)) return;
            lane.sawKey = true;
        }
        if (ts != AV_NOPTS_VALUE) {
            const double t = seconds(ts, s->time_base);
            if (until_ && t >= *until_ - kTimeSlack) {
                lane.done = true;
                return;
            }
            // Pictures before the origin (leading ones of an open group) and sound from before
            // it are left out, so every stream begins together.
            if (cutting_ && t < origin_ - (lane.video ? halfFrame_ : kTimeSlack)) return;
        } else if (!lane.started) {
            return;
        }
        lane.started = true;
        const int64_t shift =
            av_rescale_q(std::llround(origin_ * AV_TIME_BASE), AV_TIME_BASE_Q, s->time_base);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts -= shift;
        av_packet_rescale_ts(packet, s->time_base, lane.out->time_base);
        packet->pos = -1;
        write(packet, lane);
    }

    void drainEncoder(Lane& lane) {
        Packet packet = makePacket();
        for (;;) {
            int rc = avcodec_receive_packet(lane.encoder.get(), packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) fail("Couldn\u2019t encode the export", rc);
            av_packet_rescale_ts(packet.get(), lane.encoder->time_base, lane.out->time_base);
            write(packet.get(), lane);
            av_packet_unref(packet.get());
        }
    }

    void drainGraph(Lane& lane) {
        Frame frame = makeFrame();
        for (;;) {
            int rc = av_buffersink_get_frame(lane.sink, frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) fail("Couldn\u2019t convert the export", rc);
            if (lane.video) {
                frame->pict_type = AV_PICTURE_TYPE_NONE;
            } else {
                // Sound is timed by its samples, so stretched or resampled audio stays gapless.
                frame->pts = lane.nextAudioPts;
                lane.nextAudioPts += frame->nb_samples;
            }
            checkStop();
            rc = avcodec_send_frame(lane.encoder.get(), frame.get());
            av_frame_unref(frame.get());
            if (rc < 0) fail("Couldn\u2019t encode the export", rc);
            drainEncoder(lane);
        }
    }

    void drainDecoder(Lane& lane) {
        Frame frame = makeFrame();
        for (;;) {
            int rc = avcodec_receive_frame(lane.decoder.get(), frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) fail("Couldn\u2019t read the file", rc);
            Frame kept = lane.video ? keptPicture(lane, frame) : keptSound(lane, frame);
            av_frame_unref(frame.get());
            if (!kept) continue;
            rc = av_buffersrc_add_frame_flags(lane.source, kept.get(), 0);
            if (rc < 0) fail("Couldn\u2019t convert the export", rc);
            drainGraph(lane);
        }
    }

    // The picture timed from the origin, or nothing when it lies outside the cut: the first kept
    // is the one nearest the start, the last the one before the end.
    Frame keptPicture(Lane& lane, Frame& frame) {
        const AVStream* s = in_->streams[lane.input];
        int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) {
            if (cutting_ && !lane.started) return nullptr;
            ts = lane.lastPts == AV_NOPTS_VALUE ? 0 : lane.lastPts + 1;
        } else {
            const double t = seconds(ts, s->time_base);
            if (cutting_ && t < origin_ - halfFrame_) return nullptr;
            if (until_ && t >= *until_ - kTimeSlack) return nullptr;
            ts -= av_rescale_q(std::llround(origin_ * AV_TIME_BASE), AV_TIME_BASE_Q, s->time_base);
            // The picture nearest the start may lie just before it: it shows from zero.
            if (ts < 0) ts = 0;
        }
        if (lane.lastPts != AV_NOPTS_VALUE && ts <= lane.lastPts) ts = lane.lastPts + 1;
        lane.lastPts = ts;
        lane.started = true;
        Frame kept = makeFrame();
        av_frame_move_ref(kept.get(), frame.get());
        kept->pts = ts;
        return kept;
    }

    // The samples of the frame within the cut, timed by the samples given to the filters, or
    // nothing. The first kept sample also sets where the output's sound begins.
    Frame keptSound(Lane& lane, Frame& frame) {
        const AVStream* s = in_->streams[lane.input];
        const int rate = frame->sample_rate > 0 ? frame->sample_rate : lane.decoder->sample_rate;
        const int count = frame->nb_samples;
        if (count <= 0 || rate <= 0) return nullptr;
        int from = 0, to = count;
        double at = 0;  // the first kept sample's time from the origin
        const int64_t ts = frame->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE) {
            const double t = seconds(ts, s->time_base);
            const auto sampleAt = [&](double time) {
                return static_cast<int>(
                    std::clamp(std::round((time - t) * rate), 0.0, static_cast<double>(count)));
            };
            if (cutting_) from = sampleAt(origin_);
            if (until_) to = sampleAt(*until_);
            at = t + static_cast<double>(from) / rate - origin_;
        } else if (cutting_ && !lane.started) {
            return nullptr;
        }
        if (from >= to) return nullptr;
        if (!lane.started) {
            // Sound that begins after the origin begins as late in the output.
            const double late = std::max(at, 0.0) / (job_.speed > 0 ? job_.speed : 1);
            lane.nextAudioPts = std::llround(late * lane.encoder->sample_rate);
            lane.started = true;
        }
        Frame kept = makeFrame();
        if (from == 0 && to == count) {
            av_frame_move_ref(kept.get(), frame.get());
        } else {
            kept->format = frame->format;
            kept->sample_rate = frame->sample_rate;
            kept->nb_samples = to - from;
            if (av_channel_layout_copy(&kept->ch_layout, &frame->ch_layout) < 0)
                throw std::bad_alloc();
            if (av_frame_get_buffer(kept.get(), 0) < 0) throw std::bad_alloc();
            av_samples_copy(kept->extended_data, frame->extended_data, 0, from, to - from,
                            frame->ch_layout.nb_channels,
                            static_cast<AVSampleFormat>(frame->format));
        }
        kept->pts = lane.samplesIn;
        lane.samplesIn += kept->nb_samples;
        return kept;
    }

    void encodePacket(AVPacket* packet, Lane& lane) {
        if (lane.done) return;
        if (until_) {
            // Decoding order: once a packet is due at the end, no later one is shown before it.
            const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            if (ts != AV_NOPTS_VALUE &&
                seconds(ts, in_->streams[lane.input]->time_base) >= *until_) {
                lane.done = true;
                return;
            }
        }
        int rc = avcodec_send_packet(lane.decoder.get(), packet);
        // A damaged packet is skipped, as players do; the rest of the file still converts.
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA)
            fail("Couldn\u2019t read the file", rc);
        drainDecoder(lane);
    }

    void pump() {
        Packet packet = makePacket();
        for (;;) {
            checkStop();
            int rc = av_read_frame(in_.get(), packet.get());
            if (rc == AVERROR_EOF) break;
            if (rc < 0) {
                if (job_.stop.stop_requested()) throw Stopped();
                // A read error late in a file ends the input there, as players do.
                if (rc == AVERROR_INVALIDDATA || rc == AVERROR(EIO)) break;
                fail("Couldn\u2019t read the file", rc);
            }
            int index = packet->stream_index >= 0 &&
                                static_cast<std::size_t>(packet->stream_index) < laneOf_.size()
                            ? laneOf_[static_cast<std::size_t>(packet->stream_index)]
                            : -1;
            if (index >= 0) {
                fed_ = true;
                Lane& lane = lanes_[static_cast<std::size_t>(index)];
                if (lane.encode)
                    encodePacket(packet.get(), lane);
                else
                    copyPacket(packet.get(), lane);
            }
            av_packet_unref(packet.get());
            if (allDone()) break;
        }
        // Streams of no packets (a WAV of no samples) would make a file of no length.
        if (!fed_ && !lanes_.empty()) throw ToolError::invalidInput(nothing());
        for (auto& lane : lanes_) {
            if (!lane.encode) continue;
            avcodec_send_packet(lane.decoder.get(), nullptr);
            drainDecoder(lane);
            const int flushed = av_buffersrc_add_frame_flags(lane.source, nullptr, 0);
            (void)flushed;
            drainGraph(lane);
            avcodec_send_frame(lane.encoder.get(), nullptr);
            drainEncoder(lane);
        }
    }

    std::string nothing() const { return nothingToPlay(job_.input, "picture or sound"); }

    bool allDone() const {
        if (lanes_.empty()) return true;
        for (const auto& l : lanes_)
            if (!l.done) return false;
        return true;
    }

    const Transcode& job_;
    Input in_;
    Output out_;
    std::vector<Lane> lanes_;
    std::vector<int> laneOf_;
    // The cut on the file's clock, in seconds: everything written is timed from the origin.
    double fileStart_ = 0;
    double origin_ = 0;
    std::optional<double> until_;
    bool cutting_ = false;
    bool encodeCut_ = false;  // copies asked for, but the cut is encoded again
    double halfFrame_ = 1.0 / 60;
    bool reported_ = false;
    bool fed_ = false;  // a packet of a written stream was read
    std::chrono::steady_clock::time_point lastReport_;
};

}  // namespace

void transcode(const Transcode& job) {
    Transcoder(job).run();
}

}  // namespace quorvant::av
