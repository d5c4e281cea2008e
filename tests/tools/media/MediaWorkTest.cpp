// The media tools run end to end through their module, on clips made in the test: what each mode
// writes, what the inspector says, and that failed or cancelled runs leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stop_token>

#include "TestClips.hpp"
#include "TestSupport.hpp"
#include "core/catalog/ToolRegistry.hpp"

using namespace quorvant;
using quorvant::testing::centreToneSource;
using quorvant::testing::channelLevels;
using quorvant::testing::ClipFacts;
using quorvant::testing::ClipShape;
using quorvant::testing::makeClip;
using quorvant::testing::makeEmptyVideo;
using quorvant::testing::makeEmptyWav;
using quorvant::testing::probedChannels;
using quorvant::testing::readClip;
using quorvant::testing::readOpening;
using quorvant::testing::ScratchDir;

// x265 keeps a small allocation for the life of the process. x264, its threads starved on a busy
// machine, now and then loses a block of its own when it is closed: the block is x264's, with no
// context of ours left behind it.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer takes one pattern per line and matches it against the frames of a leak's
    // stack, so a leak whose stack touches neither library still fails the run.
    return "leak:libx265\nleak:libx264\n";
}

namespace {

namespace fs = std::filesystem;

// The source clips are made once and shared by the tests, while GoogleTest builds a new fixture
// object, and so a new out_, for each one. That is why a test can compare the whole content of
// out_ with an exact list. Tests read the shared clips and write only to out_; changing a shared
// clip would make results depend on test order.
class MediaWorkTest : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite. The tests count on the default shape being
    // 320 × 240 at 30 pictures a second, so the six seconds of clip.mp4 are 180 pictures.
    static void SetUpTestSuite() {
        clips_ = new ScratchDir;
        makeClip(*clips_ / "clip.mp4", {.seconds = 6});
        // The quarter turn is only a display matrix in the file: the pixels are stored 320 × 240
        // and a player shows them 240 × 320. Tests use this clip to see whether a mode works on
        // the upright picture.
        makeClip(*clips_ / "turned.mp4", {.seconds = 1, .quarterTurns = 1});
        // "ipod" is FFmpeg's name for the muxer that writes .m4a files.
        makeClip(*clips_ / "song.m4a", {.seconds = 2, .video = false, .container = "ipod"});
        // Ten seconds with keyframes at 0 and 8.33 s only, with and without reordered frames.
        for (const bool b : {false, true}) {
            // A keyframe every 250 pictures at 30 a second puts the second one at 250 / 30 = 8.33
            // s, so most start times fall far from a keyframe. The pictures are numbered so that
            // readOpening can tell which one a cut begins with; 300 pictures stay below the 500 at
            // which the numbering repeats.
            makeClip(*clips_ / (b ? "sparse-b.mp4" : "sparse.mp4"), {.seconds = 10,
                                                                     .width = 160,
                                                                     .height = 120,
                                                                     .keyframeEvery = 250,
                                                                     .bFrames = b,
                                                                     .numbered = true});
        }
    }
    static void TearDownTestSuite() {
        delete clips_;
        clips_ = nullptr;
    }

    static Path clip(const std::string& name) { return *clips_ / name; }

    // Runs one mode with a context of its own that has neither a progress callback nor a stop
    // token. Errors thrown by the tool pass straight through to the test, so callers can wrap this
    // in EXPECT_THROW. Tests that need progress or cancelling build their own ToolContext instead.
    ToolResult run(const std::string& tool, const std::string& mode, std::vector<Path> files,
                   const Params& params = {}) {
        ToolContext context;
        context.outputDirectory = out_.path();
        return ToolRegistry::tool(tool)->perform(ToolInput::makeFiles(std::move(files)), mode,
                                                 params, context);
    }

    // Lists the top level of out_ only, so a folder of frames counts as one name. Directory order
    // is unspecified, hence the sort: expected lists must be written in byte order, where
    // "clip-0.5x.mp4" comes before "clip-audio.m4a".
    std::vector<std::string> outputNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out_.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A pointer, so that the directory is made in SetUpTestSuite and removed in TearDownTestSuite
    // rather than during static initialization and exit.
    static ScratchDir* clips_;
    ScratchDir out_;
};

ScratchDir* MediaWorkTest::clips_ = nullptr;

TEST_F(MediaWorkTest, VideoModesWriteTheirFiles) {
    // The const auto copies the list, so it outlives the temporary ToolResult that files() is
    // called on.
    const auto compressed = run("video", "compress", {clip("clip.mp4")}).files();
    ASSERT_EQ(compressed.size(), 1u);
    EXPECT_EQ(compressed[0].filename(), "clip-compressed.mp4");
    auto facts = readClip(compressed[0]);
    EXPECT_EQ(facts.videoCodec, "h264");
    EXPECT_EQ(facts.audioCodec, "aac");
    EXPECT_EQ(facts.width, 320);  // within 1280 × 720, never enlarged
    EXPECT_EQ(facts.height, 240);

    // Trim copies from the keyframe at the start: the last four seconds, untouched.
    const Path trimmed = run("video", "trim", {clip("clip.mp4")}, {{"start", "0:02"}}).files()[0];
    EXPECT_EQ(trimmed.filename(), "clip-trimmed.mp4");
    facts = readClip(trimmed);
    EXPECT_NEAR(facts.seconds, 4, 0.15);
    // Four seconds at 30 pictures a second. The exact count shows that no picture was dropped or
    // added around the cut.
    EXPECT_EQ(facts.videoPackets, 120);

    // Half speed doubles the length: 6 s / 0.5 = 12 s. The sound has to be kept and stretched
    // along with the picture.
    facts = readClip(run("video", "speed", {clip("clip.mp4")}, {{"factor", "0.5"}}).files()[0]);
    EXPECT_NEAR(facts.seconds, 12, 0.3);
    EXPECT_EQ(facts.audioCodec, "aac");

    const Path audio = run("video", "audio", {clip("clip.mp4")}).files()[0];
    EXPECT_EQ(audio.filename(), "clip-audio.m4a");
    facts = readClip(audio);
    EXPECT_EQ(facts.videoStreams, 0);
    EXPECT_EQ(facts.audioCodec, "aac");

    facts = readClip(run("video", "mute", {clip("clip.mp4")}).files()[0]);
    EXPECT_EQ(facts.videoStreams, 1);
    EXPECT_EQ(facts.audioStreams, 0);

    const Path prores =
        run("video", "convert", {clip("turned.mp4")}, {{"format", "prores"}}).files()[0];
    EXPECT_EQ(prores.filename(), "turned-converted.mov");
    facts = readClip(prores);
    EXPECT_EQ(facts.videoCodec, "prores");
    EXPECT_EQ(facts.audioCodec, "pcm_s16le");
    // Re-encoding makes the picture upright.
    EXPECT_EQ(facts.width, 240);
    // The stored size is now the displayed one, 240 × 320. readClip reports stored sizes and
    // ignores any display matrix, so a copy that merely kept the matrix would show 320 × 240 here.
    EXPECT_EQ(facts.height, 320);

    // Everything the runs above wrote, and nothing else: a leftover partial or temporary file
    // would appear as an extra name and fail the comparison.
    EXPECT_EQ(outputNames(), (std::vector<std::string>{
                                 "clip-0.5x.mp4", "clip-audio.m4a", "clip-compressed.mp4",
                                 "clip-muted.mp4", "clip-trimmed.mp4", "turned-converted.mov"}));
}

// A picture MP4 can't hold as it is (VP8, FFV1) is encoded again where a copy would fail: trim
// and mute still write their MP4, sound and all.
TEST_F(MediaWorkTest, TrimAndMuteEncodeWhatMp4CantHold) {
    makeClip(out_ / "vp8.webm", {.seconds = 2,
                                 .width = 64,
                                 .height = 48,
                                 .container = "webm",
                                 .videoEncoder = "libvpx",
                                 .audioEncoder = "libvorbis"});
    // Both sides are odd, and libx264 refuses odd sizes for 4:2:0 pictures, so this clip also
    // tries the encode on a size that can't simply be passed on in that format.
    makeClip(out_ / "ffv1.mkv", {.seconds = 2,
                                 .width = 33,
                                 .height = 17,
                                 .container = "matroska",
                                 .videoEncoder = "ffv1",
                                 .audioEncoder = "flac"});
    for (const char* name : {"vp8.webm", "ffv1.mkv"}) {
        const Path in = out_ / name;
        // Half a second off a two-second clip leaves the 1.5 s checked below.
        const ToolResult trimmed = run("video", "trim", {in}, {{"start", "0:00.5"}});
        ASSERT_EQ(trimmed.files().size(), 1u) << name;
        ClipFacts facts = readClip(trimmed.files()[0]);
        EXPECT_EQ(trimmed.files()[0].extension(), ".mp4") << name;
        EXPECT_EQ(facts.videoCodec, "h264") << name;
        // Only the presence of sound is fixed here, not its codec, so the tool may copy or encode
        // it.
        EXPECT_FALSE(facts.audioCodec.empty()) << name;
        EXPECT_NEAR(facts.seconds, 1.5, 0.15) << name;
        const ToolResult muted = run("video", "mute", {in});
        ASSERT_EQ(muted.files().size(), 1u) << name;
        facts = readClip(muted.files()[0]);
        EXPECT_EQ(facts.videoStreams, 1) << name;
        EXPECT_EQ(facts.audioStreams, 0) << name;
        EXPECT_NEAR(facts.seconds, 2, 0.15) << name;
    }
}

// Cuts the two sparse clips at times on and off their keyframes and decodes each result. Packet
// counts alone wouldn't do: a cut copied from an earlier keyframe can carry pictures from before
// the start, so the test reads the number painted in the first picture shown.
TEST_F(MediaWorkTest, TrimShowsThePictureAtTheStartWithItsSound) {
    // An empty end means the end of the clip. firstFrame is the start time in pictures, start × 30
    // to the nearest whole.
    struct Case {
        std::string start, end;
        int firstFrame;  // of 30 a second
        double seconds;
    };
    // The clips last 10 s. For 0:02.51 the picture is 2.51 × 30 = 75.3, so 75, and 10 − 2.51 =
    // 7.49 s remain. For 0:08.3333 it is 249.999, so 250, the second keyframe; up to 0:09 that
    // leaves 0.6667 s.
    const std::vector<Case> cases = {
        {"0:05", "", 150, 5},
        {"0:02", "0:05", 60, 3},
        {"0:00", "0:04", 0, 4},
        // Between pictures: the nearest one.
        {"0:02.51", "", 75, 7.49},
        // On the second keyframe: copied, the picture still the one asked for.
        {"0:08.3333", "", 250, 1.6667},
        {"0:08.3333", "0:09", 250, 0.6667},
    };
    const double frame = 1.0 / 30;
    // With reordered frames the order of packets differs from the order of display, so a cut that
    // goes by packet order could pass on the first clip and fail on the second.
    for (const char* name : {"sparse.mp4", "sparse-b.mp4"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.start + " to " + c.end);
            const Path cut =
                run("video", "trim", {clip(name)}, {{"start", c.start}, {"end", c.end}})
                    .files()
                    .at(0);
            const auto facts = readClip(cut);
            EXPECT_EQ(facts.videoCodec, "h264");
            EXPECT_EQ(facts.audioCodec, "aac");
            // The container's length can exceed the picture's by part of an audio packet, so the
            // tolerance is one picture plus 30 ms.
            EXPECT_NEAR(facts.seconds, c.seconds, frame + 0.03);
            const auto opening = readOpening(cut);
            EXPECT_EQ(opening.frameNumber, c.firstFrame);
            EXPECT_NEAR(opening.videoTime, 0, frame);
            EXPECT_NEAR(opening.videoSeconds, c.seconds, frame);
            // The sound starts with the picture and lasts as long (give or take one AAC packet).
            EXPECT_NEAR(opening.audioTime, 0, frame);
            // An AAC packet of 1024 samples at 48000 Hz lasts 21.3 ms, which 0.022 covers.
            EXPECT_NEAR(opening.audioSeconds, c.seconds, frame + 0.022);
            // Clears the way for the next case, which would otherwise get a numbered name, and
            // leaves out_ empty for the check after the loop.
            fs::remove(cut);
        }
    }

    // An encoded cut reports progress and stops when cancelled, leaving nothing behind.
    std::stop_source stop;
    ToolContext context;
    context.outputDirectory = out_.path();
    context.stop = stop.get_token();
    // The first progress report asks for the stop, so the run is cancelled while it is under way
    // and not before it begins. The lambda holds stop by reference, which is fine because perform
    // returns or throws while stop is still in scope.
    context.progress = [&](double) { stop.request_stop(); };
    EXPECT_THROW(ToolRegistry::tool("video")->perform(ToolInput::makeFiles({clip("sparse.mp4")}),
                                                      "trim", {{"start", "0:05"}}, context),
                 Cancelled);
    EXPECT_TRUE(outputNames().empty());
    // Nothing left to cut.
    EXPECT_THROW(run("video", "trim", {clip("sparse.mp4")}, {{"start", "0:15"}}), ToolError);
}

TEST_F(MediaWorkTest, SurroundSoundKeepsItsSpeakersInEveryMode) {
    // AC-3 in 5.1, the tone in the centre alone: no mode changes the speakers, so every one that
    // writes sound writes the six channels with the tone still in the centre.
    const Path surround =
        makeClip(out_.path() / "surround.mp4", {.seconds = 0.5,
                                                .width = 64,
                                                .height = 48,
                                                .audioSource = centreToneSource(0.5),
                                                .audioEncoder = "ac3"});
    // Makes sure the input really is 5.1 before the modes are judged by it; a clip that had
    // already lost its speakers would make the later checks meaningless.
    ASSERT_EQ(probedChannels(surround), "6,5.1(side)");
    struct Case {
        std::string mode;
        Params params;
    };
    // The clip lasts half a second, so the trim starts at 0.2 s to leave something to write.
    const std::vector<Case> cases = {
        {"compress", {}},
        {"convert", {}},
        {"convert", {{"format", "mov"}}},
        {"convert", {{"format", "prores"}}},
        {"trim", {{"start", "0:00.2"}}},
        {"crop", {{"ratio", "1:1"}}},
        {"rotate", {{"rot", "90"}}},
        {"speed", {{"factor", "2"}}},
        {"speed", {{"factor", "0.5"}}},
        {"audio", {}},
    };
    for (const Case& c : cases) {
        // Convert and speed appear more than once, so the trace adds the format and factor to tell
        // their cases apart.
        SCOPED_TRACE(c.mode + " " + c.params["format"] + c.params["factor"]);
        const Path out = run("video", c.mode, {surround}, c.params).files().at(0);
        // Only the first five characters count, so both "6,5.1" and "6,5.1(side)" pass: codecs
        // differ in which of the two names they give the surround pair.
        EXPECT_EQ(probedChannels(out).substr(0, 5), "6,5.1");
        const auto levels = channelLevels(out);
        ASSERT_EQ(levels.size(), 6u);
        // FFmpeg orders 5.1 as front left, front right, centre, so index 2 is the centre. Its sine
        // source has an amplitude of 1/8, an RMS of about 0.088, well above 0.05. The front left
        // may hold only a little codec noise.
        EXPECT_GT(levels[2], 0.05);
        EXPECT_LT(levels[0], 0.005);
    }
    // Muting leaves no sound by design.
    EXPECT_EQ(probedChannels(run("video", "mute", {surround}).files().at(0)), "");
}

TEST_F(MediaWorkTest, InputsOfNothingAreRefusedWithoutAFile) {
    const Path empty = makeEmptyVideo(out_.path() / "blank.mp4");
    const Path silent = makeEmptyWav(out_.path() / "quiet.wav");
    struct Case {
        std::string tool, mode;
        Path file;
    };
    // The silent WAV is given only to the audio mode, the one video mode here that doesn't need a
    // picture.
    const std::vector<Case> cases = {
        {"video", "compress", empty}, {"video", "convert", empty}, {"video", "trim", empty},
        {"video", "crop", empty},     {"video", "rotate", empty},  {"video", "speed", empty},
        {"video", "mute", empty},     {"video", "audio", empty},   {"video", "audio", silent},
        {"frames", "gif", empty},     {"frames", "grid", empty},   {"frames", "poster", empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + "." + c.mode + " " + c.file.filename().string());
        // A try block rather than EXPECT_THROW, because the kind and the exact message are checked
        // too. An exception of another type escapes and fails the test.
        try {
            run(c.tool, c.mode, {c.file});
            ADD_FAILURE() << "accepted";
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
            EXPECT_EQ(std::string(e.what()),
                      "\u201c" + c.file.filename().string() + "\u201d has no picture or sound.");
        }
    }
    // Checked once after all twelve runs: the two inputs live in out_ themselves, so they must be
    // the only names left.
    EXPECT_EQ(outputNames(), (std::vector<std::string>{"blank.mp4", "quiet.wav"}));
}

TEST_F(MediaWorkTest, CropAndRotateFollowTheUprightPicture) {
    // 320 × 240 to 9:16: 135 made even.
    auto facts = readClip(run("video", "crop", {clip("clip.mp4")}, {{"ratio", "9:16"}}).files()[0]);
    // The full height is kept: 240 × 9 / 16 = 135, and one less makes it even.
    EXPECT_EQ(facts.width, 134);
    EXPECT_EQ(facts.height, 240);
    // Stored 320 × 240 with a quarter turn is upright 240 × 320; its square is 240 × 240.
    const Path square = run("video", "crop", {clip("turned.mp4")}).files()[0];
    // With no ratio given the crop is square, and the ":" of the ratio is written as "x" in the
    // name.
    EXPECT_EQ(square.filename(), "turned-1x1.mp4");
    facts = readClip(square);
    EXPECT_EQ(facts.width, 240);
    EXPECT_EQ(facts.height, 240);
    facts = readClip(run("video", "rotate", {clip("turned.mp4")}, {{"rot", "90"}}).files()[0]);
    // The upright picture is 240 × 320, so one more quarter turn gives 320 × 240. Ignoring the
    // matrix and turning the stored pixels would give 240 × 320.
    EXPECT_EQ(facts.width, 320);
    EXPECT_EQ(facts.height, 240);
    facts = readClip(run("video", "rotate", {clip("clip.mp4")}, {{"rot", "flipH"}}).files()[0]);
    EXPECT_EQ(facts.width, 320);
    EXPECT_EQ(facts.height, 240);
    // A typed ratio never reaches a path: "/" became "-".
    const Path typed = run("video", "crop", {clip("turned.mp4")}, {{"ratio", "../1:1"}}).files()[0];
    // From "../1:1" the slash becomes "-" and the colon "x", giving "..-1x1". The dots stay but
    // are harmless without a separator, and the next check confirms that the file is still
    // directly in out_.
    EXPECT_EQ(typed.filename(), "turned-..-1x1.mp4");
    EXPECT_EQ(typed.parent_path(), out_.path());
}

TEST_F(MediaWorkTest, SeveralFilesNeverOverwriteAndReportOverall) {
    std::vector<double> reports;
    ToolContext context;
    context.outputDirectory = out_.path();
    context.progress = [&](double p) { reports.push_back(p); };
    // The same file twice asks for the same output name twice, so the second output must take the
    // " 2" suffix instead of replacing the first.
    const auto files = ToolRegistry::tool("video")
                           ->perform(ToolInput::makeFiles({clip("clip.mp4"), clip("clip.mp4")}),
                                     "mute", {}, context)
                           .files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "clip-muted.mp4");
    EXPECT_EQ(files[1].filename(), "clip-muted 2.mp4");
    ASSERT_FALSE(reports.empty());
    // Progress covers the whole run and mustn't fall back to zero when the second file starts.
    // With two files, a last report of at least 0.5 shows that the second half was reached.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GE(reports.back(), 0.5);
    EXPECT_LE(reports.back(), 1.0);
    // An empty file list gives an empty result here and no error, unlike the frames tool, which
    // asks for a video.
    EXPECT_TRUE(run("video", "zoom", {}).files().empty());
}

TEST_F(MediaWorkTest, FailedOrCancelledExportsLeaveNoFile) {
    // Cancelled at the first progress report: the run stops and its partial file is gone.
    std::stop_source stop;
    ToolContext context;
    context.outputDirectory = out_.path();
    context.stop = stop.get_token();
    context.progress = [&](double) { stop.request_stop(); };
    EXPECT_THROW(ToolRegistry::tool("video")->perform(ToolInput::makeFiles({clip("clip.mp4")}),
                                                      "compress", {}, context),
                 Cancelled);
    EXPECT_TRUE(outputNames().empty());

    // Failures part-way: no video to mute, a ratio without a picture, a file that is not media.
    EXPECT_THROW(run("video", "mute", {clip("song.m4a")}), ToolError);
    EXPECT_THROW(run("video", "crop", {clip("clip.mp4")}, {{"ratio", "0:0"}}), ToolError);
    // The junk file is written into out_, so the final list must hold exactly that one name.
    const Path junk = out_.write("junk.mp4", "not a movie at all");
    try {
        run("video", "compress", {junk});
        ADD_FAILURE() << "junk exported";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        // The message has to name the file in curly quotes, so that the user can tell which of
        // several inputs was refused.
        EXPECT_NE(std::string(e.what()).find("\u201cjunk.mp4\u201d"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(outputNames(), std::vector<std::string>{"junk.mp4"});
}

TEST_F(MediaWorkTest, FramesGifGridAndPoster) {
    const Path gif = run("frames", "gif", {clip("clip.mp4")}).files()[0];
    EXPECT_EQ(gif.filename(), "clip-clip.gif");
    auto facts = readClip(gif);
    EXPECT_EQ(facts.videoCodec, "gif");
    // The default range and frame rate together give 50 pictures. A second run with the same
    // settings must then add " 2" to its name.
    EXPECT_EQ(facts.videoPackets, 50);
    EXPECT_EQ(facts.width, 320);
    EXPECT_EQ(run("frames", "gif", {clip("clip.mp4")}).files()[0].filename(), "clip-clip 2.gif");

    const Path folder =
        run("frames", "frames", {clip("clip.mp4")}, {{"start", "1"}, {"fps", "5"}}).files()[0];
    EXPECT_EQ(folder.filename(), "clip-frames");
    std::vector<std::string> frames;
    for (const auto& e : fs::directory_iterator(folder)) frames.push_back(e.path().filename());
    std::sort(frames.begin(), frames.end());
    // From second 1 to the end at 6 is 5 s, and 5 s × 5 a second = 25 pictures. The four-digit
    // padding makes alphabetical order the same as picture order, so front and back are the first
    // and last.
    ASSERT_EQ(frames.size(), 25u);
    EXPECT_EQ(frames.front(), "frame-0001.png");
    EXPECT_EQ(frames.back(), "frame-0025.png");

    const Path grid = run("frames", "grid", {clip("clip.mp4")}).files()[0];
    EXPECT_EQ(grid.filename(), "clip-thumbnails.jpg");
    facts = readClip(grid);
    // 4 × 3 cells of 320 × 240 with 6 px around and between.
    EXPECT_EQ(facts.width, 4 * 320 + 5 * 6);
    EXPECT_EQ(facts.height, 3 * 240 + 4 * 6);
    fs::create_directories(QUORVANT_SCREENS_DIR);
    // Keeps a copy outside the test's own directory for people to look at. Without
    // overwrite_existing, copy_file would throw when an earlier run has left one there.
    fs::copy_file(grid, fs::path(QUORVANT_SCREENS_DIR) / "media-thumbnail-grid.jpg",
                  fs::copy_options::overwrite_existing);

    // The poster is upright and full size.
    const Path poster = run("frames", "poster", {clip("turned.mp4")}, {{"at", "9:00"}}).files()[0];
    // The time asked for, nine minutes, is far past the end of this one-second clip, yet a poster
    // is still written.
    EXPECT_EQ(poster.filename(), "turned-frame.png");
    facts = readClip(poster);
    EXPECT_EQ(facts.width, 240);
    EXPECT_EQ(facts.height, 320);

    try {
        // 151 pictures a second over 6 s is 906, just over what the tool accepts; the message must
        // state the computed number.
        run("frames", "gif", {clip("clip.mp4")}, {{"fps", "151"}, {"end", "6"}});
        ADD_FAILURE() << "906 frames made";
    } catch (const ToolError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "That\u2019s 906 frames. Shorten the range or lower the FPS.");
    }
    // Zero, a negative, a number too large and a word that isn't a number must each be refused,
    // not replaced by a default.
    for (const char* count : {"0", "-4", "101", "abc"})
        EXPECT_THROW(run("frames", "grid", {clip("clip.mp4")}, {{"count", count}}), ToolError)
            << count;
    try {
        run("frames", "gif", {});
        ADD_FAILURE() << "no video";
    } catch (const ToolError& e) {
        EXPECT_EQ(std::string(e.what()), "Add a video.");
    }
}

TEST_F(MediaWorkTest, CancelledFramesLeaveNoFolder) {
    std::stop_source stop;
    ToolContext context;
    context.outputDirectory = out_.path();
    context.stop = stop.get_token();
    int seen = 0;
    context.progress = [&](double) {
        // Stopping at the third report lets some pictures be made first, so there is something to
        // clean up.
        if (++seen == 3) stop.request_stop();
    };
    for (const char* mode : {"frames", "gif"}) {
        EXPECT_THROW(ToolRegistry::tool("frames")->perform(ToolInput::makeFiles({clip("clip.mp4")}),
                                                           mode, {}, context),
                     Cancelled);
        EXPECT_TRUE(outputNames().empty()) << mode;
        seen = 0;
        // A stop request can't be taken back, so the next mode needs a new source. The lambda
        // refers to the variable and follows it by itself, but the context holds a token of the
        // old source and must be given a new one.
        stop = std::stop_source();
        context.stop = stop.get_token();
    }
}

TEST_F(MediaWorkTest, InspectorDescribesEachFile) {
    const std::string report =
        run("mediainfo", "info", {clip("clip.mp4"), clip("song.m4a"), clip("turned.mp4")}).text();
    // The first block ends at the first empty line.
    const std::string first = report.substr(0, report.find("\n\n"));
    // Compares everything before the file size exactly and leaves out the size itself, which
    // depends on the encoder. The video and audio checks below likewise stop before the value
    // after the last dot.
    EXPECT_EQ(first.substr(0, first.find("\nFile size")), "clip.mp4\nDuration   0:06.0");
    EXPECT_NE(first.find("\nVideo      H.264 \u00B7 320\u00D7240 \u00B7 30.00 fps \u00B7 "),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("\nAudio      AAC \u00B7 stereo \u00B7 48000 Hz \u00B7 "),
              std::string::npos)
        << first;
    EXPECT_NE(report.find("\n\nsong.m4a\nDuration   0:02.0\n"), std::string::npos) << report;
    // Sound alone has no video line; blocks are apart by one empty line, in input order.
    const auto song = report.find("song.m4a");
    const auto turned = report.find("\n\nturned.mp4\n");
    ASSERT_NE(turned, std::string::npos);
    // Looks only at the text between the two names, since the blocks on either side do have a
    // video line.
    EXPECT_EQ(report.substr(song, turned - song).find("Video"), std::string::npos);
    // The quarter turn shows the clip taller than wide.
    EXPECT_NE(report.find("H.264 \u00B7 240\u00D7320", turned), std::string::npos) << report;
    EXPECT_NE(report.back(), '\n');
    EXPECT_EQ(run("mediainfo", "info", {}).text(), "");

    // An unreadable file ends the run with its name and FFmpeg's reason.
    const Path junk = out_.write("junk.m4a", "no sound here");
    try {
        run("mediainfo", "info", {clip("clip.mp4"), junk});
        ADD_FAILURE() << "junk described";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        // Searching backwards from position 0 makes this a prefix test: the name must come first,
        // while FFmpeg's wording after the colon is left open.
        EXPECT_EQ(std::string(e.what()).rfind("\u201cjunk.m4a\u201d can\u2019t be read: ", 0), 0u)
            << e.what();
    }
}

}  // namespace
