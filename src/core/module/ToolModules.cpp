/*
 * Lends a run's values to a module as plain C structs and turns what comes back into the program's
 * own types. A run looks up and checks the module's table, fills a request with pointers into the
 * caller's values and local lists, calls the table's `run`, then either throws the reported ending
 * again or copies the result out. The request owns nothing, so what it points at must stay alive
 * and unmoved until `run` returns. The bridges let the module call back during the run, and
 * exceptions are caught before they reach the C side.
 */
#include "core/module/ToolModules.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

#include "base/ModuleLoader.hpp"
#include "base/PublishedItems.hpp"
#include "core/module/ModuleSeam.hpp"
#include "core/tool/RunOutputs.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

namespace {

std::string quoted(const std::string& name) {
    return "\u201c" + name + "\u201d";
}

// A streamed input lent to the module, which reads it through here; what the stream throws goes
// back as an ending the module throws again on its side.
class StreamBridge {
  public:
    // The C struct carries this object's own address as its `self`, so the bridge must stay where
    // it was made; the deleted copies rule out moves as well.
    explicit StreamBridge(TextStream& stream) : stream_(stream), c_{this, &read, &sizeHint} {}
    StreamBridge(const StreamBridge&) = delete;
    StreamBridge& operator=(const StreamBridge&) = delete;
    const QuorvantStream* get() const { return &c_; }

  private:
    // Gives the number of bytes read, or -1 after a throw, with the kind of ending in `ended` and
    // its text in `message`. The text is kept in the bridge, not in a local, so it still exists
    // once this call has returned.
    static std::ptrdiff_t read(void* self, char* buffer, std::size_t capacity, int* ended,
                               QuorvantBytes* message) noexcept {
        auto& bridge = *static_cast<StreamBridge*>(self);
        try {
            return static_cast<std::ptrdiff_t>(bridge.stream_.read(buffer, capacity));
        } catch (...) {
            *ended = seam::caught(bridge.message_);
            *message = seam::bytes(bridge.message_);
            return -1;
        }
    }
    static std::size_t sizeHint(void* self) noexcept {
        try {
            return static_cast<StreamBridge*>(self)->stream_.sizeHint();
        } catch (...) {
            // An exception leaving a noexcept function would end the process, so a failing hint
            // becomes 0.
            return 0;
        }
    }

    TextStream& stream_;
    std::string message_;
    QuorvantStream c_;
};

// The run's stop token as the module sees it: a stop callback on the token calls the module's own
// stop while the module watches. The lock makes `unwatch` wait for a stop being delivered, so the
// module's stop source is never reached after its run.
class StopBridge {
  public:
    // With a stop already requested, making the callback runs Requested at once, before the module
    // watches: `stop_` is still null, so only `stopped_` is set and `watch` delivers it later.
    explicit StopBridge(const std::stop_token& token)
        : c_{this, &watch, &unwatch}, callback_(token, Requested{this}) {}
    StopBridge(const StopBridge&) = delete;
    StopBridge& operator=(const StopBridge&) = delete;
    const QuorvantStop* get() const { return &c_; }

  private:
    struct Requested {
        StopBridge* self;
        void operator()() const noexcept {
            // Held while the module's stop runs, and the mutex isn't recursive: that stop must not
            // call `watch` or `unwatch` on the same thread, or it would wait for itself.
            std::lock_guard lock(self->mutex_);
            self->stopped_ = true;
            if (self->stop_) self->stop_(self->module_);
        }
    };
    static void watch(void* self, void (*stop)(void*), void* module) noexcept {
        auto& bridge = *static_cast<StopBridge*>(self);
        std::lock_guard lock(bridge.mutex_);
        bridge.stop_ = stop;
        bridge.module_ = module;
        // A stop that came before the module began to watch would otherwise be lost, as the
        // callback fires only once.
        if (bridge.stopped_) stop(module);
    }
    static void unwatch(void* self) noexcept {
        auto& bridge = *static_cast<StopBridge*>(self);
        std::lock_guard lock(bridge.mutex_);
        bridge.stop_ = nullptr;
        bridge.module_ = nullptr;
    }

    std::mutex mutex_;
    bool stopped_ = false;
    void (*stop_)(void*) = nullptr;
    void* module_ = nullptr;
    QuorvantStop c_;
    // Last: it may call Requested while being made, and must be gone before the rest.
    std::stop_callback<Requested> callback_;
};

// Progress is only shown: a listener that fails leaves the run going.
void reportProgress(void* context, double fraction) noexcept {
    // `context` is the ToolContext that `perform` put into `progress_program`.
    try {
        static_cast<const ToolContext*>(context)->report(fraction);
    } catch (...) {
    }
}

// Makes strings of the program's own, since the module's memory goes back to it through
// `free_result` when the run's result has been read.
std::vector<std::string> texts(const QuorvantBytes* list, std::size_t count) {
    std::vector<std::string> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.emplace_back(seam::view(list[i]));
    return out;
}

// Must run before `free_result`, because it reads the module's memory. The kind picks how the main
// value is built; failures, notices and published names are then taken over for every kind.
ToolResult resultOf(const QuorvantResult& done) {
    ToolResult result = [&done] {
        switch (done.kind) {
            case QUORVANT_RESULT_IMAGE: {
                const auto* png = reinterpret_cast<const std::uint8_t*>(done.bytes.data);
                return ToolResult::makeImage(std::vector<std::uint8_t>(png, png + done.bytes.size));
            }
            case QUORVANT_RESULT_FILES: {
                std::vector<Path> files;
                files.reserve(done.file_count);
                for (std::size_t i = 0; i < done.file_count; ++i)
                    files.emplace_back(std::string(seam::view(done.files[i])));
                return ToolResult::makeFiles(std::move(files));
            }
            // Any kind other than image or files is read as text, and `prompt` decides which of
            // the two text results it becomes.
            default: {
                std::string text(seam::view(done.bytes));
                return done.prompt ? ToolResult::makePrompt(std::move(text))
                                   : ToolResult::makeText(std::move(text));
            }
        }
    }();
    result.failures = texts(done.failures, done.failure_count);
    result.notices = texts(done.notices, done.notice_count);
    // What the module published belongs to the run here too: a stop later in it takes it back.
    for (std::size_t i = 0; i < done.published_count; ++i)
        runoutputs::note(Path(std::string(seam::view(done.published[i]))));
    return result;
}

}  // namespace

const QuorvantModuleTable& ToolModules::find(const std::string& family, const std::string& toolId) {
    // A module of tools has a table; a module behind a platform layer exports functions only.
    if (auto tableOf = reinterpret_cast<QuorvantModuleTableFunction>(
            ModuleLoader::shared().optionalSymbol(family, QUORVANT_MODULE_TABLE_SYMBOL))) {
        // The checks go from the outside in: a null table first, then the header, and only then
        // the fields behind it, whose layout is known once version and size both match.
        const QuorvantModuleTable* table = tableOf();
        if (!table) throw ToolError::buildFault("The " + quoted(family) + " module is damaged.");
        if (table->header.abi_version != QUORVANT_MODULE_ABI_VERSION ||
            table->header.size != sizeof(QuorvantModuleTable)) {
            throw ToolError::buildFault("The " + quoted(family) +
                                        " module couldn\u2019t be loaded: it was built for "
                                        "another version of Quorvant.");
        }
        for (std::size_t i = 0; i < table->tool_count; ++i) {
            if (toolId == table->tool_ids[i]) return *table;
        }
    }
    // Reached both when the module exports no table and when its table doesn't list the tool.
    throw ToolError::buildFault("The " + quoted(family) + " module has no work for " +
                                quoted(toolId) + ".");
}

namespace {

// A name the module's run has just published, noted for an end of the process that can't wait for
// the run to come back (base/PublishedItems.hpp).
void notePublished(void*, QuorvantBytes path) noexcept {
    // Called while the work is still running, unlike the `published` list in the result, which
    // `resultOf` reads after it has ended.
    try {
        published::note(Path(std::string(seam::view(path))));
    } catch (...) {
    }
}

}  // namespace

// Applies the same table checks as `find`, but a missing, null or mismatched table gives an empty
// list here instead of a ToolError.
std::vector<std::string> ToolModules::tools(const std::string& family) {
    std::vector<std::string> ids;
    if (auto tableOf = reinterpret_cast<QuorvantModuleTableFunction>(
            ModuleLoader::shared().optionalSymbol(family, QUORVANT_MODULE_TABLE_SYMBOL))) {
        const QuorvantModuleTable* table = tableOf();
        if (table && table->header.abi_version == QUORVANT_MODULE_ABI_VERSION &&
            table->header.size == sizeof(QuorvantModuleTable))
            for (std::size_t i = 0; i < table->tool_count; ++i)
                ids.emplace_back(table->tool_ids[i]);
    }
    return ids;
}

std::vector<std::string> ToolModules::modes(const std::string& family, const std::string& toolId) {
    // `find` throws for a tool the module doesn't list, so an empty answer means a listed tool
    // without rows. `tool_modes` runs parallel to `tool_ids`: the same index belongs to the same
    // tool.
    const QuorvantModuleTable& table = find(family, toolId);
    std::vector<std::string> modes;
    for (std::size_t i = 0; i < table.tool_count; ++i) {
        if (toolId != table.tool_ids[i]) continue;
        const QuorvantModes& rows = table.tool_modes[i];
        for (std::size_t j = 0; j < rows.count; ++j) modes.emplace_back(rows.ids[j]);
    }
    return modes;
}

ToolResult ToolModules::perform(const std::string& family, const Tool& tool, const ToolInput& input,
                                const std::string& mode, const Params& params,
                                const ToolContext& context) {
    // A mode id the tool doesn't declare is the work's to answer (some tools fall back to a mode
    // of theirs), with every value given: no declaration says which it reads.
    if (!tool.hasMode(mode)) return perform(family, tool.id(), input, mode, params, context);
    const std::vector<std::string> rows = modes(family, tool.id());
    if (std::find(rows.begin(), rows.end(), mode) == rows.end())
        throw ToolError::buildFault("The work of \u201c" + tool.id() +
                                    "\u201d has no row for its mode \u201c" + mode + "\u201d.");
    // Collects first, then takes back. If "size" is declared once for mode A and once for mode B,
    // a run in B adds it through the first declaration and the second loop removes it again, so
    // its value is kept.
    std::set<std::string> otherModes;
    for (const ToolParameter& p : tool.parameters())
        if (!p.showsIn(mode)) otherModes.insert(p.id);
    // A parameter declared twice, once for this mode, is read in it.
    for (const ToolParameter& p : tool.parameters())
        if (p.showsIn(mode)) otherModes.erase(p.id);
    if (otherModes.empty()) return perform(family, tool.id(), input, mode, params, context);
    // The caller's values are const and stay whole; the ids are left out of a copy.
    Params declared = params;
    declared.leaveOut(otherModes);
    return perform(family, tool.id(), input, mode, declared, context);
}

ToolResult ToolModules::perform(const std::string& family, const std::string& toolId,
                                const ToolInput& input, const std::string& mode,
                                const Params& params, const ToolContext& context) {
    const QuorvantModuleTable& table = find(family, toolId);

    // Zeroed, so that whatever isn't set below, such as the output folder, progress or stop,
    // reaches the module as null.
    QuorvantRequest request{};
    request.tool_id = seam::bytes(toolId);
    request.mode = seam::bytes(mode);
    std::vector<QuorvantPair> pairs;
    pairs.reserve(params.values.size());
    // Bound by reference so the bytes refer to the strings inside `params`; a copy made by the
    // loop would be gone after each turn. `data()` is taken only once the list is full, since
    // growing it could move the pairs.
    for (const auto& [key, value] : params.values)
        pairs.push_back({seam::bytes(key), seam::bytes(value)});
    request.params = pairs.data();
    request.param_count = pairs.size();
    std::vector<QuorvantBytes> undeclared;
    undeclared.reserve(params.undeclared.size());
    for (const std::string& id : params.undeclared) undeclared.push_back(seam::bytes(id));
    request.undeclared = undeclared.data();
    request.undeclared_count = undeclared.size();

    // Declared outside the switch because the request points into both until `run` returns. The
    // optional builds the bridge in place, as it can't be moved.
    std::vector<QuorvantBytes> files;
    std::optional<StreamBridge> stream;
    switch (input.kind()) {
        case ToolInput::Kind::text:
            if (TextStream* given = input.stream()) {
                request.input.kind = QUORVANT_INPUT_STREAM;
                request.input.stream = stream.emplace(*given).get();
            } else {
                request.input.kind = QUORVANT_INPUT_TEXT;
                request.input.text = seam::bytes(input.text());
            }
            break;
        case ToolInput::Kind::files:
            files.reserve(input.files().size());
            for (const Path& file : input.files()) files.push_back(seam::bytes(file.native()));
            request.input.kind = QUORVANT_INPUT_FILES;
            request.input.files = files.data();
            request.input.file_count = files.size();
            break;
        case ToolInput::Kind::none:
            request.input.kind = QUORVANT_INPUT_NONE;
            break;
    }
    if (context.outputDirectory)
        request.output_folder = seam::bytes(context.outputDirectory->native());
    if (context.progress) {
        request.progress = &reportProgress;
        // The C field is a plain `void*`; `reportProgress` casts it back to const, so the context
        // isn't changed through it.
        request.progress_program = const_cast<ToolContext*>(&context);
    }
    // Outlives the call to `run`. A token that can never be stopped needs no bridge, and the
    // request's `stop` stays null.
    std::optional<StopBridge> stop;
    if (context.stop.stop_possible()) request.stop = stop.emplace(context.stop).get();
    request.published = &notePublished;

    QuorvantResult done{};
    table.run(&request, &done);
    // Hands the result back to the module that made it on every way out, including a throw from
    // the lines below. The returned value is complete before this destructor runs.
    struct Returned {
        const QuorvantModuleTable& table;
        QuorvantResult& done;
        ~Returned() { table.free_result(&done); }
    } returned{table, done};
    // For an ending other than done, `bytes` holds its message. It is copied into a string first,
    // since the throw unwinds through `returned` and frees the original.
    if (done.ended != QUORVANT_DONE) seam::rethrow(done.ended, std::string(seam::view(done.bytes)));
    return resultOf(done);
}

}  // namespace quorvant
