#include "platform/media/ScreenCapture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/media/AvCommon.hpp"

namespace quorvant::screenrec {

namespace {

// A real-time preset: the slower "veryfast" falls behind a moving full-HD screen at 60 frames a
// second on two cores, and "ultrafast" writes much larger files.
const char* const kPreset = "superfast";
// The video clock of the movie: the MPEG clock, fine enough for any capture rate.
constexpr AVRational kVideoClock{1, 90000};
// Frames waiting for the encoder take at most this much memory; beyond it new frames are dropped
// (and counted) rather than the capture thread waiting.
constexpr std::int64_t kQueueBytes = 128LL << 20;
// Sound waiting for the encoder: seconds per source before new sound is dropped.
constexpr int kAudioQueueSeconds = 30;

std::string envOf(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

using av::detail::Codec;
using av::detail::Frame;
using av::detail::Input;
using av::detail::Packet;
using av::detail::Resampler;
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct FifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

void registerDevices() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The program never shows FFmpeg's log; failures come back as codes.
        av_log_set_level(AV_LOG_QUIET);
        avdevice_register_all();
    });
}

// The reason a write failed, for a person.
std::string writeFailure(int code) {
    if (code == AVERROR(ENOSPC) || code == AVERROR(EDQUOT)) return "The disk is full";
    return "Couldn’t write the movie";
}

// The movie file: created here exclusively and written through FFmpeg by descriptor, so an
// existing file is never opened, let alone overwritten.
class MovieFile {
  public:
    explicit MovieFile(const std::filesystem::path& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            if (errno == EEXIST) throw Error("The file already exists");
            throw Error("Can’t create the file");
        }
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
        io_ =
            buffer ? avio_alloc_context(buffer, kBuffer, 1, &fd_, nullptr, &write, &seek) : nullptr;
        if (!io_) {
            av_free(buffer);
            ::close(fd_);
            ::unlink(path.c_str());
            throw std::bad_alloc();
        }
    }
    ~MovieFile() { close(); }
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    AVIOContext* io() const { return io_; }

    // Writes what is buffered and closes the file; the first error seen, 0 when none.
    int close() {
        int result = 0;
        if (io_) {
            avio_flush(io_);
            result = io_->error;
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        if (fd_ >= 0) {
            if (::close(fd_) != 0 && result == 0) result = AVERROR(errno);
            fd_ = -1;
        }
        return result;
    }
    // A start that failed leaves nothing behind.
    void remove() {
        close();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

  private:
    static constexpr int kBuffer = 1 << 16;

    static int write(void* opaque, std::uint8_t* data, int size) {
        const int fd = *static_cast<int*>(opaque);
        int done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, data + done, static_cast<std::size_t>(size - done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return AVERROR(errno);
            }
            done += static_cast<int>(n);
        }
        return size;
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        const int fd = *static_cast<int*>(opaque);
        if (whence == AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
        }
        const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    std::filesystem::path path_;
    int fd_ = -1;
    AVIOContext* io_ = nullptr;
};

// A sound source (PulseAudio's default source or the default sink's monitor) and its AAC track.
struct Sound {
    const char* lost = "";  // the failure when the source goes away while recording
    Input input;
    AVSampleFormat inputFormat = AV_SAMPLE_FMT_S16;
    int channels = 2;
    Codec encoder;
    AVStream* stream = nullptr;
    Resampler resampler;
    std::unique_ptr<AVAudioFifo, FifoFree> fifo;
    std::deque<Packet> queue;  // read, not yet encoded
    bool placed = false;       // the first sound has been placed against the picture
    std::int64_t pushed = 0;   // samples handed to the encoder's queue, silence included
    std::int64_t nextPts = 0;  // of the next frame to encode, in samples
    std::thread reader;
};

AVSampleFormat pcmFormat(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_PCM_S16LE:
            return AV_SAMPLE_FMT_S16;
        case AV_CODEC_ID_PCM_S32LE:
            return AV_SAMPLE_FMT_S32;
        case AV_CODEC_ID_PCM_F32LE:
            return AV_SAMPLE_FMT_FLT;
        default:
            return AV_SAMPLE_FMT_NONE;
    }
}

}  // namespace

class Capture::Impl {
  public:
    std::filesystem::path file;

    // A recording dropped while it runs is finished all the same: the movie so far is kept.
    ~Impl() { finish(true); }

    void open(const Options& options);
    void begin();
    // Ends capture; with `complete` the movie is finished, otherwise only released. The reason the
    // movie couldn't be finished, empty when it was (or when it failed earlier and said so).
    std::string finish(bool complete);

    void setHandler(std::function<void(const std::string&)> handler);

    std::atomic<std::int64_t> kept{0};
    std::atomic<std::int64_t> dropped{0};

  private:
    void readScreen();
    void readSound(Sound& sound);
    void writeLoop();
    void encodeVideo(Frame picture);
    // The display's picture converted for the encoder, in a frame used before when one is free.
    Frame convert(const AVPacket* raw);
    void encodeSound(Sound& sound, AVPacket* raw);
    void pushSilence(Sound& sound, std::int64_t samples);
    void encodeQueued(Sound& sound, bool last);
    void drain(AVCodecContext* encoder, AVStream* stream);
    void flushAll();
    void write(AVPacket* packet, AVCodecContext* encoder, AVStream* stream);
    void stopReaders();
    void release();
    // A reader's or the writer's failure: the first one counts.
    void failed(std::string reason);

    std::string display_;
    Input screen_;
    int width_ = 0;
    int height_ = 0;
    AVPixelFormat screenFormat_ = AV_PIX_FMT_NONE;
    Codec video_;
    AVStream* videoStream_ = nullptr;
    std::unique_ptr<SwsContext, SwsFree> scaler_;
    std::int64_t lastVideoPts_ = -1;  // of the last picture converted
    std::size_t frameLimit_ = 4;      // pictures waiting for the encoder at most
    std::int64_t frameMicros_ = 0;    // between two pictures at the highest rate
    std::vector<std::unique_ptr<Sound>> sounds_;
    std::unique_ptr<MovieFile> movie_;
    AVFormatContext* muxer_ = nullptr;
    std::int64_t origin_ = 0;            // the wall-clock microsecond the movie starts at
    std::atomic<std::int64_t> end_{-1};  // microseconds into the movie when stop was asked

    std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;
    std::deque<Frame> frames_;  // converted, waiting for the encoder
    std::vector<Frame> spare_;  // encoded, ready to take the next picture
    int readersLeft_ = 0;
    bool framesSeen_ = false;
    std::optional<std::string> failure_;
    bool reported_ = false;
    bool released_ = false;  // the writer has let go of everything after a failure
    std::function<void(const std::string&)> handler_;

    std::atomic<bool> stopReading_{false};
    std::atomic<bool> stopWriting_{false};  // finish without completing the movie
    std::atomic<bool> stopping_{false};     // stop() was asked: it reports failures itself
    bool readersJoined_ = false;
    std::thread screenReader_;
    std::thread writer_;
    std::once_flag finished_;
    std::string finishError_;
};

namespace {

int interruptReads(void* opaque) {
    return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

}  // namespace

void Capture::Impl::open(const Options& options) {
    registerDevices();
    display_ = options.display.empty() ? envOf("DISPLAY") : options.display;
    if (display_.empty()) throw Error("No display");
    // H.264 in 4:2:0 needs an even size: the odd last row or column is left out.
    width_ = options.area.width & ~1;
    height_ = options.area.height & ~1;
    if (width_ <= 0 || height_ <= 0) throw Error("The area to record is empty");
    const int fps = std::max(1, options.maxFramesPerSecond);
    frameMicros_ = 1000000 / fps;

    // The screen, paced by x11grab itself to at most the asked rate.
    {
        AVDictionary* settings = nullptr;
        av_dict_set_int(&settings, "framerate", fps, 0);
        const std::string size = std::to_string(width_) + "x" + std::to_string(height_);
        av_dict_set(&settings, "video_size", size.c_str(), 0);
        av_dict_set_int(&settings, "draw_mouse", 1, 0);
        AVFormatContext* c = avformat_alloc_context();
        if (!c) throw std::bad_alloc();
        c->interrupt_callback = {&interruptReads, &stopReading_};
        const std::string url =
            display_ + "+" + std::to_string(options.area.x) + "," + std::to_string(options.area.y);
        const int code =
            avformat_open_input(&c, url.c_str(), av_find_input_format("x11grab"), &settings);
        av_dict_free(&settings);
        if (code < 0) {
            if (code == AVERROR(EINVAL)) throw Error("The area is outside the screen");
            throw Error("Can’t open the display " + display_);
        }
        screen_.reset(c);
        if (c->nb_streams != 1 || c->streams[0]->codecpar->codec_id != AV_CODEC_ID_RAWVIDEO)
            throw Error("Can’t read the display " + display_);
        const AVCodecParameters* p = c->streams[0]->codecpar;
        screenFormat_ = static_cast<AVPixelFormat>(p->format);
        if (p->width != width_ || p->height != height_ || screenFormat_ == AV_PIX_FMT_NONE)
            throw Error("Can’t read the display " + display_);
        const int frameBytes = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width_, height_, 1);
        frameLimit_ = static_cast<std::size_t>(
            std::clamp<std::int64_t>(kQueueBytes / std::max(frameBytes, 1), 4, 2LL * fps));
    }

    // The sound sources. Each gets a track of its own rather than one mixed track: the two
    // sources run on clocks of their own, and mixing them live would mean holding one back for
    // the other and filling the gaps of either; separate tracks keep each exact and the voice can
    // still be told from the computer's sound afterwards. Both tracks are enabled, so players that
    // play every enabled track (QuickTime, editors) play them together.
    auto addSound = [&](const char* source, const char* cantOpen, const char* lost) {
        auto sound = std::make_unique<Sound>();
        sound->lost = lost;
        AVFormatContext* c = avformat_alloc_context();
        if (!c) throw std::bad_alloc();
        c->interrupt_callback = {&interruptReads, &stopReading_};
        AVDictionary* settings = nullptr;
        av_dict_set(&settings, "name", "Quorvant", 0);
        // Small fragments asked for, so a stop seldom waits long for the last read.
        av_dict_set_int(&settings, "fragment_size", 4096, 0);
        const int code = avformat_open_input(&c, source, av_find_input_format("pulse"), &settings);
        av_dict_free(&settings);
        if (code < 0) throw Error(cantOpen);
        sound->input.reset(c);
        const AVCodecParameters* p = c->streams[0]->codecpar;
        sound->inputFormat = pcmFormat(p->codec_id);
        sound->channels = p->ch_layout.nb_channels;
        if (c->nb_streams != 1 || sound->inputFormat == AV_SAMPLE_FMT_NONE || sound->channels < 1 ||
            p->sample_rate <= 0)
            throw Error(cantOpen);
        sounds_.push_back(std::move(sound));
    };
    if (options.withMic) addSound("default", "Can’t open the microphone", "Lost the microphone");
    if (options.withSystemAudio)
        addSound("@DEFAULT_MONITOR@", "Can’t open the computer’s sound",
                 "Lost the computer’s sound");

    // The encoders.
    const AVOutputFormat* mov = av_guess_format("mov", nullptr, nullptr);
    if (!mov) throw Error("Can’t write QuickTime movies");
    {
        const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
        if (!h264) throw Error("The H.264 encoder isn’t installed");
        video_.reset(avcodec_alloc_context3(h264));
        if (!video_) throw std::bad_alloc();
        video_->width = width_;
        video_->height = height_;
        video_->pix_fmt = AV_PIX_FMT_YUV420P;
        video_->time_base = kVideoClock;
        video_->framerate = {fps, 1};
        video_->gop_size = 2 * fps;
        if (mov->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(video_->priv_data, "preset", kPreset, 0);
        if (avcodec_open2(video_.get(), h264, nullptr) < 0)
            throw Error("Can’t start the video encoder");
        scaler_.reset(sws_getContext(width_, height_, screenFormat_, width_, height_,
                                     AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr,
                                     nullptr));
        if (!scaler_) throw Error("Can’t convert the display’s pictures");
    }
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    for (auto& sound : sounds_) {
        if (!aac) throw Error("The AAC encoder isn’t installed");
        const AVCodecParameters* p = sound->input->streams[0]->codecpar;
        sound->encoder.reset(avcodec_alloc_context3(aac));
        if (!sound->encoder) throw std::bad_alloc();
        AVCodecContext* e = sound->encoder.get();
        e->sample_fmt = AV_SAMPLE_FMT_FLTP;
        e->sample_rate = p->sample_rate;
        av_channel_layout_default(&e->ch_layout, std::min(sound->channels, 2));
        e->bit_rate = 128000;
        e->time_base = {1, p->sample_rate};
        if (mov->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(e, aac, nullptr) < 0) throw Error("Can’t start the sound encoder");
        AVChannelLayout in{};
        av_channel_layout_default(&in, sound->channels);
        SwrContext* swr = nullptr;
        const int code = swr_alloc_set_opts2(&swr, &e->ch_layout, e->sample_fmt, e->sample_rate,
                                             &in, sound->inputFormat, p->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        sound->resampler.reset(swr);
        if (code < 0 || swr_init(swr) < 0) throw Error("Can’t convert the sound");
        sound->fifo.reset(av_audio_fifo_alloc(e->sample_fmt, e->ch_layout.nb_channels,
                                              e->frame_size > 0 ? e->frame_size * 4 : 4096));
        if (!sound->fifo) throw std::bad_alloc();
    }

    // The movie.
    movie_ = std::make_unique<MovieFile>(options.file);
    file = options.file;
    if (avformat_alloc_output_context2(&muxer_, mov, nullptr, nullptr) < 0 || !muxer_)
        throw std::bad_alloc();
    muxer_->pb = movie_->io();
    muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
    auto addStream = [&](AVCodecContext* encoder) {
        AVStream* s = avformat_new_stream(muxer_, nullptr);
        if (!s || avcodec_parameters_from_context(s->codecpar, encoder) < 0) throw std::bad_alloc();
        s->time_base = encoder->time_base;
        return s;
    };
    videoStream_ = addStream(video_.get());
    for (auto& sound : sounds_) {
        sound->stream = addStream(sound->encoder.get());
        sound->stream->disposition = AV_DISPOSITION_DEFAULT;
    }
    if (const int code = avformat_write_header(muxer_, nullptr); code < 0)
        throw Error(writeFailure(code));
}

void Capture::Impl::begin() {
    origin_ = av_gettime();
    readersLeft_ = 1 + static_cast<int>(sounds_.size());
    writer_ = std::thread([this] { writeLoop(); });
    screenReader_ = std::thread([this] { readScreen(); });
    for (auto& sound : sounds_) {
        Sound* s = sound.get();
        s->reader = std::thread([this, s] { readSound(*s); });
    }
    // Capture has begun once the display handed over its first picture.
    std::unique_lock lock(mutex_);
    const bool began =
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return framesSeen_ || failure_; });
    if (began && !failure_) return;
    const std::string reason = failure_ ? *failure_ : "The display sends no pictures";
    reported_ = true;  // nobody to tell: the start fails
    lock.unlock();
    finish(false);
    movie_.reset();
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    throw Error(reason);
}

void Capture::Impl::readScreen() {
    Packet packet = av::detail::makePacket();
    std::int64_t last = INT64_MIN;
    while (!stopReading_) {
        const int code = av_read_frame(screen_.get(), packet.get());
        if (code < 0) {
            if (!stopReading_) failed("Lost the display");
            break;
        }
        // x11grab's pacing starts when the display is opened; the frames it takes in a burst to
        // catch up with the time the encoders took to start would go over the rate.
        if (last != INT64_MIN && packet->pts - last < frameMicros_ / 2) {
            av_packet_unref(packet.get());
            continue;
        }
        last = packet->pts;
        {
            std::lock_guard lock(mutex_);
            framesSeen_ = true;
            if (frames_.size() >= frameLimit_) {
                // The encoder is behind: this picture is lost, the capture never waits.
                dropped++;
                av_packet_unref(packet.get());
                continue;
            }
        }
        // Converted here, while the picture is fresh, so the encoder's thread only encodes.
        Frame picture;
        try {
            picture = convert(packet.get());
        } catch (const std::bad_alloc&) {
            failed("Out of memory");
            break;
        }
        av_packet_unref(packet.get());
        if (!picture) continue;
        kept++;
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(picture));
        changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    readersLeft_--;
    changed_.notify_all();
}

void Capture::Impl::readSound(Sound& sound) {
    const AVCodecParameters* p = sound.input->streams[0]->codecpar;
    const std::size_t limit = static_cast<std::size_t>(kAudioQueueSeconds) * p->sample_rate /
                              1024;  // packets of 1024 samples or more
    Packet packet = av::detail::makePacket();
    while (!stopReading_) {
        const int code = av_read_frame(sound.input.get(), packet.get());
        if (code < 0) {
            if (!stopReading_) failed(sound.lost);
            break;
        }
        std::lock_guard lock(mutex_);
        if (sound.queue.size() >= limit) {
            av_packet_unref(packet.get());
            continue;
        }
        sound.queue.push_back(std::move(packet));
        packet = av::detail::makePacket();
        changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    readersLeft_--;
    changed_.notify_all();
}

void Capture::Impl::failed(std::string reason) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(reason);
    changed_.notify_all();
}

void Capture::Impl::write(AVPacket* packet, AVCodecContext* encoder, AVStream* stream) {
    packet->stream_index = stream->index;
    av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
    const int code = av_interleaved_write_frame(muxer_, packet);
    if (code < 0) throw Error(writeFailure(code));
}

void Capture::Impl::drain(AVCodecContext* encoder, AVStream* stream) {
    Packet out = av::detail::makePacket();
    for (;;) {
        const int code = avcodec_receive_packet(encoder, out.get());
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
        if (code < 0) throw Error("The encoder failed");
        write(out.get(), encoder, stream);
    }
}

Frame Capture::Impl::convert(const AVPacket* raw) {
    const std::uint8_t* planes[4] = {};
    int strides[4] = {};
    if (raw->size < av_image_get_buffer_size(screenFormat_, width_, height_, 1) ||
        av_image_fill_arrays(const_cast<std::uint8_t**>(planes), strides, raw->data, screenFormat_,
                             width_, height_, 1) < 0)
        return nullptr;
    Frame picture;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            picture = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!picture) {
        picture = av::detail::makeFrame();
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = width_;
        picture->height = height_;
        if (av_frame_get_buffer(picture.get(), 0) < 0) throw std::bad_alloc();
    }
    sws_scale(scaler_.get(), planes, strides, 0, height_, picture->data, picture->linesize);
    std::int64_t pts = av_rescale_q(raw->pts - origin_, AVRational{1, 1000000}, kVideoClock);
    if (pts <= lastVideoPts_) pts = lastVideoPts_ + 1;
    if (pts < 0) pts = 0;
    lastVideoPts_ = pts;
    picture->pts = pts;
    return picture;
}

void Capture::Impl::encodeVideo(Frame picture) {
    if (avcodec_send_frame(video_.get(), picture.get()) < 0) throw Error("The encoder failed");
    drain(video_.get(), videoStream_);
    // The encoder keeps its own copy; a frame it still holds isn't reused.
    if (av_frame_is_writable(picture.get())) {
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(picture));
    }
}

void Capture::Impl::pushSilence(Sound& sound, std::int64_t samples) {
    if (samples <= 0) return;
    const AVCodecContext* e = sound.encoder.get();
    Frame silence = av::detail::makeFrame();
    silence->nb_samples = static_cast<int>(samples);
    silence->format = e->sample_fmt;
    av_channel_layout_copy(&silence->ch_layout, &e->ch_layout);
    if (av_frame_get_buffer(silence.get(), 0) < 0) throw std::bad_alloc();
    av_samples_set_silence(silence->extended_data, 0, silence->nb_samples, e->ch_layout.nb_channels,
                           e->sample_fmt);
    if (av_audio_fifo_write(sound.fifo.get(), reinterpret_cast<void**>(silence->data),
                            silence->nb_samples) < silence->nb_samples)
        throw std::bad_alloc();
    sound.pushed += samples;
}

void Capture::Impl::encodeSound(Sound& sound, AVPacket* raw) {
    AVCodecContext* e = sound.encoder.get();
    const int bytesPerSample = av_get_bytes_per_sample(sound.inputFormat) * sound.channels;
    int samples = raw->size / bytesPerSample;
    const std::uint8_t* data = raw->data;
    const int rate = e->sample_rate;
    // PulseAudio hands sound over in blocks as large as the source's latency, stamped with the
    // wall clock. The first block places the track against the picture: what was heard before
    // the movie began is left out, and a source that starts late is preceded by silence. From then
    // on the samples are counted, so the track has no gaps or overlaps of its own.
    if (!sound.placed) {
        std::int64_t at =
            av_rescale_q(raw->pts - origin_, AVRational{1, 1000000}, AVRational{1, rate});
        if (at + samples <= 0) return;
        if (at < 0) {
            samples -= static_cast<int>(-at);
            data += -at * bytesPerSample;
            at = 0;
        }
        sound.placed = true;
        pushSilence(sound, at);
    }
    // Sound of a block that arrived after the stop is left out: the picture ended there.
    if (const std::int64_t end = end_; end >= 0) {
        const std::int64_t room =
            av_rescale_q(end, AVRational{1, 1000000}, AVRational{1, rate}) - sound.pushed;
        if (room <= 0) return;
        samples = static_cast<int>(std::min<std::int64_t>(samples, room));
    }
    const int room = swr_get_out_samples(sound.resampler.get(), samples);
    std::vector<std::uint8_t*> planes(static_cast<std::size_t>(e->ch_layout.nb_channels));
    std::vector<std::vector<float>> buffers(planes.size(),
                                            std::vector<float>(static_cast<std::size_t>(room)));
    for (std::size_t i = 0; i < planes.size(); ++i)
        planes[i] = reinterpret_cast<std::uint8_t*>(buffers[i].data());
    const std::uint8_t* in[1] = {data};
    const int converted = swr_convert(sound.resampler.get(), planes.data(), room, in, samples);
    if (converted < 0) throw Error("Can’t convert the sound");
    if (av_audio_fifo_write(sound.fifo.get(), reinterpret_cast<void**>(planes.data()), converted) <
        converted)
        throw std::bad_alloc();
    sound.pushed += converted;
    encodeQueued(sound, false);
}

// Encodes the sound queued for the encoder in whole frames; with `last` the remainder too.
void Capture::Impl::encodeQueued(Sound& sound, bool last) {
    AVCodecContext* e = sound.encoder.get();
    for (;;) {
        const int size = std::min(av_audio_fifo_size(sound.fifo.get()), e->frame_size);
        if (size == 0 || (size < e->frame_size && !last)) return;
        Frame frame = av::detail::makeFrame();
        frame->nb_samples = size;
        frame->format = e->sample_fmt;
        frame->sample_rate = e->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &e->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
        av_audio_fifo_read(sound.fifo.get(), reinterpret_cast<void**>(frame->data), size);
        frame->pts = sound.nextPts;
        sound.nextPts += size;
        if (avcodec_send_frame(e, frame.get()) < 0) throw Error("The encoder failed");
        drain(e, sound.stream);
    }
}

void Capture::Impl::flushAll() {
    for (auto& sound : sounds_) {
        // A source that fell behind (its last block still in the sound server) is filled up
        // with silence to the end of the picture.
        const std::int64_t end =
            av_rescale_q(std::max<std::int64_t>(end_, 0), AVRational{1, 1000000},
                         AVRational{1, sound->encoder->sample_rate});
        pushSilence(*sound, end - sound->pushed);
        encodeQueued(*sound, true);
        avcodec_send_frame(sound->encoder.get(), nullptr);
        drain(sound->encoder.get(), sound->stream);
    }
    avcodec_send_frame(video_.get(), nullptr);
    drain(video_.get(), videoStream_);
}

void Capture::Impl::writeLoop() {
    try {
        for (;;) {
            Packet item;
            Frame picture;
            Sound* from = nullptr;
            {
                std::unique_lock lock(mutex_);
                auto ready = [&] {
                    if (failure_ || stopWriting_ || !frames_.empty()) return true;
                    for (auto& s : sounds_)
                        if (!s->queue.empty()) return true;
                    return readersLeft_ == 0;
                };
                changed_.wait(lock, ready);
                if (failure_ || stopWriting_) break;
                // Sound first: it is small and keeps the interleaving short.
                for (auto& s : sounds_) {
                    if (!s->queue.empty()) {
                        item = std::move(s->queue.front());
                        s->queue.pop_front();
                        from = s.get();
                        break;
                    }
                }
                if (!item && !frames_.empty()) {
                    picture = std::move(frames_.front());
                    frames_.pop_front();
                }
                if (!item && !picture) {
                    // Every reader has ended and everything read is written.
                    lock.unlock();
                    stopReaders();
                    flushAll();
                    if (const int code = av_write_trailer(muxer_); code < 0)
                        throw Error(writeFailure(code));
                    avformat_free_context(muxer_);
                    muxer_ = nullptr;
                    if (const int code = movie_->close(); code < 0) throw Error(writeFailure(code));
                    release();
                    return;
                }
            }
            if (from)
                encodeSound(*from, item.get());
            else
                encodeVideo(std::move(picture));
        }
    } catch (const Error& e) {
        failed(e.what());
    } catch (const std::bad_alloc&) {
        failed("Out of memory");
    }
    // Capture ends here: everything of the stream is released before anyone hears of it.
    stopReaders();
    release();
    std::function<void(const std::string&)> handler;
    std::string reason;
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        if (!failure_ || reported_ || !handler_ || stopping_) return;
        reported_ = true;
        handler = handler_;
        reason = *failure_;
    }
    handler(reason);
}

void Capture::Impl::stopReaders() {
    stopReading_ = true;
    if (readersJoined_) return;
    readersJoined_ = true;
    if (screenReader_.joinable()) screenReader_.join();
    for (auto& sound : sounds_)
        if (sound->reader.joinable()) sound->reader.join();
}

void Capture::Impl::release() {
    screen_.reset();
    scaler_.reset();
    video_.reset();
    if (muxer_) {
        avformat_free_context(muxer_);
        muxer_ = nullptr;
    }
    if (movie_) movie_->close();
    std::lock_guard lock(mutex_);
    frames_.clear();
    spare_.clear();
    for (auto& sound : sounds_) {
        sound->queue.clear();
        sound->input.reset();
        sound->encoder.reset();
        sound->resampler.reset();
        sound->fifo.reset();
    }
}

std::string Capture::Impl::finish(bool complete) {
    std::call_once(finished_, [&] {
        if (!complete) stopWriting_ = true;
        stopping_ = true;
        end_ = av_gettime() - origin_;
        stopReading_ = true;
        {
            std::lock_guard lock(mutex_);
            changed_.notify_all();
        }
        if (writer_.joinable()) {
            writer_.join();
        } else {
            stopReaders();
            release();
        }
        std::lock_guard lock(mutex_);
        // A failure the handler already heard of isn't told twice.
        if (complete && failure_ && !reported_) {
            reported_ = true;
            finishError_ = *failure_;
        }
    });
    return finishError_;
}

void Capture::Impl::setHandler(std::function<void(const std::string&)> handler) {
    std::string reason;
    {
        std::lock_guard lock(mutex_);
        handler_ = handler;
        // A failure before the handler was set is told at once.
        if (!failure_ || reported_ || !handler || !released_ || stopping_) return;
        reported_ = true;
        reason = *failure_;
    }
    handler(reason);
}

std::unique_ptr<Capture> Capture::start(const Options& options) {
    std::unique_ptr<Capture> capture(new Capture());
    capture->impl_ = std::make_unique<Impl>();
    try {
        capture->impl_->open(options);
    } catch (...) {
        // Nothing of a failed start stays behind, least of all the file.
        const bool created = !capture->impl_->file.empty();
        capture->impl_.reset();
        if (created) {
            std::error_code ignored;
            std::filesystem::remove(options.file, ignored);
        }
        throw;
    }
    capture->impl_->begin();
    return capture;
}

Capture::~Capture() = default;

void Capture::onFailure(std::function<void(const std::string&)> handler) {
    impl_->setHandler(std::move(handler));
}

void Capture::stop() {
    if (std::string error = impl_->finish(true); !error.empty()) throw Error(error);
}

const std::filesystem::path& Capture::file() const {
    return impl_->file;
}

std::int64_t Capture::framesKept() const {
    return impl_->kept;
}

std::int64_t Capture::framesDropped() const {
    return impl_->dropped;
}

}  // namespace quorvant::screenrec
