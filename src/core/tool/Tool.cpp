/*
 * Supplies the behaviour behind the tool contract: category lookup, file acceptance, parameter
 * defaults and ranges, and the run paths of text and per-file tools. A run enters through
 * `perform`, which completes the given parameters with the declared defaults and hands them to the
 * tool's own `run`, `runStream` or `process`. Text runs lay the context's stop token on the thread
 * first, so that loops without a context can see a stop. File runs go on past a failing file and
 * keep its message beside the outputs.
 */
#include "core/tool/Tool.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "core/tool/OutputNaming.hpp"
#include "core/tool/Prompt.hpp"
#include "core/tool/TextRunStop.hpp"
#include "core/util/Quote.hpp"

namespace quorvant {

namespace {

struct CategoryInfo {
    ToolCategory category;
    std::string_view id, title, symbol;
};

// The rows must stand in the order of the ToolCategory enumerators, because `info` uses the
// enumerator's value as the index: `pdf` has the value 4 and picks the fifth row. A row out of
// place would give one category the id and title of another.
constexpr std::array<CategoryInfo, 15> kCategories = {{
    {ToolCategory::text, "text", "Text", "textformat"},
    {ToolCategory::developer, "developer", "Developer", "chevron.left.forwardslash.chevron.right"},
    {ToolCategory::data, "data", "Data", "tablecells"},
    {ToolCategory::images, "images", "Images", "photo"},
    {ToolCategory::pdf, "pdf", "PDF", "doc.richtext"},
    {ToolCategory::design, "design", "Design", "paintpalette"},
    {ToolCategory::files, "files", "Files", "folder"},
    {ToolCategory::utilities, "utilities", "Utilities", "wrench.and.screwdriver"},
    {ToolCategory::business, "business", "Business", "briefcase"},
    {ToolCategory::social, "social", "Social", "bubble.left"},
    {ToolCategory::security, "security", "Security", "lock"},
    {ToolCategory::media, "media", "Media", "play.rectangle"},
    {ToolCategory::career, "career", "Career", "person.text.rectangle"},
    {ToolCategory::mac, "mac", "Computer", "laptopcomputer"},
    {ToolCategory::ai, "ai", "AI", "sparkle"},
}};

const CategoryInfo& info(ToolCategory c) {
    return kCategories[static_cast<std::size_t>(c)];
}

}  // namespace

const std::vector<ToolCategory>& allCategories() {
    // Built on the first call; initialisation of a local static is thread-safe, and the returned
    // reference stays good for later callers.
    static const std::vector<ToolCategory> all = [] {
        std::vector<ToolCategory> v;
        for (const auto& c : kCategories) v.push_back(c.category);
        return v;
    }();
    return all;
}

std::string_view categoryId(ToolCategory c) {
    return info(c).id;
}
std::string_view categoryTitle(ToolCategory c) {
    return info(c).title;
}
std::string_view categorySymbol(ToolCategory c) {
    return info(c).symbol;
}

std::optional<ToolCategory> categoryFromId(std::string_view id) {
    for (const auto& c : kCategories) {
        if (c.id == id) return c.category;
    }
    return std::nullopt;
}

bool Tool::accepts(const Path& file) const {
    InputKind kind = inputKind();
    if (!kind.isFiles()) return false;
    if (isDirectory(file)) {
        // Folders go only to tools that name the folder, directory or item type itself.
        for (const auto& t : kind.types()) {
            if (t == FileType::folder() || t == FileType::directory() || t == FileType::item())
                return true;
        }
        return false;
    }
    FileType type = FileType::forPath(file);
    // Files match by conformance, where folders above match by equality.
    for (const auto& t : kind.types()) {
        if (type.conformsTo(t)) return true;
    }
    return false;
}

std::vector<FileType> Tool::acceptedTypes() const {
    InputKind kind = inputKind();
    return kind.isFiles() ? kind.types() : std::vector<FileType>{};
}

Params Tool::defaultParams() const {
    Params p;
    // With a repeated id the first declaration wins.
    for (const auto& param : parameters()) p.values.emplace(param.id, param.defaultValue);
    return p;
}

// The order matters: given values replace defaults, and `leaveOut` comes last so that an
// undeclared id loses its default too. With defaults a=1 and b=2, given a=5 and b undeclared, the
// result holds a=5 alone and keeps the mark on b.
Params Tool::mergedParams(const Params& given) const {
    Params merged = defaultParams();
    for (const auto& [key, value] : given.values) merged.values[key] = value;
    merged.leaveOut(given.undeclared);
    return merged;
}

// The result refers to either `given` or `storage`, so both must outlive its use. An id in
// `undeclared` counts as settled, since its value was dropped on purpose; otherwise values already
// trimmed for a mode would be merged again.
const Params& Tool::withDefaults(const Params& given, Params& storage) const {
    bool complete = true;
    for (const auto& param : parameters()) {
        if (!given.has(param.id) && !given.undeclared.count(param.id)) {
            complete = false;
            break;
        }
    }
    if (complete) return given;
    storage = mergedParams(given);
    return storage;
}

bool Tool::readsStream(const std::string&) const {
    return false;
}

bool Tool::joinsFiles(const std::string&) const {
    return false;
}

bool ResultLayout::covers(std::string_view mode) const {
    const auto among = [mode](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), mode) != list.end();
    };
    // `except` wins over `modes`: with no modes and except {"b"}, "a" is covered and "b" is not.
    return (modes.empty() || among(modes)) && !among(except);
}

bool Tool::hasMode(const std::string& mode) const {
    for (const auto& m : modes()) {
        if (m.id == mode) return true;
    }
    return false;
}

// An unknown mode gives false, the same as a mode that needs no model; `hasMode` tells them apart.
bool Tool::modeNeedsModel(const std::string& mode) const {
    for (const auto& m : modes()) {
        if (m.id == mode) return m.needsModel;
    }
    return false;
}

// Searches `decl_` and not the virtual `parameters()`, which returns a copy: the reference handed
// out must point into the tool itself. A parameter that only an override of `parameters()`
// supplies is therefore not found. An id of another kind ends in the same throw as an unknown one.
const ToolParameter::Number& Tool::numberRange(const std::string& id) const {
    for (const auto& p : decl_.parameters) {
        if (p.id == id) {
            if (const auto* n = p.numberKind()) return *n;
            break;
        }
    }
    throw std::logic_error(decl_.id + " declares no number parameter \"" + id + "\"");
}

std::int64_t Tool::clampedInteger(const Params& params, const std::string& id) const {
    const auto& range = numberRange(id);
    // The bounds are rounded inwards, so the result never leaves the declared range: 0.5 to 9.5
    // allows 1 to 9, and 12 becomes 9. The range must hold a whole number, as std::clamp needs a
    // low bound that isn't above the high one.
    return std::clamp(params.integer(id), static_cast<std::int64_t>(std::ceil(range.min)),
                      static_cast<std::int64_t>(std::floor(range.max)));
}

std::int64_t Tool::raisedInteger(const Params& params, const std::string& id) const {
    // With a minimum of 0.5, 0 becomes 1 while 500 stays 500. Unreadable text counts as 0 and is
    // raised as well.
    return std::max(params.integer(id), static_cast<std::int64_t>(std::ceil(numberRange(id).min)));
}

TextTool::TextTool(ToolDeclaration declaration, bool needsInput)
    : Tool([&] {
          // Overwrites whatever input kind the declaration carried, so `needsInput` alone decides.
          // This happens before the base is built, because `decl_` can't be changed from here
          // afterwards.
          declaration.inputKind = needsInput ? InputKind::text() : InputKind::none();
          return std::move(declaration);
      }()),
      needsInput_(needsInput) {}

std::string TextTool::run(const std::string& text, const std::string& mode) const {
    return run(text, mode, defaultParams());
}

std::string TextTool::runStream(TextStream& text, const std::string& mode,
                                const Params& params) const {
    // The pieces are joined before converting, since one may end inside a character that `run`
    // needs whole.
    std::string whole;
    char buffer[65536];
    while (const std::size_t n = text.read(buffer, sizeof buffer)) {
        textrun::checkStopped();
        whole.append(buffer, n);
    }
    return run(whole, mode, params);
}

std::size_t StringTextStream::read(char* buffer, std::size_t capacity) {
    // With 10 bytes left and a capacity of 4, successive reads give 4, 4, 2 and then 0. The view
    // doesn't own its text, which must outlive the stream. A capacity of 0 would look like the
    // end.
    const std::size_t n = std::min(capacity, rest_.size());
    rest_.copy(buffer, n);
    rest_.remove_prefix(n);
    return n;
}

ToolResult TextTool::perform(const ToolInput& input, const std::string& mode, const Params& params,
                             const ToolContext& context) const {
    Params storage;
    const Params& merged = withDefaults(params, storage);
    PromptWatch watch;
    // Must stand before the run starts: `checkStopped` in `runStream` answers for this token only
    // while the scope lives.
    const textrun::Scope stopScope(context.stop);
    std::string text;
    try {
        // An input that holds no text, such as a generator's, reaches `run` as an empty string.
        text = input.stream() ? runStream(*input.stream(), mode, merged)
                              : run(input.text(), mode, merged);
    } catch (...) {
        // A search that a stop cut short ends in its layer's own words: the run was stopped.
        context.checkCancelled();
        // Reached only when no stop was requested, and passes the tool's own exception on
        // unchanged.
        throw;
    }
    // A conversion that never looked stops here all the same: a stopped run gives no result.
    context.checkCancelled();
    // The condition is evaluated before either branch moves the text, so the watch sees it intact.
    return watch.returned(text) ? ToolResult::makePrompt(std::move(text))
                                : ToolResult::makeText(std::move(text));
}

namespace {

// A file's failure as a batch reports it: the file's name, ": " and what went wrong, unless that
// names the file already ("“a.pdf” has no pages."), which then says it once.
std::string failureOf(const Path& file, const std::string& message) {
    const std::string name = file.filename().string();
    if (message.find("\u201c" + name + "\u201d") != std::string::npos ||
        message.find(quote::input(name)) != std::string::npos)
        return message;
    // For a.pdf, "No pages." becomes "a.pdf: No pages."
    return name + ": " + message;
}

}  // namespace

ToolResult performEachFile(const ToolInput& input, const ToolContext& context,
                           const std::function<Path(const Path&, const ToolContext&)>& process) {
    const auto& files = input.files();
    if (files.empty()) throw ToolError::invalidInput("Add one or more files.");
    std::vector<Path> outputs;
    std::vector<std::string> failures;
    // A run where no file came through fails as its first file did: a fault of the build stays
    // one, whatever file met it first.
    bool firstIsBuildFault = false;
    const double n = static_cast<double>(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Stands outside the `try`, so a stop seen here ends the whole run. A Cancelled thrown
        // inside file 2 of 5 is first noted as that file's failure, and the run then ends here
        // before file 3.
        context.checkCancelled();
        ToolContext each = context;
        // Without a callback the copy's `progress` stays empty too, so `process` can still tell
        // that nobody listens.
        if (context.progress)
            each.progress = [&context, i, n](double f) {
                // Halfway through the second of four files this reports (1 + 0.5) / 4 = 0.375. The
                // callback borrows `context` and must not be kept beyond the run.
                context.report((static_cast<double>(i) + f) / n);
            };
        try {
            outputs.push_back(process(files[i], each));
        } catch (const std::bad_alloc&) {
            // Running out of memory ends the run, as noting it as a failure would need more
            // memory. This handler must precede the next, which would catch it too.
            throw;
        } catch (const std::exception& e) {
            // Any error of one file, cancellation included, is that file's failure.
            if (failures.empty()) {
                // Null for an exception that isn't a ToolError, which then counts as an ordinary
                // failure.
                const auto* error = dynamic_cast<const ToolError*>(&e);
                firstIsBuildFault = error && error->kind() == ToolError::Kind::buildFault;
            }
            failures.push_back(failureOf(files[i], e.what()));
        }
        // Reported after a failed file too, so the last turn reaches 1.
        context.report(static_cast<double>(i + 1) / n);
    }
    // Each finished turn adds to exactly one of the two lists and there was at least one file, so
    // without outputs `failures.front()` exists.
    if (outputs.empty())
        throw firstIsBuildFault ? ToolError::buildFault(failures.front())
                                : ToolError::failed(failures.front());
    // Failed files leave no gap: three inputs with the second failing give two outputs, so
    // positions don't match the input list.
    ToolResult result = ToolResult::makeFiles(std::move(outputs));
    result.failures = std::move(failures);
    return result;
}

ToolResult EachFileTool::perform(const ToolInput& input, const std::string& mode,
                                 const Params& params, const ToolContext& context) const {
    Params storage;
    // Merged once before the loop, so the files all see the same values.
    const Params& merged = withDefaults(params, storage);
    return performEachFile(input, context, [&](const Path& file, const ToolContext& each) {
        return process(file, mode, merged, each);
    });
}

std::string Command::title() const {
    if (tool->modes().size() == 1) return tool->title();
    if (tool->modeTitlesStandalone()) return mode.title;
    // A tool "Case" with several modes, one titled "Upper", gives "Case: Upper" here.
    return tool->title() + ": " + mode.title;
}

std::string Command::searchText() const {
    // The tool's title is added because a standalone mode title leaves it out.
    std::string text = title() + " " + tool->title();
    for (const auto& k : tool->keywords()) text += " " + k;
    return text;
}

std::string Command::run(const std::string& text) const {
    const auto* textTool = dynamic_cast<const TextTool*>(tool);
    if (!textTool)
        throw ToolError::unavailable("This tool works on files. Open it in the toolbox.");
    // Goes straight to `run` and not through `perform`, so no stop token is laid here and a prompt
    // comes back as plain text.
    return textTool->run(text, mode.id);
}

}  // namespace quorvant
