// The thirteen on-device intelligence tools' declarations. They are light: the catalogue links
// them; recognition, analysis and erasing run in libquorvant-intelligence.so, loaded on the first
// run, which in turn loads the ocr and vision layers only when they are needed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/module/ModuleTool.hpp"
#include "core/module/WorkModules.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

// An intelligence tool that handles its whole input in the module, given the declared defaults
// under the values of the run.
class IntelligenceTool : public ModuleTool {
  public:
    explicit IntelligenceTool(ToolDeclaration declaration);
    // A tool whose work lives in another module of the family.
    IntelligenceTool(std::string module, ToolDeclaration declaration)
        : ModuleTool(std::move(module), std::move(declaration)) {}
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

// A per-file intelligence tool: the loop over files is the tool model's, each file's work is the
// module's.
class IntelligenceFileTool : public EachFileTool, public HandsWorkToModules {
  public:
    using EachFileTool::EachFileTool;
    // The intelligence module, which its files go to.
    std::vector<std::string> otherWorkModules() const override;
    Path process(const Path& file, const std::string& mode, const Params& params,
                 const ToolContext& context) const override;
};

class ChartTool : public IntelligenceTool {
  public:
    static constexpr char kId[] = "chart";
    ChartTool();

    // One plotted value: a row's label, that label read as a number when it is one, the value
    // and the header of its column.
    struct Point {
        std::string label;
        std::optional<double> x;
        double value = 0;
        std::string series;
    };
    // The most values one chart plots.
    static constexpr std::size_t kMaxPoints = 100'000;
    // CSV text (header row first, labels in the first column) to points in row and column order.
    // Throws ToolError.invalidInput with fewer than two rows, without any number, or past
    // kMaxPoints values.
    static std::vector<Point> parse(std::string_view text);
};

class BrightnessTool : public IntelligenceTool {
  public:
    static constexpr char kId[] = "brightness";
    BrightnessTool();
};

// The program's one way to a language model: a seam that tests fill with a fake.
class LanguageModel {
  public:
    virtual ~LanguageModel() = default;
    // Whether the model can answer now.
    virtual bool isAvailable() const = 0;
    // The model's reply to `prompt` under standing `instructions`; throws what the model throws.
    virtual std::string respond(const std::string& instructions, const std::string& prompt) = 0;
};

class WritingTool : public Tool {
  public:
    static constexpr char kId[] = "write";
    WritingTool();

    // The instruction given to the model for each of the thirteen modes.
    static const std::vector<std::pair<std::string, std::string>>& instructions();
    // True when a language model is installed and ready.
    static bool isAvailable();
    // The model's reply, trimmed of white space and newlines. Throws ToolError.unavailable
    // "Needs a local language model." when there is none; the model's own errors pass through.
    static std::string generate(const std::string& instructions, const std::string& prompt);
    // The model `generate` uses; none (the default) means no model is installed.
    static void setModel(std::shared_ptr<LanguageModel> model);

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

// Not a module tool: it runs in the program itself, as Apertium is a program of its own.
class TranslateTool : public Tool {
  public:
    static constexpr char kId[] = "translate";
    TranslateTool();

    // The Apertium mode that translates `source` into `target` (language codes, two or three
    // letters) among the installed `modes` (names such as "eng-spa"); none when none does.
    static std::optional<std::string> installedMode(const std::string& source,
                                                    const std::string& target,
                                                    const std::vector<std::string>& modes);
    // The Debian package of an Apertium pair between the two languages; none when Debian has none.
    static std::optional<std::string> package(const std::string& source, const std::string& target);

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

class OCRTool : public IntelligenceTool {
  public:
    static constexpr char kId[] = "ocr";
    OCRTool();

    // One recognised line: its box in 0…1 of the page, origin at the bottom-left, y upward.
    struct Line {
        std::string text;
        float confidence = 0;
        double x = 0, y = 0, width = 0, height = 0;
        double midX() const { return x + width / 2; }
        double midY() const { return y + height / 2; }
    };

    // The lines' texts in reading order (top to bottom, a row left to right), joined by "\n".
    static std::string text(const std::vector<Line>& lines);
    // Rows of tab-separated cells rebuilt from the lines' positions, joined by "\n".
    static std::string table(const std::vector<Line>& lines);
    // The lines in the order given, each after its confidence as "%3.0f%%  ".
    static std::string listing(const std::vector<Line>& lines);
    // The codes of a "langs" text: split at commas and spaces, empty pieces dropped.
    static std::vector<std::string> languageCodes(const std::string& text);
};

class VisionImageTool : public IntelligenceFileTool {
  public:
    static constexpr char kId[] = "vision";
    VisionImageTool();
};

class UpscaleTool : public IntelligenceFileTool {
  public:
    static constexpr char kId[] = "upscale";
    UpscaleTool();
};

class EraseTool : public IntelligenceFileTool {
  public:
    static constexpr char kId[] = "erase";
    EraseTool();

    struct Area {
        double x = 0, y = 0, width = 0, height = 0;
    };
    // The area to erase in pixels of a width × height image, from the top-left corner. Throws
    // ToolError.invalidInput "Area needs four numbers: x, y, width, height (percent)." when
    // "rect" does not hold exactly four finite numbers.
    static Area area(const std::string& mode, const Params& params, int width, int height);
};

class SemanticSearch : public IntelligenceTool {
  public:
    static constexpr char kId[] = "semantic";
    SemanticSearch();

    // A sentence embedding: how far apart two texts are in meaning, 0 (the same) to 2.
    class Embedding {
      public:
        virtual ~Embedding() = default;
        virtual double distance(const std::string& a, const std::string& b) const = 0;
    };
    // A document's plain text, or none when it cannot be read.
    using Reader = std::function<std::optional<std::string>(const Path&)>;

    // The 23 extensions read as plain UTF-8 text.
    static const std::set<std::string>& textExts();
    // Whether a file is searched: a text extension, or pdf, docx, rtf, doc, odt.
    static bool searched(const Path& file);
    // The text's words in chunks of size ÷ 5 words, at most `max` chunks.
    static std::vector<std::string> chunks(const std::string& text, int size, int max);
    // The report of a search: the documents under `folders` ranked by their best distance to
    // `query` (file name or one of eight chunks), the `top` best (15 for 0 or less) with their
    // similarity, path and matching passage. Cancellation is checked between documents.
    static std::string search(const std::vector<Path>& folders, const std::string& query,
                              std::int64_t top, const Embedding& embedding, const Reader& read,
                              const ToolContext& context);
};

class ImageAnalyzer : public IntelligenceTool {
  public:
    static constexpr char kId[] = "analyze";
    ImageAnalyzer();
};

class TranscribeTool : public IntelligenceTool {
  public:
    static constexpr char kId[] = "transcribe";
    TranscribeTool();

    // One recognised word: its text, start and duration in seconds.
    struct Word {
        std::string text;
        double start = 0;
        double duration = 0;
    };
    // One subtitle cue or timestamped line.
    struct Seg {
        double start = 0;
        double end = 0;
        std::string text;
        bool operator==(const Seg&) const = default;
    };
    // The words grouped into cues: a cue takes the next word while it ends less than 6 seconds
    // after the cue's start, the two texts hold at most 83 characters together and the cue does
    // not end a sentence.
    static std::vector<Seg> segments(const std::vector<Word>& words);
    // "hh:mm:ss" then the separator and three digits of milliseconds.
    static std::string ts(double seconds, const std::string& separator);
    // The text of a mode for at least one word: the words ("text" and unknown modes), one
    // "[time] cue" line per cue ("timed"), or a subtitle file's content ("srt", "vtt").
    static std::string output(const std::vector<Word>& words, const std::string& mode);
    // Whether the recogniser has the language of a "locale" value (trimmed of spaces and
    // tabs; empty means the user's locale): US English only.
    static bool recognizes(std::string_view locale);
};

class LanguageTool : public TextTool {
  public:
    static constexpr char kId[] = "language";
    LanguageTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

class SpeakTool : public IntelligenceTool {
  public:
    static constexpr char kId[] = "speak";
    SpeakTool();
    // "System default" first (the empty id), then the voices installed for the user's language.
    static std::vector<ToolMode> voices();

    enum class Quality { standard = 1, enhanced = 2, premium = 3 };
    struct Voice {
        std::string identifier;
        std::string name;
        std::string language;
        Quality quality = Quality::standard;
    };
    // The options for `voices` whose language code begins with `language`: "System default",
    // then higher quality first and, within one quality, names from Z to A.
    static std::vector<ToolMode> voiceOptions(std::vector<Voice> voices,
                                              const std::string& language);
    // The language code of the user's locale; "en" when it has none.
    static std::string userLanguage();
    // The words per minute for the "rate" percentage: 175 at 100 %, the percentage at least 50
    // (an unreadable or zero rate is 100 %), with no upper limit here.
    static float wordsPerMinute(const Params& params);
    // The file's base name: the first five words of the text's first 40 characters, in lower
    // case, joined by "-"; "speech" when there are none.
    static std::string fileName(std::string_view text);
    // The most characters one run speaks.
    static constexpr std::size_t kMaxCharacters = 1'000'000;
};

}  // namespace quorvant
