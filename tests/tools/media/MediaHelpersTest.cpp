// The media family's arithmetic and texts: time texts, ranges, crop and rotation sizes, presets,
// frame times, the grid layout, codec names, the inspector's lines and the declarations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/catalog/ToolRegistry.hpp"
#include "tools/media/FramesPlan.hpp"
#include "tools/media/Media.hpp"
#include "tools/media/MediaInfoReport.hpp"
#include "tools/media/MediaTools.hpp"
#include "tools/media/MediaWork.hpp"
#include "tools/media/VideoPlan.hpp"

using namespace quorvant;

namespace {

// Fed to hms and clampTime, which must give a fixed answer for numbers that have no tenths to
// print and no place in a clip.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Packs four characters into one number, first character highest: "avc1" gives 0x61766331. The
// parameter is an array of five because a literal carries its ending null, so a code of any other
// length doesn't compile.
std::uint32_t code(const char (&c)[5]) {
    // Going through unsigned char first keeps a character above 0x7F from being sign-extended,
    // which would set the higher bytes.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8 |
           static_cast<unsigned char>(c[3]);
}

// Runs a call that must be refused and hands back the message for the caller to compare. An
// exception of another type isn't caught here and fails the test in gtest.
std::string invalidMessage(const std::function<void()>& run) {
    try {
        run();
    } catch (const ToolError& e) {
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a string can't do.
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

TEST(MediaTimeTest, SecondsReadsTimeTexts) {
    // Each field counts sixty times the one after it: "1:02:03.5" is (1 × 60 + 2) × 60 + 3.5 =
    // 3723.5. Fields aren't held below 60, so "1:75" is 135, and a minus sign works inside one, so
    // "1:-30" is 60 − 30. Empty fields are skipped: "1::30" is 90, not an hour and a half minute.
    // Spaces and tabs are dropped at the ends only, and a newline makes the text unreadable.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"", std::nullopt},
        {"   \t", std::nullopt},
        {"90", 90},
        {"1:30", 90},
        {"  1:30\t", 90},
        {"1:02:03.5", 3723.5},
        {"2:3", 123},
        {"1::30", 90},
        {":", 0},
        {"1:x", std::nullopt},
        {"1: 30", std::nullopt},
        {"1:75", 135},
        {"1:-30", 30},
        {"+5", 5},
        {"1e1", 10},
        {"1 30", std::nullopt},
        {"\n1", std::nullopt},
        {"0x10", std::nullopt},
    };
    // An unreadable text must stay apart from a time of 0: nullopt equals only nullopt, so a
    // fallback to 0 would fail here.
    for (const auto& [text, want] : cases) EXPECT_EQ(Media::seconds(text), want) << text;
}

TEST(MediaTimeTest, HmsWritesTenthsWithoutRounding) {
    // Tenths are cut off, toward zero for negative times too. Rounding would turn 59.99 into 60.0
    // seconds and 3599.95 into an hour without the hour field. A finite number as large as 1e300
    // gets the same dash as the infinities.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0:00.0"},       {59.99, "0:59.9"},     {65.27, "1:05.2"},   {3599.95, "59:59.9"},
        {3600, "1:00:00.0"}, {3725.5, "1:02:05.5"}, {kInf, "\u2014"},    {-kInf, "\u2014"},
        {kNaN, "\u2014"},    {1e300, "\u2014"},     {-65.27, "-1:05.2"},
    };
    for (const auto& [seconds, want] : cases) EXPECT_EQ(Media::hms(seconds), want) << seconds;
}

TEST(MediaTimeTest, RangeOfStartAndEnd) {
    struct Case {
        Params params;
        double start, end;
    };
    // The media is 10 seconds long in each case. An end past 10 comes back to 10 and a negative
    // start becomes 0, but a start past the end stays as typed: 15 gives the empty range 15 to 15.
    // An end before the start is raised to it, so 8 to 4 gives 8 to 8. "nan" counts as not given,
    // while "-inf" is a value and is clamped to 0.
    const std::vector<Case> cases = {
        {{}, 0, 10},
        {{{"start", "5"}}, 5, 10},
        {{{"end", "20"}}, 0, 10},
        {{{"start", "-3"}}, 0, 10},
        {{{"start", "8"}, {"end", "4"}}, 8, 8},
        {{{"start", "15"}}, 15, 15},
        {{{"start", "0:05"}, {"end", "0:07.5"}}, 5, 7.5},
        {{{"start", "nan"}}, 0, 10},
        {{{"end", "nan"}}, 0, 10},
        {{{"end", "-inf"}}, 0, 0},
    };
    for (const auto& c : cases) {
        const MediaTimeRange r = Media::range(c.params, 10);
        EXPECT_EQ(r.start, c.start) << c.params["start"] << " " << c.params["end"];
        EXPECT_EQ(r.end, c.end) << c.params["start"] << " " << c.params["end"];
    }
    EXPECT_EQ(MediaTimeRange::timescale, 600);
    // Both ends are whole ticks of 1/600 s.
    const MediaTimeRange r = Media::range({{"start", "0.0001"}, {"end", "1.2345"}}, 10);
    // 0.0001 s is 0.06 of a tick and rounds to 0. The end is 740.7 ticks and rounds to 741, which
    // is 1.235 s and not the typed 1.2345.
    EXPECT_EQ(r.start, 0);
    EXPECT_DOUBLE_EQ(r.end * 600, std::round(1.2345 * 600));
}

// The expected boxes read width, height, left, top. The window keeps one side of the picture whole
// and is centred along the other.
TEST(VideoPlanTest, CropWindows) {
    // Upright 1920 × 1080 to 9:16: 607.5 floors to 607, made even; moved left by 657.
    EXPECT_EQ(cropBox("9:16", 1920, 1080), (CropBox{606, 1080, 657, 0}));
    // A quarter-turned 1920 × 1080 clip is upright 1080 × 1920: a square moves up by 420.
    EXPECT_EQ(cropBox("1:1", 1080, 1920), (CropBox{1080, 1080, 0, 420}));
    // A text that isn't two readable numbers falls back to a square: 1080 wide, moved right by
    // (1920 − 1080) / 2 = 420.
    for (const char* square : {"abc", "4:5:6", "", "1:1"})
        EXPECT_EQ(cropBox(square, 1920, 1080), (CropBox{1080, 1080, 420, 0})) << square;
    // Colons at the ends make no fields of their own, so this reads as plain 16:9 and covers the
    // whole picture.
    EXPECT_EQ(cropBox(":16:9:", 1920, 1080), (CropBox{1920, 1080, 0, 0}));
    // The full height of 240 gives a width of 240 × 4 / 5 = 192, which leaves (320 − 192) / 2 = 64
    // on each side.
    EXPECT_EQ(cropBox("4:5", 320, 240), (CropBox{192, 240, 64, 0}));
    // These do read as two numbers, so they are refused instead of becoming a square. A zero,
    // negative or non-finite side gives no usable width or height.
    for (const char* bad : {"0:0", "1:0", "0:1", "-1:1", "inf:1", "nan:1", "1:inf"}) {
        EXPECT_EQ(invalidMessage([&] { cropBox(bad, 1920, 1080); }),
                  "Choose a ratio of two positive numbers, such as 9:16.")
            << bad;
    }
    // The full width of 1920 leaves a height of 1.92, less than the smallest even side of 2.
    EXPECT_EQ(invalidMessage([] { cropBox("1000:1", 1920, 1080); }),
              "That ratio leaves too little of the picture.");
}

TEST(VideoPlanTest, CompressPresets) {
    // The second argument asks for HEVC and the last expected field says whether it is used: only
    // 1080 and 4k grant it. Names match by exact case, so "4K" falls back to 720 just as the
    // unlisted "360" does.
    EXPECT_EQ(compressPreset("720", true), (CompressPreset{1280, 720, false}));
    EXPECT_EQ(compressPreset("720", false), (CompressPreset{1280, 720, false}));
    EXPECT_EQ(compressPreset("4K", true), (CompressPreset{1280, 720, false}));
    EXPECT_EQ(compressPreset("360", true), (CompressPreset{1280, 720, false}));
    EXPECT_EQ(compressPreset("1080", false), (CompressPreset{1920, 1080, false}));
    EXPECT_EQ(compressPreset("1080", true), (CompressPreset{1920, 1080, true}));
    EXPECT_EQ(compressPreset("4k", true), (CompressPreset{3840, 2160, true}));
    EXPECT_EQ(compressPreset("540", true), (CompressPreset{960, 540, false}));
    EXPECT_EQ(compressPreset("480", true), (CompressPreset{640, 480, false}));
}

// A ten-second probe with one video stream and no sound. The video is stream 0, which the cut
// cases below rely on when they set its codec and tag.
av::Probe uprightClip(int w, int h) {
    av::Probe probe;
    probe.duration = 10;
    av::Stream video;
    video.kind = av::Stream::Kind::video;
    video.width = w;
    video.height = h;
    probe.streams.push_back(video);
    return probe;
}

TEST(VideoPlanTest, ModesChooseEncodersNamesAndContainers) {
    static const VideoTool tool;
    // The given values are laid over the tool's defaults, as in a real run, so an empty set still
    // plans something: "speed" takes the default factor 2 and gets the suffix "2x".
    auto plan = [&](const std::string& mode, const Params& given, const char* file = "clip.mov") {
        return planVideoExport(mode, tool.mergedParams(given), file, uprightClip(1920, 1080));
    };
    // An empty encoder marks a mode that doesn't encode the picture, and the loop then skips the
    // encoder checks. An empty crf means the option must be absent.
    struct Case {
        std::string mode;
        Params params;
        std::string suffix, extension, container, encoder, crf;
    };
    // The extension and the container are separate: m4v and m4a files are written by FFmpeg's
    // "ipod" muxer. Compressing at 1080 turns to libx265 because HEVC is on by default. The comma
    // in "1,5" is dropped, so the suffix says 15 and not 1.5.
    const std::vector<Case> cases = {
        {"compress", {}, "compressed", "mp4", "mp4", "libx264", "23"},
        {"compress", {{"quality", "1080"}}, "compressed", "mp4", "mp4", "libx265", "28"},
        {"convert", {}, "converted", "mp4", "mp4", "libx264", "18"},
        {"convert", {{"format", "MP4"}}, "converted", "mp4", "mp4", "libx264", "18"},
        {"convert", {{"format", "hevc"}}, "converted", "mp4", "mp4", "libx265", "22"},
        {"convert", {{"format", "mov"}}, "converted", "mov", "mov", "libx264", "18"},
        {"convert", {{"format", "prores"}}, "converted", "mov", "mov", "prores_ks", ""},
        {"convert", {{"format", "m4v"}}, "converted", "m4v", "ipod", "libx264", "18"},
        {"crop", {}, "1x1", "mp4", "mp4", "libx264", "18"},
        {"crop", {{"ratio", "16:9"}}, "16x9", "mp4", "mp4", "libx264", "18"},
        {"rotate", {}, "rotated", "mp4", "mp4", "libx264", "18"},
        {"speed", {}, "2x", "mp4", "mp4", "libx264", "18"},
        {"speed", {{"factor", "0.5"}}, "0.5x", "mp4", "mp4", "libx264", "18"},
        {"speed", {{"factor", "1,5"}}, "15x", "mp4", "mp4", "libx264", "18"},
        {"speed", {{"factor", "32"}}, "32x", "mp4", "mp4", "libx264", "18"},
        {"mute", {}, "muted", "mp4", "mp4", "", ""},
        {"audio", {}, "audio", "m4a", "ipod", "", ""},
    };
    for (const auto& c : cases) {
        const VideoPlan p = plan(c.mode, c.params);
        EXPECT_EQ(p.suffix, c.suffix) << c.mode;
        EXPECT_EQ(p.extension.value_or(""), c.extension) << c.mode;
        EXPECT_EQ(p.job.container, c.container) << c.mode;
        if (!c.encoder.empty()) {
            EXPECT_EQ(p.job.video, av::Take::encode) << c.mode;
            EXPECT_EQ(p.job.videoEncode.encoder, c.encoder) << c.mode;
            // Looked up with find because the ProRes plan has no crf, and at() would throw there.
            auto crf = p.job.videoEncode.options.find("crf");
            EXPECT_EQ(crf == p.job.videoEncode.options.end() ? "" : crf->second, c.crf) << c.mode;
        }
    }
    // Apple's players expect HEVC in an MP4 to carry this tag; FFmpeg would otherwise write hev1.
    EXPECT_EQ(plan("convert", {{"format", "hevc"}}).job.videoEncode.tag, "hvc1");
    // Profile 2 of prores_ks is standard ProRes 422.
    EXPECT_EQ(plan("convert", {{"format", "prores"}}).job.videoEncode.options.at("profile"), "2");
    EXPECT_EQ(plan("convert", {{"format", "prores"}}).job.audioEncode.encoder, "pcm_s16le");
    EXPECT_EQ(plan("audio", {}).job.audioEncode.bitRate, 192000);
    EXPECT_EQ(plan("compress", {}).job.audioEncode.bitRate, 128000);
    EXPECT_EQ(plan("mute", {}).job.video, av::Take::copy);
    EXPECT_EQ(plan("mute", {}).job.audio, av::Take::drop);
    // FFmpeg's crop filter takes width:height:x:y, the same order and numbers as the 9:16 box in
    // CropWindows.
    EXPECT_EQ(plan("crop", {{"ratio", "9:16"}}).job.videoEncode.filters, "crop=606:1080:657:0");
    // Factors below 0.1, and unreadable ones, become 0.1.
    for (const char* slow : {"0", "-3", "abc"}) {
        // The suffix shows the speed after the limit is applied, so the file name agrees with the
        // job.
        const VideoPlan p = plan("speed", {{"factor", slow}});
        EXPECT_EQ(p.suffix, "0.1x") << slow;
        EXPECT_DOUBLE_EQ(p.job.speed, 0.1) << slow;
    }

    // Trim copies streams; the container follows the extension.
    const VideoPlan mov = plan("trim", {{"start", "0:05"}}, "a.MOV");
    // The extension keeps the case of the source name while the container is matched without
    // regard to it. The blank end becomes the clip's 10 seconds. Unlike a conversion to m4v, a
    // trimmed m4v is written as mp4, and so is a name with no extension.
    EXPECT_EQ(mov.job.video, av::Take::copy);
    EXPECT_EQ(mov.job.container, "mov");
    EXPECT_EQ(mov.extension, "MOV");
    EXPECT_EQ(mov.job.start, 5);
    EXPECT_EQ(mov.job.end, 10);
    EXPECT_EQ(plan("trim", {}, "a.m4v").extension, "m4v");
    EXPECT_EQ(plan("trim", {}, "a.m4v").job.container, "mp4");
    EXPECT_EQ(plan("trim", {}, "a").extension, "mp4");
    EXPECT_TRUE(mov.job.exactCut);
    // A start of 15 in a 10-second clip gives the empty range 15 to 15 and is refused here;
    // Media::range itself lets it through.
    EXPECT_EQ(invalidMessage([&] {
                  plan("trim", {{"start", "0:15"}});
              }),
              "End must be after start.");
    EXPECT_EQ(invalidMessage([&] {
                  plan("trim", {{"start", "0:08"}, {"end", "0:04"}});
              }),
              "End must be after start.");

    // A cut that can't be copied is encoded in the source's own kind, every channel kept.
    struct CutCase {
        // The first four fields describe the source: codecs, video tag and sound bit rate, 0 when
        // unknown. The rest is what the plan must choose.
        std::string video, audio;
        std::uint32_t tag;
        std::int64_t audioRate;
        std::string encoder, audioEncoder, profile;
        std::int64_t bitRate;
    };
    // A known AAC rate is kept, an unknown one becomes 192000, and the low 32000 is raised to
    // 96000. PCM and ALAC are lossless and take no rate. For ProRes the source's tag picks the
    // profile: apch gives 3 and ap4h gives 4. VP9, Opus and MP3 sources aren't kept in kind and
    // turn to libx264 or AAC.
    const std::vector<CutCase> cuts = {
        {"h264", "aac", 0, 256000, "libx264", "aac", "", 256000},
        {"h264", "mp3", 0, 0, "libx264", "aac", "", 192000},
        {"hevc", "pcm_s24le", 0, 0, "libx265", "pcm_s24le", "", 0},
        {"prores", "pcm_s16be", code("apch"), 0, "prores_ks", "pcm_s16be", "3", 0},
        {"prores", "alac", code("ap4h"), 0, "prores_ks", "alac", "4", 0},
        {"vp9", "opus", 0, 32000, "libx264", "aac", "", 96000},
    };
    for (const auto& c : cuts) {
        // Built anew for each case, since the lines below change its streams.
        av::Probe probe = uprightClip(320, 240);
        probe.streams[0].codecName = c.video;
        probe.streams[0].tag = c.tag;
        av::Stream sound;
        sound.kind = av::Stream::Kind::audio;
        sound.codecName = c.audio;
        sound.bitRate = c.audioRate;
        probe.streams.push_back(sound);
        const av::Transcode job =
            planVideoExport("trim", tool.mergedParams({{"start", "1"}}), "a.mov", probe).job;
        EXPECT_EQ(job.videoEncode.encoder, c.encoder) << c.video;
        EXPECT_EQ(job.audioEncode.encoder, c.audioEncoder) << c.audio;
        EXPECT_EQ(job.audioEncode.bitRate, c.bitRate) << c.audio;
        EXPECT_TRUE(job.audioEncode.keepChannels);
        EXPECT_FALSE(job.audioEncode.copyAac);
        if (!c.profile.empty()) {
            EXPECT_EQ(job.videoEncode.options.at("profile"), c.profile);
        }
    }

    // invalidMessage can't serve here: it expects the kind invalidInput, and an unknown mode has a
    // kind of its own.
    try {
        plan("zoom", {});
        ADD_FAILURE() << "zoom planned";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unknownMode);
        EXPECT_EQ(std::string(e.what()), "Unknown mode \u201czoom\u201d.");
    }
}

TEST(VideoPlanTest, TypedValuesNeverReachAFileNameOrBreakARun) {
    static const VideoTool tool;
    auto plan = [&](const std::string& mode, const Params& given) {
        return planVideoExport(mode, tool.mergedParams(given), "clip.mp4", uprightClip(320, 240));
    };
    // The crop suffix is the typed ratio; "/" and control characters become "-".
    EXPECT_EQ(plan("crop", {{"ratio", "../../9:16"}}).suffix, "..-..-9x16");
    EXPECT_EQ(plan("crop", {{"ratio", "9:16/\n"}}).suffix, "9x16--");
    // The literal is split because "\x7fb" would be read as one longer hex escape. The five
    // characters are a, 0x7F, b, 0x01 and a slash; 0x7F counts as a control character too.
    EXPECT_EQ(mediawork::safeSuffix(std::string("a\x7f"
                                                "b\x01/",
                                                5)),
              "a-b--");
    EXPECT_EQ(invalidMessage([&] {
                  plan("crop", {{"ratio", "0:0"}});
              }),
              "Choose a ratio of two positive numbers, such as 9:16.");
    // "abc" is slowed to 0.1, but "inf" does read as a number, and one that no speed can be made
    // from, so it is refused.
    EXPECT_EQ(invalidMessage([&] {
                  plan("speed", {{"factor", "inf"}});
              }),
              "Enter the speed as a number, such as 2 or 0.5.");
    EXPECT_EQ(invalidMessage([&] {
                  plan("trim", {{"start", "inf"}});
              }),
              "Enter the start as a time, such as 0:05.");
    // Calls planVideoExport directly, because the plan helper always supplies a video stream.
    EXPECT_EQ(invalidMessage(
                  [&] { planVideoExport("crop", tool.mergedParams({}), "a.mp4", av::Probe{}); }),
              "No video track.");
}

TEST(FramesPlanTest, FrameTimes) {
    // The values go in without the tool's defaults, so a key left out is really missing. The last
    // argument selects GIF mode, where a blank end means five seconds.
    auto times = [](const Params& p, double duration, bool gif = true) {
        return frameTimes(p, duration, gif);
    };
    // Blank end in GIF mode: five seconds at 10 fps.
    auto gif = times({{"fps", "10"}}, 10);
    // ASSERT, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(gif.size(), 50u);
    EXPECT_DOUBLE_EQ(gif.front(), 0);
    // Frames are 1/10 s apart from 0, so the last of 50 is at 4.9; the range's end at 5 gets no
    // frame.
    EXPECT_NEAR(gif.back(), 4.9, 1e-9);
    // Frames mode runs to the end of the video.
    EXPECT_EQ(times({{"fps", "10"}}, 7, false).size(), 70u);
    // Too short a range is 0.01 s: one frame at the start.
    EXPECT_EQ(times({{"start", "2"}, {"end", "1"}, {"fps", "100"}}, 10), std::vector<double>{2});
    // A start past the end still gives one frame.
    EXPECT_EQ(times({{"start", "20"}, {"fps", "10"}}, 10), std::vector<double>{20});
    // A time at or past the end moves to 0.05 s before it. frameTimes doesn't do this itself: it
    // returned 20 for the same start above.
    EXPECT_DOUBLE_EQ(clampTime(20, 10), 9.95);
    EXPECT_DOUBLE_EQ(clampTime(-1, 10), 0);
    EXPECT_DOUBLE_EQ(clampTime(kNaN, 10), 0);
    // Unreadable or small rates are one frame per second.
    for (const char* fps : {"0", "-3", "abc", "nan"})
        EXPECT_EQ(times({{"fps", fps}}, 10).size(), 5u) << fps;

    // 900 frames is the most allowed, in both modes. 90 s at 10 fps just fits, and a tenth of a
    // second more makes 901.
    EXPECT_EQ(times({{"end", "90"}, {"fps", "10"}}, 100).size(), 900u);
    EXPECT_EQ(invalidMessage([&] {
                  times({{"end", "90.1"}, {"fps", "10"}}, 100);
              }),
              "That\u2019s 901 frames. Shorten the range or lower the FPS.");
    EXPECT_EQ(invalidMessage([&] {
                  times({{"end", "2:00"}, {"fps", "10"}}, 120, false);
              }),
              "That\u2019s 1200 frames. Shorten the range or lower the FPS.");
    // A rate far past the bound is refused at once, naming the count.
    const std::string huge = invalidMessage([&] { times({{"fps", "1e300"}}, 10); });
    // Five seconds at 1e300 fps is a count beyond any integer type, so it can't be cast before it
    // is compared with the limit. Only the start and the tail of the message are checked, since
    // the digits between depend on how the double is printed. rfind from position 0 tests for a
    // prefix.
    EXPECT_EQ(huge.rfind("That\u2019s 5", 0), 0u) << huge;
    EXPECT_NE(huge.find(" frames. Shorten the range or lower the FPS."), std::string::npos);
    EXPECT_EQ(invalidMessage([&] {
                  times({{"start", "inf"}}, 10);
              }),
              "Enter the start as a time, such as 0:05.");
    // Unlike "nan", which counts as unreadable and gives one frame per second, infinity is
    // refused.
    EXPECT_EQ(invalidMessage([&] {
                  times({{"fps", "inf"}}, 10);
              }),
              "Enter the frames per second as a number, such as 10.");
}

TEST(FramesPlanTest, GridLayouts) {
    // The first number is the square root rounded up, the second the count divided by it, rounded
    // up: 12 gives 4 and 12 / 4 = 3. For 5 it is 3 and 2, with one cell left empty.
    EXPECT_EQ(gridLayout(12), (GridLayout{4, 3}));
    EXPECT_EQ(gridLayout(5), (GridLayout{3, 2}));
    EXPECT_EQ(gridLayout(1), (GridLayout{1, 1}));
    EXPECT_EQ(gridLayout(9), (GridLayout{3, 3}));
    EXPECT_EQ(gridLayout(100), (GridLayout{10, 10}));
    // The first number is 0 here, so the second can't come from a plain division by it.
    EXPECT_EQ(gridLayout(0), (GridLayout{0, 0}));
}

TEST(MediaInfoTest, CodecNames) {
    // A code without a name is shown as its own four characters, trailing space included. One byte
    // outside ASCII, such as the leading 0x80 in the last case, makes the whole code "?".
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {code("avc1"), "H.264"},
        {code("hvc1"), "HEVC"},
        {code("hev1"), "HEVC"},
        {code("apcn"), "ProRes 422"},
        {code("apch"), "ProRes 422 HQ"},
        {code("ap4h"), "ProRes 4444"},
        {code("aac "), "AAC"},
        {code("lpcm"), "PCM"},
        {code(".mp3"), "MP3"},
        {code("alac"), "Apple Lossless"},
        {code("flac"), "FLAC"},
        {code("opus"), "Opus"},
        {code("av01"), "AV1"},
        {code("vp09"), "VP9"},
        {code("mp4v"), "MPEG-4"},
        {code("jpeg"), "Motion JPEG"},
        {code("ac-3"), "AC-3"},
        {code("ec-3"), "E-AC-3"},
        {code("tmcd"), "tmcd"},
        {code("raw "), "raw "},
        {0x80616263u, "?"},
    };
    for (const auto& [c, name] : cases) EXPECT_EQ(MediaInfo::fourcc(c), name);
}

TEST(MediaInfoTest, BlockLayout) {
    av::Probe probe;
    probe.duration = 12.5;
    av::Stream video;
    video.kind = av::Stream::Kind::video;
    video.codec = "HEVC";
    video.width = 1080;
    video.height = 1920;
    video.fps = 29.97;
    // Shown as 2540 kbps: the rest is cut off, not rounded up to 2541.
    video.bitRate = 2540999;
    video.hdr = true;
    av::Stream audio;
    audio.kind = av::Stream::Kind::audio;
    // Only the tag is set, so the name PCM has to come from the code table. The bare stream below
    // has neither and shows "?".
    audio.tag = code("lpcm");
    audio.channels = 6;
    audio.sampleRate = 48000;
    audio.bitRate = 128000;
    av::Stream bare;
    bare.kind = av::Stream::Kind::audio;
    av::Stream subtitle;
    subtitle.kind = av::Stream::Kind::subtitle;
    subtitle.codecName = "mov_text";
    av::Stream timecode;
    timecode.kind = av::Stream::Kind::other;
    timecode.kindName = "data";
    timecode.tag = code("tmcd");
    probe.streams = {video, audio, bare, subtitle, timecode};
    // Of these, major_brand isn't shown. The names are cut or padded to ten characters plus a
    // space, and the line break in the title's value is kept.
    probe.tags = {{"creation_time", "2024-05-01T10:00:00+0200"},
                  {"major_brand", "isom"},
                  {"TITLE", "Line one\nline two"}};
    // The overall bitrate comes from the file, not from the streams: 4,200,000 bytes × 8 / 12.5 s
    // = 2688 kbps. Sizes count in thousands, so the same file is 4.2 MB.
    EXPECT_EQ(mediaInfoBlock("clip.mov", 4'200'000, probe),
              "clip.mov\n"
              "Duration   0:12.5\n"
              "File size  4.2 MB\n"
              "Bitrate    2688 kbps\n"
              "Video      HEVC \u00B7 1080\u00D71920 \u00B7 29.97 fps \u00B7 2540 kbps \u00B7 HDR\n"
              "Audio      PCM \u00B7 6 ch \u00B7 48000 Hz \u00B7 128 kbps\n"
              "Audio      ? \u00B7 0 ch \u00B7 0 Hz \u00B7 0 kbps\n"
              "Subtitles  mov_text\n"
              "Track      data tmcd\n"
              "creationDa 2024-05-01T10:00:00+0200\n"
              "title      Line one\nline two");

    av::Probe empty;
    EXPECT_EQ(mediaInfoBlock("x.wav", 0, empty),
              "x.wav\nDuration   \u2014\nFile size  Zero KB\nBitrate    \u2014");
    // A duration of 0 is known and gets printed, unlike the unset one above, but no bitrate can be
    // divided out of it.
    empty.duration = 0;
    EXPECT_EQ(mediaInfoBlock("x.wav", 10, empty),
              "x.wav\nDuration   0:00.0\nFile size  10 bytes\nBitrate    \u2014");
}

TEST(MediaDeclarationsTest, ToolsInRegistryOrderWithTheirDefaults) {
    // In this order, whatever other tools come between them.
    const std::vector<std::string> order = {"recorder",  "video",    "frames", "audio",
                                            "mediainfo", "waveform", "tones"};
    // Keeps the registry's own order and drops ids that aren't listed, so a missing, repeated or
    // moved tool makes the lists differ.
    std::vector<std::string> ids;
    for (const Tool* t : ToolRegistry::tools(ToolCategory::media))
        if (std::find(order.begin(), order.end(), t->id()) != order.end()) ids.push_back(t->id());
    EXPECT_EQ(ids, order);

    const VideoTool video;
    const Params v = video.defaultParams();
    EXPECT_EQ(v["quality"], "720");
    EXPECT_EQ(v["hevc"], "1");
    EXPECT_EQ(v["format"], "mp4");
    EXPECT_EQ(v["start"], "0:00");
    // Blank stands for the end of the clip, whose length isn't known when the defaults are set.
    EXPECT_EQ(v["end"], "");
    EXPECT_EQ(v["ratio"], "1:1");
    EXPECT_EQ(v["rot"], "90");
    EXPECT_EQ(v["factor"], "2");
    EXPECT_TRUE(video.inputKind().multiple);

    const AudioTool audio;
    const Params a = audio.defaultParams();
    EXPECT_EQ(a["peak"], "-1");
    EXPECT_EQ(a["threshold"], "-45");
    EXPECT_EQ(a["rate"], "1.25");
    EXPECT_EQ(a["minGap"], "0.6");
    EXPECT_EQ(a["crossfade"], "0");

    EXPECT_FALSE(VideoFrames().inputKind().multiple);
    EXPECT_FALSE(AudioVisual().inputKind().multiple);
    EXPECT_TRUE(MediaInfo().inputKind().multiple);
    EXPECT_FALSE(MediaInfo().inputKind().types().empty());
    EXPECT_TRUE(MediaInfo().parameters().empty());
    const SoundGenerator tones;
    EXPECT_FALSE(tones.runsLive());  // each run writes a new file: never live
    EXPECT_FALSE(video.runsLive());
    // Each setting belongs to exactly one mode. The test of p.modes comes first, so a setting
    // without modes fails here instead of being dereferenced.
    for (const auto& p : video.parameters()) EXPECT_TRUE(p.modes && p.modes->size() == 1) << p.id;
    for (const char* silent : {"mute", "audio"})
        for (const auto& p : video.parameters()) EXPECT_FALSE(p.showsIn(silent)) << p.id;
}

}  // namespace
