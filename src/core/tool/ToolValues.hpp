// The values that travel with one run of any tool: modes, parameters and their values, input,
// result, error and run context.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Path.hpp"
#include "base/ToolError.hpp"
#include "core/tool/TextStream.hpp"
#include "platform/filetypes/FileType.hpp"

namespace quorvant {

// What every view shows beside a mode that needs a model no package here installs.
inline constexpr std::string_view kNeedsModelNote = "needs a model that isn\u2019t installed";

struct ToolMode {
    // Declared with `needsModel` when the mode's work needs a local model that isn't installed:
    // it is shown with kNeedsModelNote, offered last and never offered to run.
    ToolMode(std::string id, std::string title, bool needsModel = false)
        : id(std::move(id)), title(std::move(title)), needsModel(needsModel) {}
    std::string id;
    std::string title;
    bool needsModel = false;
    bool operator==(const ToolMode&) const = default;
};

using ModeSet = std::optional<std::set<std::string>>;

// A declared list, given whole or as a function that finds it. Found once, on first read, by
// whichever thread reads first: building the catalogue then never reads what a run of another
// tool needs (the installed voices, the MIME database). Copies share the list.
template <class T>
class FoundList {
  public:
    FoundList(std::vector<T> items = {}) : state_(std::make_shared<State>()) {
        state_->items = std::move(items);
    }
    explicit FoundList(std::function<std::vector<T>()> find) : state_(std::make_shared<State>()) {
        state_->find = std::move(find);
    }

    const std::vector<T>& get() const {
        if (state_->find) {
            std::call_once(state_->once, [this] { state_->items = state_->find(); });
        }
        return state_->items;
    }

  private:
    struct State {
        // Set only on construction, so reading it needs no lock.
        std::function<std::vector<T>()> find;
        std::once_flag once;
        std::vector<T> items;
    };
    std::shared_ptr<State> state_;
};

struct ToolParameter {
    struct Text {
        std::string placeholder;
    };
    struct Multiline {
        std::string placeholder;
    };
    struct Number {
        double min, max, step;
    };
    struct Choice {
        const std::vector<ToolMode>& options() const { return list.get(); }
        FoundList<ToolMode> list;
    };
    struct Toggle {};
    struct Secret {};
    using Kind = std::variant<Text, Multiline, Number, Choice, Toggle, Secret>;

    ToolParameter(std::string id, std::string title, Kind kind, std::string defaultValue,
                  ModeSet modes = {})
        : id(std::move(id)),
          title(std::move(title)),
          kind(std::move(kind)),
          defaultValue(std::move(defaultValue)),
          modes(std::move(modes)) {}

    static ToolParameter text(std::string id, std::string title, std::string defaultValue,
                              std::string placeholder = {}, ModeSet modes = {});
    static ToolParameter number(std::string id, std::string title, double defaultValue, double min,
                                double max, double step, ModeSet modes = {});
    static ToolParameter toggle(std::string id, std::string title, bool defaultValue,
                                ModeSet modes = {});
    static ToolParameter choice(std::string id, std::string title, std::vector<ToolMode> options,
                                std::optional<std::string> defaultValue = {}, ModeSet modes = {});
    // Options found on first read; the default is given, so declaring them reads nothing.
    static ToolParameter choice(std::string id, std::string title,
                                std::function<std::vector<ToolMode>()> findOptions,
                                std::string defaultValue, ModeSet modes = {});
    static ToolParameter secret(std::string id, std::string title, ModeSet modes = {});

    // Whether the parameter applies in the given mode.
    bool showsIn(const std::string& mode) const { return !modes || modes->count(mode) > 0; }
    const Number* numberKind() const { return std::get_if<Number>(&kind); }

    std::string id;
    std::string title;
    Kind kind;
    std::string defaultValue;
    ModeSet modes;
};

// Parameter values of a run: text by parameter id. Readers never fail, but for an id the run's
// mode doesn't declare (`undeclared`), whose reading is a fault of the build.
class Params {
  public:
    Params() = default;
    explicit Params(std::map<std::string, std::string> values) : values(std::move(values)) {}
    Params(std::initializer_list<std::pair<const std::string, std::string>> values)
        : values(values) {}

    // Reading an absent id gives empty text; reading an undeclared one throws
    // ToolError.buildFault.
    const std::string& operator[](const std::string& id) const;
    // Stores the text, empty text too; nothing is ever removed.
    void set(const std::string& id, std::string value) { values[id] = std::move(value); }

    const std::string& string(const std::string& id) const { return (*this)[id]; }
    // Commas dropped, spaces and tabs trimmed, then the whole text read as a C-locale number; else
    // 0.
    double number(const std::string& id) const;
    // The number rounded half away from zero; 0 when unreadable or not finite, clamped to the
    // range.
    std::int64_t integer(const std::string& id) const;
    // "1", "true", "yes" or "on" in any letter case.
    bool flag(const std::string& id) const;
    bool has(const std::string& id) const { return values.count(id) > 0; }
    // The ids the tool declares for other modes than the run's, dropped from the values: the work
    // of a mode reads only what its declaration lists for it.
    void leaveOut(const std::set<std::string>& ids);

    // A whole number below 10^15 in magnitude without fraction; else the shortest round-trip text.
    static std::string format(double x);
    // Reads a number the way `number` does, from any text.
    static double readNumber(const std::string& text);

    bool operator==(const Params&) const = default;

    std::map<std::string, std::string> values;
    std::set<std::string> undeclared;
};

struct InputKind {
    enum class Kind { files, text, none };
    static InputKind files(std::vector<FileType> types, bool multiple) {
        return InputKind{Kind::files, FoundList<FileType>(std::move(types)), multiple};
    }
    // Types found on first read, for types that need the system's MIME database.
    static InputKind files(std::function<std::vector<FileType>()> findTypes, bool multiple) {
        return InputKind{Kind::files, FoundList<FileType>(std::move(findTypes)), multiple};
    }
    static InputKind text() { return InputKind{Kind::text, {}, false}; }
    static InputKind none() { return InputKind{Kind::none, {}, false}; }
    bool isFiles() const { return kind == Kind::files; }
    const std::vector<FileType>& types() const { return typeList.get(); }

    Kind kind = Kind::none;
    FoundList<FileType> typeList;
    bool multiple = false;
};

class ToolInput {
  public:
    enum class Kind { text, files, none };
    static ToolInput makeText(std::string text) { return ToolInput(std::move(text)); }
    static ToolInput makeFiles(std::vector<Path> files) { return ToolInput(std::move(files)); }
    static ToolInput makeNone() { return ToolInput(std::monostate{}); }
    // Text to be read a piece at a time, for a tool that says it reads streams in this mode. The
    // stream is borrowed: it must outlive the run.
    static ToolInput makeStream(TextStream& stream) { return ToolInput(&stream); }

    // A stream is text too.
    Kind kind() const {
        return value_.index() == 3 ? Kind::text : static_cast<Kind>(value_.index());
    }
    // Empty text unless a text input given whole.
    const std::string& text() const;
    // The stream of a stream input; else null.
    TextStream* stream() const;
    // The empty list unless a files input.
    const std::vector<Path>& files() const;

  private:
    using Value = std::variant<std::string, std::vector<Path>, std::monostate, TextStream*>;
    explicit ToolInput(Value v) : value_(std::move(v)) {}
    Value value_;
};

class ToolResult {
  public:
    enum class Kind { text, image, files };
    static ToolResult makeText(std::string text) { return ToolResult(std::move(text)); }
    // A short sentence in place of a result, asking for what is missing ("Enter a password.").
    static ToolResult makePrompt(std::string text) {
        ToolResult r(std::move(text));
        r.prompt_ = true;
        return r;
    }
    static ToolResult makeImage(std::vector<std::uint8_t> png) {
        return ToolResult(std::move(png));
    }
    static ToolResult makeFiles(std::vector<Path> files) { return ToolResult(std::move(files)); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const std::string& text() const;
    // The text moved out, for a caller that is done with the result.
    std::string takeText() &&;
    const std::vector<std::uint8_t>& image() const;
    const std::vector<Path>& files() const;
    // A text result that is nothing but a prompt or a message about the input, not an answer.
    bool isPrompt() const { return prompt_; }

    // Per-file failures of a run that still wrote something ("name: message"), in input order.
    std::vector<std::string> failures;
    // Sentences about the run shown beside the result, never part of it.
    std::vector<std::string> notices;

  private:
    using Value = std::variant<std::string, std::vector<std::uint8_t>, std::vector<Path>>;
    explicit ToolResult(Value v) : value_(std::move(v)) {}
    Value value_;
    bool prompt_ = false;
};

// Thrown when a run stops because it was cancelled; never a ToolError.
class Cancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "Cancelled."; }
};

struct ToolContext {
    std::optional<Path> outputDirectory;
    std::function<void(double)> progress;
    std::stop_token stop;

    // The output folder, else the user's Downloads folder.
    Path fallbackDirectory() const;
    // A free name "<name>-quorvant.<ext>" in the fallback folder. Creates nothing.
    Path output(const std::string& name, const std::string& ext) const;
    // A free name for an output made from `input`, in the output folder or beside the input.
    Path output(const Path& input, const std::string& suffix, std::optional<std::string> ext) const;

    bool cancelled() const { return stop.stop_requested(); }
    // Throws Cancelled when the run has been asked to stop.
    void checkCancelled() const {
        if (cancelled()) throw Cancelled();
    }
    void report(double fraction) const {
        if (progress) progress(fraction);
    }
};

}  // namespace quorvant
