// The tool contract: the Tool interface and its defaults, text tools, per-file tools,
// categories and commands.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tool/TextStream.hpp"
#include "core/tool/ToolValues.hpp"

namespace quorvant {

enum class ToolCategory {
    text,
    developer,
    data,
    images,
    pdf,
    design,
    files,
    utilities,
    business,
    social,
    security,
    media,
    career,
    mac,
    ai
};

// The 15 categories in listing order.
const std::vector<ToolCategory>& allCategories();
std::string_view categoryId(ToolCategory c);      // "text", "developer" …
std::string_view categoryTitle(ToolCategory c);   // "Text", "Developer" …
std::string_view categorySymbol(ToolCategory c);  // the icon name
// Exactly one of the 15 ids, case-sensitive and untrimmed; else nothing.
std::optional<ToolCategory> categoryFromId(std::string_view id);

// How the result views draw the text result of some of a tool's modes. Plain data: the views
// decide what each kind looks like.
struct ResultLayout {
    enum class Kind {
        list,            // one item per line
        swatches,        // rows of colours
        diff,            // a diff, or plain when there is none
        shareBars,       // "label  12.5%" lines as bars
        countBars,       // "label  count  12.5%" lines as bars
        limitBars,       // "label  used / limit" lines as bars
        table,           // tab- or comma-separated rows
        plain,           // text as it is, never a hero value or rows
        colors,          // a colour and its forms
        contrast,        // a contrast check
        strength,        // a password's strength
        css,             // a CSS snippet drawn as it looks
        typeScale,       // a type scale drawn at its sizes
        markdownInput,   // the Markdown typed in, rendered
        markdownOutput,  // the result, rendered as Markdown
        regexMatches     // the matches highlighted in the input
    };
    Kind kind = Kind::plain;
    std::vector<std::string> modes = {};   // none: every mode…
    std::vector<std::string> except = {};  // …but these
    std::vector<std::string> header = {};  // a table's column titles; none: its first row

    bool covers(std::string_view mode) const;
};

// A text the tool page shows for one of a tool's modes.
struct ModeText {
    std::string mode;
    std::string text;
};

// Parameter values that go with the example input, in the listed modes (none: every mode).
struct SampleValues {
    std::vector<std::string> modes = {};
    std::map<std::string, std::string> values = {};
};

// How some of a tool's number parameters are presented beyond what their titles and bounds say
// (core/guide/ParamTune.hpp): `apply` refines the guide of each listed parameter.
struct ParamTune;
struct ParamTuning {
    std::vector<std::string> params;
    std::function<void(ParamTune&)> apply;
};

// A file tool's one-line picture of what it will do with a mode and parameter values.
using FilePreview = std::function<std::string(std::string_view mode, const Params& params)>;

// The constants a tool declares, in one place per tool type.
struct ToolDeclaration {
    std::string id;
    std::string title;
    // The name of the symbol the tool is drawn with; the app maps it to a shipped icon.
    std::string symbol;
    // Checked in order: the first layout covering a mode that finds its structure in the text.
    std::vector<ResultLayout> layouts;
    ToolCategory category = ToolCategory::text;
    std::string summary;
    std::vector<std::string> keywords;
    std::vector<ToolMode> modes;
    std::vector<ToolParameter> parameters;
    InputKind inputKind = InputKind::none();
    bool modeTitlesStandalone = false;
    std::optional<bool> runsLive;  // absent: live unless the tool takes files
    // The tool's work acts on this computer itself (power, windows, other programs, the clipboard
    // history), so walks over every tool leave its runs out.
    bool actsOnComputer = false;
    // The tool that does this text tool's work on files, by its id ("hash": "filehash"); a run
    // given files points to it. Empty when there is none.
    std::string fileVersion = {};
    // What the tool page offers before anything is typed: the example input (a mode's own wins;
    // an empty one means none in that mode), the values that go with it and a sentence per mode.
    std::string sample = {};
    std::vector<ModeText> modeSamples = {};
    std::vector<SampleValues> sampleValues = {};
    std::vector<ModeText> hints = {};
    FilePreview preview = {};
    // Checked in order: the first entry listing a parameter applies to it.
    std::vector<ParamTuning> tuning = {};
    // Its page keeps the last results to go back to; a generator offers "Generate new".
    bool keepsHistory = false;
    bool generatesAgain = false;
    // Its file page shows the first file's result before anything is saved.
    bool previewsResult = false;
    // Its file page warns when a result comes out larger than the original.
    bool warnsWhenLarger = false;
};

class Tool {
  public:
    explicit Tool(ToolDeclaration declaration) : decl_(std::move(declaration)) {}
    virtual ~Tool() = default;
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    const std::string& id() const { return decl_.id; }
    const std::string& title() const { return decl_.title; }
    const std::string& symbol() const { return decl_.symbol; }
    const std::vector<ResultLayout>& layouts() const { return decl_.layouts; }
    ToolCategory category() const { return decl_.category; }
    const std::string& summary() const { return decl_.summary; }
    const std::vector<std::string>& keywords() const { return decl_.keywords; }
    virtual std::vector<ToolMode> modes() const { return decl_.modes; }
    virtual std::vector<ToolParameter> parameters() const { return decl_.parameters; }
    virtual InputKind inputKind() const { return decl_.inputKind; }
    bool modeTitlesStandalone() const { return decl_.modeTitlesStandalone; }
    bool runsLive() const { return decl_.runsLive.value_or(!inputKind().isFiles()); }
    bool actsOnComputer() const { return decl_.actsOnComputer; }
    const std::string& fileVersion() const { return decl_.fileVersion; }
    const std::string& sample() const { return decl_.sample; }
    const std::vector<ModeText>& modeSamples() const { return decl_.modeSamples; }
    const std::vector<SampleValues>& sampleValues() const { return decl_.sampleValues; }
    const std::vector<ModeText>& hints() const { return decl_.hints; }
    const FilePreview& preview() const { return decl_.preview; }
    const std::vector<ParamTuning>& tuning() const { return decl_.tuning; }
    bool keepsHistory() const { return decl_.keepsHistory; }
    bool generatesAgain() const { return decl_.generatesAgain; }
    bool previewsResult() const { return decl_.previewsResult; }
    bool warnsWhenLarger() const { return decl_.warnsWhenLarger; }

    // Runs the tool synchronously on the caller's thread; throws ToolError, or Cancelled when
    // the context's stop token fires.
    virtual ToolResult perform(const ToolInput& input, const std::string& mode,
                               const Params& params, const ToolContext& context) const = 0;

    // Tools that can work through their text a piece at a time say so; a runner then hands them a
    // stream input instead of reading all of standard input into memory first.
    virtual bool readsStream(const std::string& mode) const;

    // Modes that make one output of all their files say so: a file among them the tool can't open
    // then fails the run before anything is written, where an output without it would pass for
    // the whole.
    virtual bool joinsFiles(const std::string& mode) const;

    // Whether one file (or folder) can be given to this tool.
    bool accepts(const Path& file) const;
    std::vector<FileType> acceptedTypes() const;
    Params defaultParams() const;
    // The defaults with the given values laid over them.
    Params mergedParams(const Params& given) const;
    // `given` itself when it already holds every declared parameter (a runner merged it), else
    // the merge, kept in `storage`.
    const Params& withDefaults(const Params& given, Params& storage) const;
    // True when the tool declares this mode id.
    bool hasMode(const std::string& mode) const;
    // True when this mode is declared as needing a model that isn't installed.
    bool modeNeedsModel(const std::string& mode) const;

    // The declaration is the one source of a number parameter's bounds. The whole-number reading
    // of parameter `id` (Params::integer) kept inside the declared range…
    std::int64_t clampedInteger(const Params& params, const std::string& id) const;
    // …or only raised to the declared minimum, for values the tool takes above the range as they
    // are. Both throw std::logic_error when `id` is not a declared number parameter.
    std::int64_t raisedInteger(const Params& params, const std::string& id) const;
    // The declared range of number parameter `id`; throws std::logic_error when there is none.
    const ToolParameter::Number& numberRange(const std::string& id) const;

  protected:
    const ToolDeclaration& declaration() const { return decl_; }

  private:
    ToolDeclaration decl_;
};

// A tool that turns text into text.
class TextTool : public Tool {
  public:
    // `needsInput` false makes a generator: its input kind is none.
    explicit TextTool(ToolDeclaration declaration, bool needsInput = true);

    bool needsInput() const { return needsInput_; }
    virtual std::string run(const std::string& text, const std::string& mode,
                            const Params& params) const = 0;
    // `run` with the tool's default parameters.
    std::string run(const std::string& text, const std::string& mode) const;

    // The default reads the whole stream and calls `run`.
    virtual std::string runStream(TextStream& text, const std::string& mode,
                                  const Params& params) const;

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;

  private:
    bool needsInput_;
};

// A tool that writes one new file (or folder) for each input file.
// Runs `process` over every file in turn, each with a context whose progress reports within that
// file's share of the run. Failures of some files travel with the result in `failures`; when every
// file fails the first failure is thrown.
ToolResult performEachFile(const ToolInput& input, const ToolContext& context,
                           const std::function<Path(const Path&, const ToolContext&)>& process);

class EachFileTool : public Tool {
  public:
    using Tool::Tool;

    // Works on one file and returns what it wrote, named through OutputNaming.
    virtual Path process(const Path& file, const std::string& mode, const Params& params,
                         const ToolContext& context) const = 0;

    // Runs `process` over every file in turn. Failures of some files travel with the result in
    // `failures`; when every file fails the first failure is thrown.
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

// A tool together with one of its modes.
struct Command {
    const Tool* tool;
    ToolMode mode;

    std::string id() const { return tool->id() + "." + mode.id; }
    bool needsModel() const { return mode.needsModel; }
    std::string title() const;
    std::string searchText() const;
    // Runs a text tool in this mode with its default parameters.
    std::string run(const std::string& text) const;
};

}  // namespace quorvant
