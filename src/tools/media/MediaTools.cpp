/*
 * Declares the media tools to the program: each constructor hands ModuleTool a description with
 * the tool's modes, parameters, accepted input and texts, and the helpers above it supply the
 * preview line and the tuning of the controls. Strings tie these parts together, so a mode or
 * parameter id has to be spelled alike in the mode list, the parameters, the hints, the preview
 * and the tuning. The previews are example texts built from the mode and the current parameters;
 * no media is opened for them. Beyond descriptions there is only the choice of the mode that joins
 * files and the naming of codec codes.
 */
#include "tools/media/MediaTools.hpp"

#include <array>
#include <utility>

#include "base/ModuleNames.hpp"
#include "core/examples/PreviewText.hpp"
#include "core/guide/ParamTune.hpp"
#include "tools/media/Media.hpp"

namespace quorvant {

namespace {

// Names the modes a parameter belongs to. The strings are plain text that the compiler can't check
// against the tool's mode list, so renaming a mode means changing it here as well. Parameters
// declared without this set, such as the sound generator's length, are not tied to particular
// modes.
ModeSet only(std::initializer_list<std::string> modes) {
    return std::set<std::string>(modes);
}

std::vector<FileType> videoTypes() {
    // "Movie" and "video" are one family here (video/*), so both name it.
    return {FileType::movie(), FileType::movie(), FileType::mime("video/mp4"),
            FileType::mime("video/quicktime")};
}

std::string videoPreview(std::string_view mode, const Params& p) {
    using namespace preview;
    if (mode == "compress") return "screen.mov (420 MB) → screen-compressed.mp4 (≈ 40 MB)";
    if (mode == "speed") return "talk.mp4 → talk-" + fmt(p.number("factor")) + "x.mp4";
    if (mode == "audio") return "talk.mp4 → talk-audio.m4a";
    if (mode == "mute") return "clip.mp4 → clip-muted.mp4";
    // The ratio's colon becomes an x in the file name: 9:16 reads clip-9x16.mp4.
    if (mode == "crop")
        return "clip.mov → clip-" + replaceAll(p["ratio"], ":", "x") + ".mp4 (center crop)";
    // Rotate has no pair in this list, so its word is whatever wordFor gives for a mode it doesn't
    // find.
    return "clip.mov → clip-" + wordFor(mode, {{"convert", "converted"}, {"trim", "trimmed"}}) +
           ".mp4";
}

std::vector<ParamTuning> videoTuning() {
    using namespace tune;
    return {
        {{"factor"},
         [](ParamTune& r) {
             const double lo = r.lo;
             const double hi = r.hi;
             // The slider ends at 4 or at the parameter's own upper bound, whichever is smaller.
             // The speed factor is declared up to 16, so the slider covers the common part of the
             // range in finer steps while the parameter still allows more.
             r.slider(lo, std::min(hi, 4.0)).presets(speeds());
         }},
    };
}

}  // namespace

// Designated initializers must follow the order in which the description type declares its
// members, so a new entry can't go just anywhere. Each parameter here belongs to one mode; mute
// and audio have none. The numbers of a numeric parameter are default, minimum, maximum and step,
// so the speed starts at 2 and runs from 0.1 to 16 by 0.25. The default of a choice is one of its
// keys, not its label: "720", not "720p".
VideoTool::VideoTool()
    : ModuleTool(
          kMediaModule,
          {.id = VideoTool::kId,
           .title = "Video tools",
           .symbol = "film",
           .category = ToolCategory::media,
           .summary = "Compress, convert, trim, crop to 1:1 / 9:16, resize, rotate, speed up, "
                      "mute or extract audio. Hardware-accelerated.",
           .keywords = {"compress video", "convert",     "mp4",    "mov",          "hevc",
                        "h.264",          "prores",      "trim",   "cut",          "crop",
                        "vertical",       "reels",       "tiktok", "rotate",       "flip",
                        "speed",          "slow motion", "mute",   "remove audio", "extract audio",
                        "resize",         "720p",        "1080p"},
           .modes = {{"compress", "Compress"},
                     {"convert", "Convert"},
                     {"trim", "Trim"},
                     {"crop", "Crop to ratio"},
                     {"rotate", "Rotate or flip"},
                     {"speed", "Change speed"},
                     {"mute", "Remove audio"},
                     {"audio", "Extract audio"}},
           .parameters =
               {ToolParameter::choice("quality", "Quality",
                                      {{"1080", "1080p"},
                                       {"720", "720p"},
                                       {"540", "540p"},
                                       {"480", "480p"},
                                       {"4k", "4K"}},
                                      "720", only({"compress"})),
                ToolParameter::toggle("hevc", "Use HEVC (smaller)", true, only({"compress"})),
                ToolParameter::choice("format", "Format",
                                      {{"mp4", "MP4 (H.264)"},
                                       {"hevc", "MP4 (HEVC)"},
                                       {"mov", "MOV"},
                                       {"prores", "ProRes 422"},
                                       {"m4v", "M4V"}},
                                      "mp4", only({"convert"})),
                ToolParameter::text("start", "Start", "0:00", "m:ss", only({"trim"})),
                ToolParameter::text("end", "End", "", "m:ss (blank = end)", only({"trim"})),
                ToolParameter::choice("ratio", "Ratio",
                                      {{"1:1", "1:1 square"},
                                       {"9:16", "9:16 vertical"},
                                       {"4:5", "4:5 portrait"},
                                       {"16:9", "16:9 wide"},
                                       {"4:3", "4:3"}},
                                      "1:1", only({"crop"})),
                ToolParameter::choice("rot", "Transform",
                                      {{"90", "Rotate 90° right"},
                                       {"180", "Rotate 180°"},
                                       {"270", "Rotate 90° left"},
                                       {"flipH", "Flip horizontal"},
                                       {"flipV", "Flip vertical"}},
                                      "90", only({"rotate"})),
                ToolParameter::number("factor", "Speed ×", 2, 0.1, 16, 0.25, only({"speed"}))},
           .inputKind = InputKind::files(videoTypes, true),
           .hints = {{"crop",
                      "Crops to the center for the chosen ratio, e.g. 9:16 for Reels and Shorts."}},
           .preview = videoPreview,
           .tuning = videoTuning()}) {}

namespace {

// The frames mode has no test of its own and takes the last line. With the defaults, gif reads
// "clip-clip.gif (480 px wide, 10 fps)", where the second "clip" is the suffix added to the
// example's name.
std::string framesPreview(std::string_view mode, const Params& p) {
    if (mode == "gif") {
        return "clip.mov → clip-clip.gif (" + std::to_string(p.integer("width")) + " px wide, " +
               std::to_string(p.integer("fps")) + " fps)";
    }
    if (mode == "grid")
        return "movie.mp4 → movie-thumbnails.jpg (" + std::to_string(p.integer("count")) +
               " frames in a grid)";
    // The time is shown just as typed, without being parsed, so a text that is no time appears
    // here unchanged.
    if (mode == "poster") return "movie.mp4 → movie-frame.png at " + p["at"];
    return "clip.mov → clip-frames/ (" + std::to_string(p.integer("fps")) + " PNGs per second)";
}

std::vector<ParamTuning> framesTuning() {
    using namespace tune;
    return {
        {{"fps"},
         [](ParamTune& r) {
             r.presets({{"Choppy", 5}, {"GIF", 10}, {"Smooth", 15}, {"Film", 24}})
                 .caption([](double x) -> R {
                     // The example clip is 5 s long, the same length a GIF gets when its end is
                     // left blank. At 24 frames per second it counts 24 × 5 = 120 frames.
                     return F(x, 2) + " frames per second — a 5 s clip makes " + F(x * 5, 2) +
                            " frames";
                 });
         }},
        {{"width"},
         [](ParamTune& r) {
             r.presets({{"Small", 320}, {"Chat", 480}, {"Large", 800}}).caption([](double) -> R {
                 return "Wider GIFs look sharper but grow fast in size";
             });
         }},
    };
}

}  // namespace

// The parameters overlap between modes: start, end and fps serve both gif and frames, while width
// serves gif and grid, so changing a default or a limit for one mode changes it for the other. The
// rate may go up to 30, yet kMaxFrameTimes holds a range to 900 frames, which is about 30 s at
// that rate and 90 s at the default of 10. Count sets the number of pictures in the grid alone,
// and poster needs only its time.
VideoFrames::VideoFrames()
    : ModuleTool(
          kMediaModule,
          {.id = VideoFrames::kId,
           .title = "Video frames and GIF",
           .symbol = "film.stack",
           .category = ToolCategory::media,
           .summary = "Video to GIF, extract frames, a thumbnail grid, or a single poster frame.",
           .keywords = {"video to gif", "gif", "frames", "screenshot", "thumbnail", "contact sheet",
                        "poster frame", "still"},
           .modes = {{"gif", "Video to GIF"},
                     {"frames", "Extract frames"},
                     {"grid", "Thumbnail grid"},
                     {"poster", "Single frame"}},
           .parameters = {ToolParameter::text("start", "Start", "0:00", "",
                                              only({"gif", "frames"})),
                          ToolParameter::text("end", "End", "", "blank = start + 5 s for GIF",
                                              only({"gif", "frames"})),
                          ToolParameter::number("fps", "Frames per second", 10, 1, 30, 1,
                                                only({"gif", "frames"})),
                          ToolParameter::number("width", "Width (px)", 480, 64, 1920, 1,
                                                only({"gif", "grid"})),
                          ToolParameter::number("count", "Frames", 12, 2, 100, 1, only({"grid"})),
                          ToolParameter::text("at", "At", "0:01", "", only({"poster"}))},
           .inputKind = InputKind::files(videoTypes, false),
           .hints = {{"grid", "A contact sheet of evenly spaced frames."}},
           .preview = framesPreview,
           .tuning = framesTuning()}) {}

namespace {

// Join and speed return early because their lines don't fit the common pattern: join shows two
// inputs, and speed puts the rate in the name. The other modes share one pattern of a word and an
// extension.
std::string audioPreview(std::string_view mode, const Params& p) {
    using namespace preview;
    if (mode == "join") return "part1.m4a + part2.m4a → part1-joined.m4a";
    if (mode == "speed") return "lecture.m4a → lecture-" + fmt(p.number("rate")) + "x.m4a";
    // For channels the chosen output is itself the word, so "mono" gives interview-mono.wav.
    std::string word = mode == "channels" ? p["ch"]
                                          : wordFor(mode, {{"convert", "converted"},
                                                           {"trim", "trimmed"},
                                                           {"fade", "faded"},
                                                           {"volume", "louder"},
                                                           {"normalize", "normalized"},
                                                           {"reverse", "reversed"},
                                                           {"silence", "no-silence"}});
    // Only convert changes the extension, to the key of the chosen format; the other modes
    // reaching this line keep the example's wav.
    std::string ext = mode == "convert" ? p["format"] : std::string("wav");
    return "interview.wav → interview-" + word + "." + ext;
}

std::vector<ParamTuning> audioTuning() {
    using namespace tune;
    return {
        {{"rate"},
         [](ParamTune& r) {
             const double lo = r.lo;
             const double hi = r.hi;
             // The rate is declared up to 4 at present, so the cap changes nothing yet; it would
             // hold the slider at 4 if the parameter's maximum were raised.
             r.slider(lo, std::min(hi, 4.0)).presets(speeds());
         }},
        {{"peak"},
         [](ParamTune& r) {
             // The added remark starts at -1 dBFS: the Podcast preset shows it, while Safe at -3
             // and Quiet at -6 show the level alone.
             r.presets({{"Podcast", -1}, {"Safe", -3}, {"Quiet", -6}}).caption([](double x) -> R {
                 return "Loudest moment lands at " + F(x, 2) + " dBFS" +
                        (x >= -1 ? " — as loud as possible without clipping" : "");
             });
         }},
        {{"pitch"},
         [](ParamTune& r) {
             // The return type is spelled out because one branch returns a string literal and the
             // other a std::string, which a lambda can't deduce to one type.
             r.caption([](double x) -> R {
                 if (x == 0) return "Pitch unchanged";
                 // Only a rise needs its sign added, as a negative number brings its own. The
                 // exact comparison with 12 works because the pitch moves in whole semitones,
                 // which a double holds exactly; both +12 and -12 count as an octave.
                 return std::string(x > 0 ? "+" : "") + F(x, 2) + " semitones" +
                        (std::fabs(x) == 12 ? " (one octave)" : "");
             });
         }},
        {{"threshold"},
         [](ParamTune& r) {
             r.presets({{"Strict", -60}, {"Normal", -45}, {"Loose", -30}})
                 .caption([](double x) -> R {
                     // The tests must run from the lowest limit up: a value of -60 also passes the
                     // second one, so with the order swapped this text would never appear. The
                     // presets -60, -45 and -30 each reach a different text.
                     if (x <= -55) return "Only near-total silence is cut";
                     if (x <= -40) return "Cuts pauses, keeps breaths";
                     return "Also cuts quiet speech — check the result";
                 });
         }},
    };
}

}  // namespace

// Apart from speed and silence, which have two parameters each, as do trim and fade, a mode has
// one at most, and reverse has none. The limits fit the sample arithmetic in audioedit: pitch
// spans the same ±24 semitones that clampedSemitones allows, and a speed of 0.25 to 4 lies well
// inside the 1/32 to 32 of clampedRate. The peak stops at 0 dBFS, which is full scale. Movies are
// accepted beside audio files.
AudioTool::AudioTool()
    : ModuleTool(
          kMediaModule,
          {.id = AudioTool::kId,
           .title = "Audio tools",
           .symbol = "waveform",
           .category = ToolCategory::media,
           .summary = "Convert (M4A, WAV, AIFF, CAF, FLAC), trim, fade, normalize, change volume, "
                      "speed or pitch, reverse, mono/stereo, join.",
           .keywords = {"audio converter",
                        "wav",
                        "m4a",
                        "aac",
                        "flac",
                        "aiff",
                        "trim audio",
                        "cut",
                        "fade",
                        "normalize",
                        "loudness",
                        "volume",
                        "pitch",
                        "tempo",
                        "speed",
                        "reverse",
                        "mono",
                        "stereo",
                        "join",
                        "merge audio",
                        "remove silence"},
           .modes = {{"convert", "Convert"},
                     {"trim", "Trim"},
                     {"fade", "Fade in / out"},
                     {"normalize", "Normalize"},
                     {"volume", "Volume"},
                     {"speed", "Speed / pitch"},
                     {"reverse", "Reverse"},
                     {"channels", "Mono / stereo"},
                     {"silence", "Remove silence"},
                     {"join", "Join"}},
           .parameters =
               {ToolParameter::choice("format", "Format",
                                      {{"m4a", "M4A (AAC)"},
                                       {"wav", "WAV"},
                                       {"aiff", "AIFF"},
                                       {"caf", "CAF"},
                                       {"flac", "FLAC"},
                                       {"alac", "Apple Lossless"}},
                                      "m4a", only({"convert"})),
                ToolParameter::text("start", "Start", "0:00", "", only({"trim"})),
                ToolParameter::text("end", "End", "", "blank = end", only({"trim"})),
                ToolParameter::number("fadeIn", "Fade in (s)", 2, 0, 60, 0.5, only({"fade"})),
                ToolParameter::number("fadeOut", "Fade out (s)", 3, 0, 60, 0.5, only({"fade"})),
                ToolParameter::number("peak", "Peak (dBFS)", -1, -20, 0, 0.5, only({"normalize"})),
                ToolParameter::number("gain", "Gain (dB)", 6, -40, 40, 0.5, only({"volume"})),
                ToolParameter::number("rate", "Speed ×", 1.25, 0.25, 4, 0.05, only({"speed"})),
                ToolParameter::number("pitch", "Pitch (semitones)", 0, -24, 24, 1, only({"speed"})),
                ToolParameter::choice("ch", "Output", {{"mono", "Mono"}, {"stereo", "Stereo"}},
                                      "mono", only({"channels"})),
                ToolParameter::number("threshold", "Silence below (dBFS)", -45, -90, -10, 1,
                                      only({"silence"})),
                ToolParameter::number("minGap", "Shortest silence (s)", 0.6, 0.1, 10,
                                      0.1, only({"silence"})),
                ToolParameter::number("crossfade", "Crossfade (s)", 0, 0, 10, 0.5, only({"join"}))},
           .inputKind =
               InputKind::files({FileType::audio(), FileType::movie(), FileType::movie()}, true),
           .hints = {{"normalize",
                      "Makes the loudest moment hit a target level. Quiet recordings get louder."},
                     {"silence", "Cuts pauses longer than the shortest silence you set."},
                     {"channels", "Mono halves the size and fixes one-ear recordings."}},
           .preview = audioPreview,
           .tuning = audioTuning()}) {}

// True for the one mode whose inputs end up in a single result; the others, convert or trim for
// example, answer false. The text must stay equal to the mode's id in the list above.
bool AudioTool::joinsFiles(const std::string& mode) const {
    return mode == "join";
}

namespace {

// Both arguments are left unnamed: the inspector has one mode and no parameters, so its line is
// fixed, but the signature must still match the other previews.
std::string mediainfoPreview(std::string_view, const Params&) {
    return "clip.mov → codec, resolution, frame rate, bitrate, duration";
}

}  // namespace

// Parameters, hints and tuning are left out, so those members keep their defaults. The accepted
// types come from avTypes, passed as a function rather than as the list it returns.
MediaInfo::MediaInfo()
    : ModuleTool(kMediaModule,
                 {.id = MediaInfo::kId,
                  .title = "Media inspector",
                  .symbol = "info.circle",
                  .category = ToolCategory::media,
                  .summary = "Duration, codecs, resolution, frame rate, bitrate, audio channels "
                             "and metadata.",
                  .keywords = {"video info", "audio info", "codec", "bitrate", "fps", "resolution",
                               "metadata", "mediainfo", "ffprobe"},
                  .modes = {{"info", "Inspect"}},
                  .inputKind = InputKind::files(avTypes, true),
                  .preview = mediainfoPreview}) {}

// Reads the code as four characters, highest byte first, and looks the text up in a table of
// names. 0x61766331 gives the bytes 61, 76, 63 and 31, hence "avc1", and so "H.264".
std::string MediaInfo::fourcc(std::uint32_t code) {
    std::string text;
    // The shift has to be signed: after 0 it becomes -8 and ends the loop, where an unsigned one
    // would wrap around and go on.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>(code >> shift & 0xFF);
        // One byte outside ASCII makes the whole code unreadable as text, so the characters
        // gathered so far are dropped as well.
        if (byte >= 0x80) return "?";
        text += static_cast<char>(byte);
    }
    // The stated size must change together with the list. Too many entries won't compile, but too
    // few would leave pairs of null pointers at the end, which the comparison below would then
    // read as text. Keys are exactly four characters long, so "aac " needs its trailing space to
    // match.
    static const std::array<std::pair<const char*, const char*>, 18> names = {{
        {"avc1", "H.264"},
        {"hvc1", "HEVC"},
        {"hev1", "HEVC"},
        {"apcn", "ProRes 422"},
        {"apch", "ProRes 422 HQ"},
        {"ap4h", "ProRes 4444"},
        {"aac ", "AAC"},
        {"lpcm", "PCM"},
        {".mp3", "MP3"},
        {"alac", "Apple Lossless"},
        {"flac", "FLAC"},
        {"opus", "Opus"},
        {"av01", "AV1"},
        {"vp09", "VP9"},
        {"mp4v", "MPEG-4"},
        {"jpeg", "Motion JPEG"},
        {"ac-3", "AC-3"},
        {"ec-3", "E-AC-3"},
    }};
    for (const auto& [from, name] : names)
        if (text == from) return name;
    // An unlisted code is shown as its own four characters, with letter case and spaces kept.
    return text;
}

namespace {

// Any mode other than wave reads as a spectrogram, which is enough for the two there are. The
// defaults give "song-waveform.png (1800 × 360 px)".
std::string waveformPreview(std::string_view mode, const Params& p) {
    return std::string("song.mp3 → song-") + (mode == "wave" ? "waveform" : "spectrogram") +
           ".png (" + std::to_string(p.integer("w")) + " × " + std::to_string(p.integer("h")) +
           " px)";
}

std::vector<ParamTuning> waveformTuning() {
    using namespace tune;
    return {
        {{"w"}, [](ParamTune& r) { r.unit("px").slider(16, 4096).presets(pxWidths()); }},
        {{"h"}, [](ParamTune& r) { r.unit("px").slider(16, 4096).presets(pxHeights()); }},
    };
}

}  // namespace

// None of the parameters is tied to a mode, so both modes share the size and the color. The color
// matters to the waveform alone, since audiopictures::spectrogram takes none.
AudioVisual::AudioVisual()
    : ModuleTool(
          kMediaModule,
          {.id = AudioVisual::kId,
           .title = "Waveform and spectrogram",
           .symbol = "waveform.path",
           .category = ToolCategory::media,
           .summary = "Render an audio file as a waveform or spectrogram image.",
           .keywords = {"waveform", "spectrogram", "visualize", "fft", "audio image", "podcast"},
           .modes = {{"wave", "Waveform"}, {"spectrum", "Spectrogram"}},
           .parameters = {ToolParameter::number("w", "Width", 1800, 200, 8000, 1),
                          ToolParameter::number("h", "Height", 360, 64, 4000, 1),
                          ToolParameter::text("color", "Color", "#171717")},
           .inputKind = InputKind::files({FileType::audio(), FileType::movie()}, false),
           .preview = waveformPreview,
           .tuning = waveformTuning()}) {}

namespace {

// Sliders here cover less than the parameters allow: the frequency slider stops at 2000 of 20000
// Hz and the length slider at 120 of 3600 s. A preset may lie beyond its slider, as the 10 min one
// does with 600 s, but it has to stay within the parameter's limits.
std::vector<ParamTuning> tonesTuning() {
    using namespace tune;
    return {
        {{"bpm"},
         [](ParamTune& r) {
             r.presets({{"Slow", 60}, {"Walk", 100}, {"Pop", 120}, {"Run", 170}})
                 .caption([](double x) -> R { return ParamGuide::tempo(x); });
         }},
        {{"freq"},
         [](ParamTune& r) {
             r.slider(20, 2000).presets(
                 {{"A4", 440}, {"Middle C", 261.63}, {"1 kHz", 1000}, {"Bass", 60}});
         }},
        {{"seconds"},
         [](ParamTune& r) {
             r.slider(1, 120).presets({{"5 s", 5}, {"30 s", 30}, {"1 min", 60}, {"10 min", 600}});
         }},
        {{"volume"},
         [](ParamTune& r) {
             r.presets({{"Quiet", 20}, {"Normal", 50}, {"Loud", 90}});
         }},
    };
}

}  // namespace

// Length and volume carry no mode set and so apply to all the modes, while freq is shared by tone
// and binaural. The two ends of a sweep are independent parameters, so the first may be the higher
// one and the sweep then falls. There is no preview text, as the tool takes no input whose name
// could be shown.
SoundGenerator::SoundGenerator()
    : ModuleTool(
          kMediaModule,
          {.id = SoundGenerator::kId,
           .title = "Sound generator",
           .symbol = "tuningfork",
           .category = ToolCategory::media,
           .summary = "Tones, white/pink/brown noise, frequency sweeps, binaural beats, DTMF and "
                      "metronome clicks as audio files.",
           .keywords = {"tone generator", "sine", "frequency", "white noise", "pink noise",
                        "brown noise", "sweep", "binaural", "dtmf", "metronome", "test tone"},
           .modes = {{"tone", "Tone"},
                     {"noise", "Noise"},
                     {"sweep", "Sweep"},
                     {"binaural", "Binaural beat"},
                     {"dtmf", "DTMF"},
                     {"metronome", "Metronome"}},
           .parameters =
               {ToolParameter::number("freq", "Frequency (Hz)", 440, 20, 20000, 1,
                                      only({"tone", "binaural"})),
                ToolParameter::choice("wave", "Wave",
                                      {{"sine", "Sine"},
                                       {"square", "Square"},
                                       {"saw", "Sawtooth"},
                                       {"triangle", "Triangle"}},
                                      "sine", only({"tone"})),
                ToolParameter::choice("color", "Color",
                                      {{"white", "White"}, {"pink", "Pink"}, {"brown", "Brown"}},
                                      "white", only({"noise"})),
                ToolParameter::number("from", "From (Hz)", 20, 1, 20000, 1, only({"sweep"})),
                ToolParameter::number("to", "To (Hz)", 20000, 1, 22000, 1, only({"sweep"})),
                ToolParameter::number("beat", "Beat (Hz)", 10, 0.5, 40, 0.5, only({"binaural"})),
                ToolParameter::text("digits", "Digits", "555-0123", "", only({"dtmf"})),
                ToolParameter::number("bpm", "BPM", 120, 20, 300, 1, only({"metronome"})),
                ToolParameter::number("beats", "Beats per bar", 4, 1, 12, 1, only({"metronome"})),
                ToolParameter::number("seconds", "Length (s)", 10, 1, 3600, 1),
                ToolParameter::number("volume", "Volume %", 50, 1, 100, 1)},
           // Every run writes a new file, up to an hour long: a live preview would leave one
           // behind for each change of a control.
           .inputKind = InputKind::none(),
           .runsLive = false,
           .hints = {{"binaural", "Two slightly different tones, one per ear. Use headphones."},
                     {"dtmf", "Phone keypad tones for the digits you enter."},
                     {"sweep",
                      "Glides from one frequency to another. Useful for testing speakers."}},
           .tuning = tonesTuning()}) {}

}  // namespace quorvant
