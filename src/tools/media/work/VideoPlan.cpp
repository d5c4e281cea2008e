/*
 * Turns a mode name, its parameters and a probed file into a plan for one FFmpeg transcode: which
 * tracks are copied, encoded or dropped, with which encoders and filters, in which container, and
 * the suffix and extension of the result. Nothing is read or written here; the plan is worked out
 * from the arguments alone, and input that can't be used is refused by throwing. planVideoExport
 * picks a branch by mode, and the helpers above it supply encoder settings, crop geometry and
 * tempo filters. In the branches that encode, the common settings are laid down first and then
 * adjusted.
 */
#include "tools/media/VideoPlan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "tools/media/Media.hpp"
#include "tools/media/MediaWork.hpp"
#include "tools/utility/MathExpr.hpp"

namespace quorvant {

namespace {

av::VideoEncode h264(int crf) {
    av::VideoEncode v;
    v.encoder = "libx264";
    v.options = {{"preset", "medium"}, {"crf", std::to_string(crf)}};
    v.pixelFormat = "yuv420p";
    return v;
}

av::VideoEncode hevc(int crf) {
    av::VideoEncode v;
    v.encoder = "libx265";
    v.options = {{"preset", "medium"}, {"crf", std::to_string(crf)}};
    // Apple players expect HEVC in MP4 and MOV under this tag and may refuse the other common one,
    // hev1.
    v.tag = "hvc1";
    v.pixelFormat = "yuv420p";
    return v;
}

av::VideoEncode prores() {
    av::VideoEncode v;
    v.encoder = "prores_ks";
    v.options = {{"profile", "2"}};
    v.pixelFormat = "yuv422p10le";
    return v;
}

// The pointer leads into `probe` and holds only as long as that object does; null when no stream
// is of this kind.
const av::Stream* firstOf(const av::Probe& probe, av::Stream::Kind kind) {
    for (const auto& s : probe.streams)
        if (s.kind == kind) return &s;
    return nullptr;
}

const av::Stream* firstVideo(const av::Probe& probe) {
    return firstOf(probe, av::Stream::Kind::video);
}

// What a cut that can't be copied is encoded with: the source's own kind of picture and sound
// where an encoder writes it, at a quality a viewer doesn't tell from the copy.
void cutEncoders(av::Transcode& job, const av::Probe& probe) {
    const av::Stream* video = firstVideo(probe);
    const std::string codec = video ? video->codecName : std::string();
    if (codec == "hevc") {
        job.videoEncode = hevc(20);
    } else if (codec == "prores") {
        job.videoEncode = prores();
        // The same member of the family as the source, by its four-character code.
        static const std::pair<std::uint32_t, const char*> profiles[] = {
            {0x6170636F, "0"},  // apco, Proxy
            {0x61706373, "1"},  // apcs, LT
            {0x6170636E, "2"},  // apcn, 422
            {0x61706368, "3"},  // apch, HQ
            {0x61703468, "4"},  // ap4h, 4444
            {0x61703478, "5"},  // ap4x, 4444 XQ
        };
        for (const auto& [tag, profile] : profiles) {
            // A tag outside the table leaves profile "2" from prores() in place.
            if (video->tag != tag) continue;
            job.videoEncode.options["profile"] = profile;
            // The two 4444 profiles carry full colour resolution, so the 4:2:2 format set by
            // prores() would throw away half of it.
            if (tag == 0x61703468 || tag == 0x61703478) job.videoEncode.pixelFormat = "yuv444p10le";
        }
    } else {
        job.videoEncode = h264(18);
    }
    av::AudioEncode& a = job.audioEncode;
    a.copyAac = false;
    const av::Stream* sound = firstOf(probe, av::Stream::Kind::audio);
    const std::string audioCodec = sound ? sound->codecName : std::string();
    // A prefix test: rfind from position 0 can match only at the start. The codec's name then
    // serves as the encoder's name, so pcm_s24le stays pcm_s24le.
    if (audioCodec.rfind("pcm_", 0) == 0 || audioCodec == "alac") {
        a.encoder = audioCodec;
        a.bitRate = 0;
    } else {
        a.encoder = "aac";
        // A known rate is kept within bounds: 64000 becomes 96000, 256000 stays, 1411200 becomes
        // 640000. An unknown rate, or no sound at all, gives 192000.
        a.bitRate = sound && sound->bitRate > 0
                        ? std::clamp<std::int64_t>(sound->bitRate, 96000, 640000)
                        : 192000;
    }
}

// Only ASCII letters change; the bytes of other UTF-8 characters pass through untouched.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string number(double x) {
    char text[64];
    // 17 significant digits are enough to read back the same double.
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

// atempo takes 0.5 to 100 at a time; further factors are a chain.
std::string tempoChain(double factor) {
    // The factor must be finite and above zero, or the loops below would not end; the speed mode
    // makes sure of both. 250 gives 100 and 2.5; 0.1 gives 0.5, 0.5, 0.5 and 0.8, whose product is
    // 0.1 again.
    std::string chain;
    auto add = [&](double f) {
        if (!chain.empty()) chain += ',';
        chain += "atempo=" + number(f);
    };
    while (factor > 100) {
        add(100);
        factor /= 100;
    }
    while (factor < 0.5) {
        add(0.5);
        factor /= 0.5;
    }
    add(factor);
    return chain;
}

}  // namespace

// The `hevc` wish counts only for the two largest sizes; the smaller ones are H.264 whatever is
// asked. An unlisted quality falls to 1280 by 720.
CompressPreset compressPreset(const std::string& quality, bool hevc) {
    if (quality == "4k") return {3840, 2160, hevc};
    if (quality == "1080") return {1920, 1080, hevc};
    if (quality == "540") return {960, 540, false};
    if (quality == "480") return {640, 480, false};
    return {1280, 720, false};
}

// The largest centred box of the given ratio. For 9:16 in 1920 by 1080, r is 0.5625, the full
// height stays, the width is 607 and then 606 when made even, and x is (1920 - 606) / 2 = 657.
CropBox cropBox(std::string_view ratio, int width, int height) {
    std::vector<double> numbers;
    std::size_t at = 0;
    // The test is <= so that an empty text or a trailing colon still ends normally: the last field
    // sets `at` one past the size. Empty and non-numeric fields are skipped, so "9::16" still
    // yields two numbers.
    while (at <= ratio.size()) {
        std::size_t colon = ratio.find(':', at);
        if (colon == std::string_view::npos) colon = ratio.size();
        std::string_view field = ratio.substr(at, colon - at);
        if (!field.empty())
            if (auto n = mediawork::strictNumber(field)) numbers.push_back(*n);
        at = colon + 1;
    }
    // Any count other than two means a square. A zero divisor gives infinity or NaN, which the
    // next check refuses.
    const double r = numbers.size() == 2 ? numbers[0] / numbers[1] : 1.0;
    if (!std::isfinite(r) || r <= 0)
        throw ToolError::invalidInput("Choose a ratio of two positive numbers, such as 9:16.");
    const double W = width, H = height;
    double w = 0, h = 0;
    if (W / H > r) {
        h = H;
        w = std::floor(r * H);
    } else {
        w = W;
        h = std::floor(W / r);
    }
    // Halving and doubling in integers rounds down to an even number, which 4:2:0 pictures need in
    // both directions.
    const int we = static_cast<int>(std::min(w, W)) / 2 * 2;
    const int he = static_cast<int>(std::min(h, H)) / 2 * 2;
    if (we < 2 || he < 2)
        throw ToolError::invalidInput("That ratio leaves too little of the picture.");
    return {we, he, (width - we) / 2, (height - he) / 2};
}

VideoPlan planVideoExport(const std::string& mode, const Params& params, const Path& file,
                          const av::Probe& probe) {
    VideoPlan plan;
    av::Transcode& job = plan.job;
    job.container = "mp4";
    plan.extension = "mp4";
    const av::AudioEncode aac;  // 128 kb/s, copied when already AAC
    // Replaces both encoders' settings whole, so a branch has to call it before setting a box,
    // filters or another sound encoder.
    auto reencode = [&](av::VideoEncode v) {
        job.video = av::Take::encode;
        job.videoEncode = std::move(v);
        job.audio = av::Take::encode;
        job.audioEncode = aac;
    };

    if (mode == "compress") {
        const CompressPreset preset = compressPreset(params["quality"], params.flag("hevc"));
        // The two encoders count quality on different scales: 28 in x265 looks roughly like 23 in
        // x264.
        reencode(preset.hevc ? hevc(28) : h264(23));
        job.videoEncode.boxWidth = preset.width;
        job.videoEncode.boxHeight = preset.height;
        plan.suffix = "compressed";
    } else if (mode == "convert") {
        const std::string& format = params["format"];
        plan.suffix = "converted";
        if (format == "hevc") {
            reencode(hevc(22));
        } else if (format == "mov") {
            reencode(h264(18));
            job.container = "mov";
            plan.extension = "mov";
        } else if (format == "prores") {
            reencode(prores());
            job.audioEncode.encoder = "pcm_s16le";
            job.audioEncode.bitRate = 0;
            job.audioEncode.copyAac = false;
            job.container = "mov";
            plan.extension = "mov";
        } else if (format == "m4v") {
            reencode(h264(18));
            // FFmpeg's name for the MP4 variant used for .m4v and .m4a files.
            job.container = "ipod";
            plan.extension = "m4v";
        } else {
            reencode(h264(18));
        }
    } else if (mode == "trim") {
        const auto typedStart = Media::seconds(params["start"]);
        if (typedStart && std::isinf(*typedStart))
            throw ToolError::invalidInput("Enter the start as a time, such as 0:05.");
        // An unknown length becomes a huge finite one, so the range is still worked out from an
        // ordinary number.
        const double duration = std::isfinite(probe.duration) ? probe.duration : 1e15;
        const MediaTimeRange range = Media::range(params, duration);
        // Written as a negation so that a NaN on either side is refused too.
        if (!(range.end > range.start)) throw ToolError::invalidInput("End must be after start.");
        job.video = av::Take::copy;
        job.audio = av::Take::copy;
        job.exactCut = true;
        cutEncoders(job, probe);
        job.start = range.start;
        job.end = range.end;
        // The lower-case copy is only for comparing; the plan keeps the source's spelling, so
        // clip.MOV stays .MOV.
        std::string ext = file.extension().string();
        if (!ext.empty()) ext.erase(0, 1);
        const std::string low = lower(ext);
        plan.suffix = "trimmed";
        if (low == "mov") {
            job.container = "mov";
            plan.extension = ext;
        } else if (low.empty()) {
            plan.extension = "mp4";
        } else if (low == "mp4" || low == "m4v" || low == "m4a" || low == "3gp") {
            plan.extension = ext;
        } else {
            // Stream copy writes MPEG-4; any other name would misname the file.
            plan.extension = "mp4";
        }
    } else if (mode == "crop" || mode == "rotate") {
        const av::Stream* video = firstVideo(probe);
        if (!video) throw ToolError::invalidInput("No video track.");
        const int W = video->width, H = video->height;
        if (W <= 0 || H <= 0) throw ToolError::invalidInput("No video track.");
        reencode(h264(18));
        if (mode == "crop") {
            const CropBox box = cropBox(params["ratio"], W, H);
            job.videoEncode.filters = "crop=" + std::to_string(box.width) + ":" +
                                      std::to_string(box.height) + ":" + std::to_string(box.x) +
                                      ":" + std::to_string(box.y);
            std::string suffix = params["ratio"];
            for (char& c : suffix)
                if (c == ':') c = 'x';
            plan.suffix = mediawork::safeSuffix(suffix);
        } else {
            const std::string& rot = params["rot"];
            // The quarter turns swap width and height, and both flips together make a half turn.
            // Any value not listed flips vertically.
            job.videoEncode.filters = rot == "90"      ? "transpose=clock"
                                      : rot == "270"   ? "transpose=cclock"
                                      : rot == "180"   ? "hflip,vflip"
                                      : rot == "flipH" ? "hflip"
                                                       : "vflip";
            plan.suffix = "rotated";
        }
    } else if (mode == "speed") {
        const double value = params.number("factor");
        // This has to come before std::max, which would hand a NaN straight through.
        if (!std::isfinite(value))
            throw ToolError::invalidInput("Enter the speed as a number, such as 2 or 0.5.");
        // Zero and negative speeds become 0.1 as well, which keeps 1 / f finite and lets
        // tempoChain end.
        const double f = std::max(value, 0.1);
        reencode(h264(18));
        // Timestamps shrink as speed grows: at 2 each is multiplied by 0.5, while the sound gets
        // atempo=2 to stay in step.
        job.videoEncode.filters = "setpts=PTS*" + number(1 / f);
        job.audioEncode.filters = tempoChain(f);
        job.speed = f;
        plan.suffix = MathExpr::format(f) + "x";
    } else if (mode == "mute") {
        job.video = av::Take::copy;
        job.audio = av::Take::drop;
        // Encoded only where MP4 can't hold the picture as it is.
        cutEncoders(job, probe);
        plan.suffix = "muted";
    } else if (mode == "audio") {
        job.video = av::Take::drop;
        job.audio = av::Take::encode;
        job.audioEncode.bitRate = 192000;
        job.container = "ipod";
        plan.suffix = "audio";
        plan.extension = "m4a";
    } else {
        throw ToolError::unknownMode(mode);
    }
    return plan;
}

}  // namespace quorvant
