/*
 * Declares a set of tools as data (ids, modes, parameters, preview texts and slider tuning) and
 * passes the work of most of them on to modules. Each constructor hands one declaration to its
 * base class; the helper functions before it supply the preview and tuning parts. At run time
 * IntelligenceTool::perform fills in parameter defaults before the module sees them, while
 * IntelligenceFileTool::process sends one file at a time to the intelligence module and takes one
 * file back. Mode and parameter ids are plain strings repeated across declarations, previews and
 * tunings, so a renamed id must change in each of those places.
 */
#include "tools/intelligence/IntelligenceTools.hpp"

#include "base/ModuleNames.hpp"
#include "core/examples/PreviewText.hpp"
#include "core/guide/ParamTune.hpp"
#include "core/module/ToolModules.hpp"
#include "platform/language/Language.hpp"

namespace quorvant {

namespace {

using P = ToolParameter;

// Shared by the tools that take nothing but pictures; OCRTool spells out its own kind because it
// accepts PDF as well.
InputKind images() {
    return InputKind::files({FileType::image()}, true);
}

// The twenty target languages, each titled in the user's own language.
std::vector<ToolMode> targetLanguages() {
    // The default of TranslateTool's "to" parameter, "en", has to stay in this list.
    static const char* const ids[] = {"en", "es",      "fr",      "de", "it", "pt", "nl",
                                      "ru", "uk",      "pl",      "tr", "ar", "hi", "ja",
                                      "ko", "zh-Hans", "zh-Hant", "th", "vi", "id"};
    std::vector<ToolMode> options;
    // Matches the number of ids above. A longer list would still work, at the cost of the vector
    // growing.
    options.reserve(20);
    for (const char* id : ids) {
        options.emplace_back(id, language::displayName(id));
    }
    return options;
}

}  // namespace

// Tools that give no module of their own run on kIntelligenceModule; the chart, transcription and
// speech tools pass another module as the first argument.
IntelligenceTool::IntelligenceTool(ToolDeclaration declaration)
    : ModuleTool(kIntelligenceModule, std::move(declaration)) {}

ToolResult IntelligenceTool::perform(const ToolInput& input, const std::string& mode,
                                     const Params& params, const ToolContext& context) const {
    // Declared in this frame so that whatever withDefaults places in it lives until the module
    // call has returned.
    Params storage;
    return ModuleTool::perform(input, mode, withDefaults(params, storage), context);
}

// Names the module that process calls directly. The two must stay in step: if process is pointed
// at another module, this list has to change too.
std::vector<std::string> IntelligenceFileTool::otherWorkModules() const {
    return {kIntelligenceModule};
}

// Wraps the file in an input of its own, runs the intelligence module on it under this tool, and
// returns the first file of the result. Further files in the result would be ignored. A result of
// another kind, or one without files, becomes a ToolError.
Path IntelligenceFileTool::process(const Path& file, const std::string& mode, const Params& params,
                                   const ToolContext& context) const {
    ToolResult r = ToolModules::perform(kIntelligenceModule, *this, ToolInput::makeFiles({file}),
                                        mode, params, context);
    // The list is checked for entries here because front() on an empty one is undefined.
    if (r.kind() != ToolResult::Kind::files || r.files().empty())
        throw ToolError::failed("The intelligence module returned no file.");
    return r.files().front();
}

namespace {

std::vector<ParamTuning> chartTuning() {
    using namespace tune;
    // Each entry pairs parameter ids with a function that adjusts how those parameters are
    // offered. The ids have to match the parameters ChartTool declares, here "width" and "height".
    return {
        {{"width"}, [](ParamTune& r) { r.unit("px").slider(16, 4096).presets(pxWidths()); }},
        {{"height"}, [](ParamTune& r) { r.unit("px").slider(16, 4096).presets(pxHeights()); }},
    };
}

}  // namespace

// Runs on kChartsModule. The mode ids are the kinds chart::render knows, and render draws bars for
// an id it does not know, so a mode renamed only here would turn into a bar chart without an
// error. The sample shows the expected text: a header row, then one label and value per line.
ChartTool::ChartTool()
    : IntelligenceTool(
          kChartsModule,
          {.id = ChartTool::kId,
           .title = "Chart maker",
           .symbol = "chart.xyaxis.line",
           .category = ToolCategory::data,
           .summary = "Paste CSV (label, value, \u2026) and get a clean bar, line, area, pie or "
                      "scatter chart as PNG.",
           .keywords = {"chart", "graph", "plot", "bar chart", "line chart", "pie chart",
                        "visualize", "csv chart", "excel chart"},
           .modes = {{"bar", "Bar"},
                     {"line", "Line"},
                     {"area", "Area"},
                     {"pie", "Pie"},
                     {"scatter", "Scatter"}},
           .parameters = {P::text("title", "Title", ""),
                          P::choice("theme", "Theme", {{"light", "Light"}, {"dark", "Dark"}},
                                    "light"),
                          P::number("width", "Width", 1200, 300, 4000, 1),
                          P::number("height", "Height", 700, 200, 4000, 1)},
           .inputKind = InputKind::text(),
           .runsLive = false,
           .sample = "Month,Revenue\nJan,12\nFeb,18\nMar,15\nApr,24\nMay,31",
           .tuning = chartTuning()}) {}

namespace {

std::vector<ParamTuning> brightnessTuning() {
    using namespace tune;
    // The presets lie within the 0 to 100 of the "level" parameter and on its steps of 5, so each
    // is a value the parameter can hold.
    return {
        {{"level"},
         [](ParamTune& r) {
             r.presets({{"Dim", 20}, {"Half", 50}, {"Bright", 80}, {"Max", 100}});
         }},
    };
}

}  // namespace

// "level" is tied to the "set" mode, since "up" and "down" name a direction and not a target. The
// tool takes no input and is marked as acting on the computer, because its effect is a changed
// display and not a result made from some text or file.
BrightnessTool::BrightnessTool()
    : IntelligenceTool({.id = BrightnessTool::kId,
                        .title = "Display brightness",
                        .symbol = "sun.max",
                        .category = ToolCategory::mac,
                        .summary =
                            "Set brightness on the built-in display and on external monitors over "
                            "DDC/CI.",
                        .keywords = {"brightness", "monitor brightness", "external display", "ddc",
                                     "dim", "lunar"},
                        .modes = {{"set", "Set"}, {"up", "Brighter"}, {"down", "Dimmer"}},
                        .parameters = {P::number("level", "Level %", 70, 0, 100, 5,
                                                 std::set<std::string>{"set"})},
                        .inputKind = InputKind::none(),
                        .runsLive = false,
                        .actsOnComputer = true,
                        .tuning = brightnessTuning()}) {}

// Derives from Tool directly, so the defaults and module call of IntelligenceTool::perform do not
// apply here. targetLanguages is passed as a function and not as a finished list, so this
// constructor does not itself look up the twenty titles.
TranslateTool::TranslateTool()
    : Tool({.id = TranslateTool::kId,
            .title = "Translate",
            .symbol = "character.bubble",
            .layouts = {{.kind = ResultLayout::Kind::plain}},
            .category = ToolCategory::ai,
            .summary = "Translate text on-device with Apertium. Language pairs install once with "
                       "apt.",
            .keywords = {"translate", "translation", "language", "spanish", "french", "german",
                         "japanese", "chinese", "hindi"},
            .modes = {{"translate", "Translate"}},
            .parameters = {P::choice("to", "To", targetLanguages, "en")},
            .inputKind = InputKind::text(),
            .runsLive = false,
            .sample = "Where is the nearest train station?"}) {}

namespace {

// A fixed example that reads no picture and ignores the parameters. Only "table" has its own
// wording; "text" and "lines" both end in "text".
std::string ocrPreview(std::string_view mode, const Params&) {
    // The std::string at the front is needed because two character pointers cannot be added.
    return std::string("receipt.jpg → “TOTAL  $42.10 …” as ") +
           (mode == "table" ? "tab-separated table" : "text");
}

}  // namespace

// Built on IntelligenceTool and not on IntelligenceFileTool: its modes yield text, so the
// one-file-in, one-file-out path of process would not fit. "langs" starts out empty, and the last
// argument shows the user which forms it takes.
OCRTool::OCRTool()
    : IntelligenceTool(
          {.id = OCRTool::kId,
           .title = "Text from image (OCR)",
           .symbol = "text.viewfinder",
           .category = ToolCategory::ai,
           .summary = "Recognize text in images and screenshots on-device. 18+ languages.",
           .keywords = {"ocr", "extract text", "image to text", "screenshot text", "scan",
                        "recognize text", "copy text from image"},
           .modes = {{"text", "Plain text"},
                     {"lines", "Lines with confidence"},
                     {"table", "Table (TSV)"}},
           .parameters = {P::choice("level", "Accuracy",
                                    {{"accurate", "Accurate"}, {"fast", "Fast"}}, "accurate"),
                          P::text("langs", "Languages", "", "auto, or en-US, de-DE\u2026")},
           .inputKind = InputKind::files({FileType::image(), FileType::pdf()}, true),
           .preview = ocrPreview}) {}

namespace {

std::string visionPreview(std::string_view mode, const Params&) {
    using namespace preview;
    // The table covers the six modes of VisionImageTool; a mode added there needs a word here.
    std::string word = wordFor(mode, {{"removebg", "cutout"},
                                      {"replacebg", "newbg"},
                                      {"sticker", "sticker"},
                                      {"blurfaces", "blurred"},
                                      {"pixelfaces", "pixelated"},
                                      {"subjectcrop", "subject"}});
    // These two modes leave the area around the subject empty. "replacebg" paints it with a
    // colour, and the remaining modes get no note either.
    bool transparent = mode == "removebg" || mode == "sticker";
    return "portrait.jpg → portrait-" + word + ".png" +
           (transparent ? " (transparent background)" : "");
}

std::vector<ParamTuning> visionTuning() {
    using namespace tune;
    return {
        {{"strength"},
         [](ParamTune& r) {
             // The bounds belong to the upper range: 14 is still recognizable, 15 and the default
             // of 30 are unrecognizable, and 40 is heavily obscured. The stated return type lets
             // literals and assembled strings be returned alike.
             r.caption([](double x) -> R {
                 if (x < 15) return "Faces still recognizable";
                 return x < 40 ? "Faces unrecognizable" : "Heavily obscured";
             });
         }},
        {{"padding"},
         [](ParamTune& r) {
             // One wording serves both modes that use "padding", "subjectcrop" and "sticker".
             r.caption(
                 [](double x) -> R { return "Leaves " + F(x, 2) + "% space around the subject"; });
         }},
    };
}

}  // namespace

// The sets of mode ids after the parameters tie each to the modes it matters for: the colour to
// "replacebg", the strength to the two face modes, the padding to "subjectcrop" and "sticker". A
// renamed mode must change in these sets, in the hints and in visionPreview together. Pictures go
// through IntelligenceFileTool::process, one result file for each.
VisionImageTool::VisionImageTool()
    : IntelligenceFileTool(
          {.id = VisionImageTool::kId,
           .title = "Smart image tools",
           .symbol = "eye",
           .category = ToolCategory::ai,
           .summary = "Remove background, cut out the subject, blur or pixelate faces, auto-crop "
                      "to the subject. On-device.",
           .keywords = {"remove background", "background remover", "remove bg", "cutout", "subject",
                        "transparent", "blur faces", "pixelate faces", "anonymize", "privacy",
                        "smart crop", "sticker"},
           .modes = {{"removebg", "Remove background"},
                     {"replacebg", "Replace background"},
                     {"sticker", "Sticker (outline)"},
                     {"blurfaces", "Blur faces"},
                     {"pixelfaces", "Pixelate faces"},
                     {"subjectcrop", "Crop to subject"}},
           .parameters = {P::text("color", "Background color", "#ffffff", "",
                                  std::set<std::string>{"replacebg"}),
                          P::number("strength", "Strength", 30, 4, 100, 1,
                                    std::set<std::string>{"blurfaces", "pixelfaces"}),
                          P::number("padding", "Padding (%)", 6, 0, 50, 1,
                                    std::set<std::string>{"subjectcrop", "sticker"})},
           .inputKind = images(),
           .hints = {{"sticker", "Cuts out the subject and adds a white outline."},
                     {"subjectcrop", "Crops tightly around the main subject."}},
           .preview = visionPreview,
           .tuning = visionTuning()}) {}

namespace {

std::string upscalePreview(std::string_view mode, const Params&) {
    using namespace preview;
    const std::string m(mode);
    // A mode that is not a whole number counts as 2, so the preview still shows a plausible size.
    long long factor = wholeModeNumber(mode).value_or(2);
    long long w = 0, h = 0;
    // The builtin returns true when the product does not fit. An overflow in the first product
    // skips the second and leaves h at 0, so both sizes are set again below to those of a factor
    // of 2.
    if (__builtin_mul_overflow(400LL, factor, &w) || __builtin_mul_overflow(300LL, factor, &h)) {
        factor = 2;
        w = 800;
        h = 600;
    }
    // The file name carries the mode's text as given, while the sizes come from the number read
    // out of it.
    return "small.png (400 × 300) → small-" + m + "x.png (" + std::to_string(w) + " × " +
           std::to_string(h) + ")";
}

std::vector<ParamTuning> upscaleTuning() {
    using namespace tune;
    return {
        {{"sharpen"},
         [](ParamTune& r) {
             // The bound of 80 lies between the presets: "Natural" at 60 reads as free of halos,
             // 80 still does, and "Crisp" at 120 gets the warning.
             r.presets({{"Off", 0}, {"Natural", 60}, {"Crisp", 120}}).caption([](double x) -> R {
                 // Only exactly 0 counts as off; the smallest step above it, 1, already gets the
                 // next caption.
                 if (x == 0) return "No sharpening";
                 return x <= 80 ? "Restores edge detail without halos"
                                : "Crisp — may show halos on edges";
             });
         }},
        {{"denoise"},
         [](ParamTune& r) {
             // Works like the captions above with a bound of 30: "Light" at 20 smooths noise,
             // while "Strong" at 60 warns of lost texture.
             r.presets({{"Off", 0}, {"Light", 20}, {"Strong", 60}}).caption([](double x) -> R {
                 if (x == 0) return "Keeps all grain";
                 return x <= 30 ? "Smooths compression noise" : "Smooth — may lose fine texture";
             });
         }},
    };
}

}  // namespace

// The mode ids are the factors themselves, and upscalePreview reads them as numbers, so a new mode
// needs a whole number as its id. The defaults, 60 and 20, equal the presets "Natural" and "Light"
// in upscaleTuning; change them together if the tool should keep starting on a preset.
UpscaleTool::UpscaleTool()
    : IntelligenceFileTool(
          {.id = UpscaleTool::kId,
           .title = "Upscale image",
           .symbol = "arrow.up.backward.and.arrow.down.forward",
           .category = ToolCategory::ai,
           .summary = "Enlarge images 2\u20134\u00d7 with Lanczos resampling, edge-aware "
                      "sharpening and denoise. On-device.",
           .keywords = {"upscale", "enlarge", "super resolution", "increase resolution",
                        "make bigger", "enhance", "2x", "4x"},
           .modes = {{"2", "2\u00d7"}, {"3", "3\u00d7"}, {"4", "4\u00d7"}},
           .parameters = {P::number("sharpen", "Sharpen", 60, 0, 200, 1),
                          P::number("denoise", "Denoise", 20, 0, 100, 1)},
           .inputKind = images(),
           .preview = upscalePreview,
           .tuning = upscaleTuning()}) {}

namespace {

// Both modes share this one text. The unused arguments are there to give it the same form as the
// other preview functions.
std::string erasePreview(std::string_view, const Params&) {
    return "photo.png → photo-erased.png (area filled from surroundings)";
}

std::vector<ParamTuning> eraseTuning() {
    using namespace tune;
    return {
        {{"size"},
         [](ParamTune& r) {
             r.caption([](double x) -> R {
                 return "Covers " + F(x, 2) + "% of the shorter side from the corner";
             });
         }},
    };
}

}  // namespace

// EraseTool::area reads these parameters. For "corner" it takes "size" and "corner": at the
// default 12 on a 1000 × 500 picture the stamp is 1.8 × 0.12 × 1000 = 216 wide and 60 high, at x
// 784, y 440. Otherwise it needs exactly four numbers in "rect", and the default gives x 800, y
// 450, width 180, height 40. An unknown corner id is treated as bottom right, the same as the
// default here.
EraseTool::EraseTool()
    : IntelligenceFileTool(
          {.id = EraseTool::kId,
           .title = "Erase area",
           .symbol = "eraser",
           .category = ToolCategory::ai,
           .summary = "Remove a watermark, date stamp, logo or blemish by filling an area from its "
                      "surroundings. Use the screenshot editor\u2019s eraser for freehand.",
           .keywords = {"remove watermark", "eraser", "inpaint", "remove object", "remove text",
                        "remove date stamp", "cleanup"},
           .modes = {{"rect", "Area"}, {"corner", "Corner stamp"}},
           .parameters = {P::text("rect", "Area (x, y, w, h in %)", "80, 90, 18, 8", "",
                                  std::set<std::string>{"rect"}),
                          P::choice("corner", "Corner",
                                    {{"br", "Bottom right"},
                                     {"bl", "Bottom left"},
                                     {"tr", "Top right"},
                                     {"tl", "Top left"}},
                                    "br", std::set<std::string>{"corner"}),
                          P::number("size", "Size %", 12, 2, 50, 1,
                                    std::set<std::string>{"corner"})},
           .inputKind = images(),
           .preview = erasePreview,
           .tuning = eraseTuning()}) {}

namespace {

// Shows the user's own words once there are some. With an empty query it falls back to the phrase
// that the query field also gives as its example, so the preview never shows empty quotes.
std::string semanticPreview(std::string_view, const Params& p) {
    const std::string& query = p["query"];
    return "Documents/ + “" + (query.empty() ? std::string("contract renewal terms") : query) +
           "” → best-matching files, ranked";
}

std::vector<ParamTuning> semanticTuning() {
    using namespace tune;
    // The slider covers 1 to 50 although the parameter allows up to 100, which gives finer control
    // over the usual short lists; the default of 15 lies inside both ranges.
    return {
        {{"top"}, [](ParamTune& r) { r.slider(1, 50); }},
    };
}

}  // namespace

// Takes folders, not single documents. Its only mode is marked as needing a model, and it does not
// run live, so a search is not started again with each change to the query.
SemanticSearch::SemanticSearch()
    : IntelligenceTool(
          {.id = SemanticSearch::kId,
           .title = "Search files by meaning",
           .symbol = "doc.text.magnifyingglass",
           .category = ToolCategory::ai,
           .summary = "Find documents in a folder by what they\u2019re about, not exact words. "
                      "Text, Markdown, PDF, Word, RTF, code. On-device embeddings.",
           .keywords = {"semantic search", "find file", "search documents", "meaning", "similar",
                        "embedding", "ai search"},
           .modes = {{"search", "Search", /*needsModel=*/true}},
           .parameters = {P::text("query", "Looking for", "", "e.g. contract renewal terms"),
                          P::number("top", "Results", 15, 1, 100, 1)},
           .inputKind = InputKind::files({FileType::folder()}, true),
           .runsLive = false,
           .preview = semanticPreview,
           .tuning = semanticTuning()}) {}

namespace {

// The texts are fixed samples, one for each mode of ImageAnalyzer. An id not listed leaves the
// part after the arrow empty, so a new mode needs a line here.
std::string analyzePreview(std::string_view mode, const Params&) {
    std::string rest = mode == "codes"     ? "QR and barcode contents"
                       : mode == "tags"    ? "beach, sunset, people…"
                       : mode == "faces"   ? "2 faces with positions"
                       : mode == "horizon" ? "tilted 2.3° — straighten by −2.3°"
                                           : "";
    return "photo.jpg → " + rest;
}

}  // namespace

// Has no parameters, so the mode alone decides what is done. "tags" is the only mode marked as
// needing a model; the other three are offered without one.
ImageAnalyzer::ImageAnalyzer()
    : IntelligenceTool(
          {.id = ImageAnalyzer::kId,
           .title = "Image analyzer",
           .symbol = "text.magnifyingglass",
           .category = ToolCategory::ai,
           .summary = "Scan QR codes and barcodes in images, tag what\u2019s in a photo, count "
                      "faces, find the horizon. On-device.",
           .keywords = {"scan qr", "read qr", "qr code reader", "barcode reader", "decode qr",
                        "classify", "tags", "what is in this photo", "faces", "horizon"},
           .modes = {{"codes", "Read QR / barcodes"},
                     {"tags", "Describe (tags)", /*needsModel=*/true},
                     {"faces", "Faces"},
                     {"horizon", "Horizon angle"}},
           .inputKind = images(),
           .hints = {{"horizon", "Detects how tilted the horizon is."}},
           .preview = analyzePreview}) {}

namespace {

// "srt" and "vtt" serve as the file extension themselves, giving "memo-subtitles.srt" for the
// first; "text" and "timed" both give "memo-subtitles.txt".
std::string transcribePreview(std::string_view mode, const Params&) {
    const std::string m(mode);
    return "memo.m4a → memo-subtitles." + (mode == "srt" || mode == "vtt" ? m : std::string("txt"));
}

}  // namespace

// Runs on kTranscriptionModule. The ids "srt" and "vtt" double as extensions in transcribePreview,
// so renaming either would also change the file name shown. Films are accepted next to plain
// audio.
TranscribeTool::TranscribeTool()
    : IntelligenceTool(
          kTranscriptionModule,
          {.id = TranscribeTool::kId,
           .title = "Transcribe audio",
           .symbol = "text.bubble",
           .category = ToolCategory::ai,
           .summary = "Speech to text from audio or video files, on-device. Plain text, "
                      "timestamps, or SRT / VTT subtitles.",
           .keywords = {"transcribe", "speech to text", "dictation", "subtitles", "captions", "srt",
                        "vtt", "voice memo", "meeting notes", "whisper"},
           .modes = {{"text", "Text"},
                     {"timed", "With timestamps"},
                     {"srt", "SRT subtitles"},
                     {"vtt", "WebVTT"}},
           .parameters = {P::text("locale", "Language", "",
                                  "auto (system), or en-US, fr-FR\u2026")},
           .inputKind = InputKind::files(
               {FileType::audio(), FileType::movie(), FileType::audiovisualContent()}, false),
           .hints = {{"srt", "Subtitles for video players and YouTube."}},
           .preview = transcribePreview}) {}

// Derives from TextTool, so nothing here sends it to a module. Each layout applies to the modes it
// lists: bars for "detect", a two-column table for "pos" and a list for "sentences"; the other
// four modes name no layout. The sample holds a person, two places, a team and two sentences,
// which gives several modes something to find, while "sentiment" has a sample of its own with
// mixed feelings.
LanguageTool::LanguageTool()
    : TextTool(
          {.id = LanguageTool::kId,
           .title = "Language insights",
           .symbol = "globe",
           .layouts = {{.kind = ResultLayout::Kind::shareBars, .modes = {"detect"}},
                       {.kind = ResultLayout::Kind::table,
                        .modes = {"pos"},
                        .header = {"Word", "Part of speech"}},
                       {.kind = ResultLayout::Kind::list, .modes = {"sentences"}}},
           .category = ToolCategory::ai,
           .summary = "Detect language, sentiment, names / places / organizations, parts of "
                      "speech, lemmas. On-device.",
           .keywords = {"detect language", "what language", "sentiment", "tone", "entities",
                        "names", "nlp", "lemmatize", "pos tagging", "keywords"},
           .modes = {{"detect", "Detect language"},
                     {"sentiment", "Sentiment"},
                     {"entities", "Names, places, orgs"},
                     {"pos", "Parts of speech"},
                     {"lemma", "Lemmatize"},
                     {"keywords", "Keywords"},
                     {"sentences", "Split sentences"}},
           .sample =
               "Ana Silva flew from Lisbon to Tokyo to meet the Lumi design team. The trip was "
               "wonderful.",
           .modeSamples = {
               {"sentiment", "I love how fast this is, but the setup was a bit confusing."}}}) {}

namespace {

std::vector<ParamTuning> speakTuning() {
    using namespace tune;
    return {
        {{"rate"},
         [](ParamTune& r) {
             // The values are percentages with 100 as normal speed, so 150 is one and a half times
             // as fast. The presets stay within the 50 to 200 of "rate" and on its steps of 5.
             r.presets({{"Slow", 75}, {"Normal", 100}, {"Fast", 150}}).caption([](double x) -> R {
                 return F(x, 2) + "% of normal speaking speed";
             });
         }},
    };
}

}  // namespace

// Runs on kSpeakingModule. The voices are passed as a function because they depend on what is
// installed, unlike the fixed modes and the rate. It does not run live, so typing alone does not
// produce audio.
SpeakTool::SpeakTool()
    : IntelligenceTool(kSpeakingModule,
                       {.id = SpeakTool::kId,
                        .title = "Text to speech",
                        .symbol = "speaker.wave.2",
                        .category = ToolCategory::ai,
                        .summary = "Save text as spoken audio using this computer\u2019s voices.",
                        .keywords = {"text to speech", "tts", "read aloud", "voice", "narrate",
                                     "say", "audiobook"},
                        .modes = {{"save", "Save as audio"}},
                        // "System default", the first option, has the empty id; the installed
                        // voices are read only when the options are.
                        .parameters = {P::choice("voice", "Voice", voices, std::string()),
                                       P::number("rate", "Speed %", 100, 50, 200, 5)},
                        .inputKind = InputKind::text(),
                        .runsLive = false,
                        .sample = "Welcome to Quorvant. Everything runs on your computer.",
                        .tuning = speakTuning()}) {}

}  // namespace quorvant
