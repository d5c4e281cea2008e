#include "core/module/ModuleWork.hpp"

#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/module/ModuleSeam.hpp"
#include "core/tool/RunOutputs.hpp"

namespace quorvant {

namespace {

struct Work {
    const char* toolId;
    std::vector<ModeWork> rows;
    // Rows made once the module is loaded, from a table the tool's modes come from as well.
    std::vector<ModeWork> (*makeRows)();
};

// Built during the module's static initialisation, before the loader asks for it.
std::vector<Work>& work() {
    static std::vector<Work> entries;
    return entries;
}

// What the pointers of a handed-back result point into, until the program returns it.
struct Held {
    std::optional<ToolResult> result;
    std::vector<QuorvantBytes> files;
    std::vector<QuorvantBytes> failures;
    std::vector<QuorvantBytes> notices;
    std::vector<Path> publishedPaths;
    std::vector<QuorvantBytes> published;
    std::string message;
};

// The program's streamed input, read through its callback; a read that failed there throws the
// same here, so the work sees the error it would have seen reading the stream itself.
class ProgramStream final : public TextStream {
  public:
    explicit ProgramStream(const QuorvantStream& stream) : stream_(stream) {}

    std::size_t read(char* buffer, std::size_t capacity) override {
        int ended = QUORVANT_OTHER;
        QuorvantBytes message{};
        const std::ptrdiff_t n = stream_.read(stream_.program, buffer, capacity, &ended, &message);
        if (n < 0) seam::rethrow(ended, std::string(seam::view(message)));
        return static_cast<std::size_t>(n);
    }
    std::size_t sizeHint() const override {
        return stream_.size_hint ? stream_.size_hint(stream_.program) : 0;
    }

  private:
    const QuorvantStream& stream_;
};

// The program's stop request becomes this side's own stop source, so work that only asks
// `context.cancelled()` sees it, and so do the stop callbacks of whatever the work hands the token
// to. Declared before the work runs and gone after it: nothing is requested of the source once the
// program has been told to stop calling.
class StopWatch {
  public:
    StopWatch(const QuorvantStop* stop, ToolContext& context)
        : stop_(stop), source_(stop ? std::stop_source() : std::stop_source(std::nostopstate)) {
        if (!stop_) return;
        context.stop = source_.get_token();
        stop_->watch(stop_->program, &requestStop, &source_);
    }
    ~StopWatch() {
        if (stop_) stop_->unwatch(stop_->program);
    }
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

  private:
    static void requestStop(void* source) noexcept {
        static_cast<std::stop_source*>(source)->request_stop();
    }
    const QuorvantStop* stop_;
    std::stop_source source_;
};

ToolInput inputOf(const QuorvantInput& input, std::optional<ProgramStream>& stream) {
    switch (input.kind) {
        case QUORVANT_INPUT_TEXT:
            return ToolInput::makeText(std::string(seam::view(input.text)));
        case QUORVANT_INPUT_FILES: {
            std::vector<Path> files;
            files.reserve(input.file_count);
            for (std::size_t i = 0; i < input.file_count; ++i)
                files.emplace_back(std::string(seam::view(input.files[i])));
            return ToolInput::makeFiles(std::move(files));
        }
        case QUORVANT_INPUT_STREAM:
            return ToolInput::makeStream(stream.emplace(*input.stream));
        default:
            return ToolInput::makeNone();
    }
}

Params paramsOf(const QuorvantRequest& request) {
    std::map<std::string, std::string> values;
    for (std::size_t i = 0; i < request.param_count; ++i) {
        values.emplace(std::string(seam::view(request.params[i].key)),
                       std::string(seam::view(request.params[i].value)));
    }
    Params params(std::move(values));
    std::set<std::string> undeclared;
    for (std::size_t i = 0; i < request.undeclared_count; ++i)
        undeclared.emplace(seam::view(request.undeclared[i]));
    params.leaveOut(undeclared);
    return params;
}

// Every tool's rows, the made ones made; done before the table is handed out, so runs only read.
void makeRows() {
    for (Work& w : work()) {
        if (w.makeRows) {
            w.rows = w.makeRows();
            w.makeRows = nullptr;
        }
    }
}

void list(const std::vector<std::string>& texts, std::vector<QuorvantBytes>& into) {
    into.reserve(texts.size());
    for (const std::string& text : texts) into.push_back(seam::bytes(text));
}

static_assert(static_cast<int>(ToolResult::Kind::text) == QUORVANT_RESULT_TEXT);
static_assert(static_cast<int>(ToolResult::Kind::image) == QUORVANT_RESULT_IMAGE);
static_assert(static_cast<int>(ToolResult::Kind::files) == QUORVANT_RESULT_FILES);

void handOver(Held& held, QuorvantResult& out) {
    const ToolResult& result = *held.result;
    out.kind = static_cast<int>(result.kind());
    out.prompt = result.isPrompt() ? 1 : 0;
    switch (result.kind()) {
        case ToolResult::Kind::text:
            out.bytes = seam::bytes(result.text());
            break;
        case ToolResult::Kind::image:
            out.bytes = {reinterpret_cast<const char*>(result.image().data()),
                         result.image().size()};
            break;
        case ToolResult::Kind::files:
            held.files.reserve(result.files().size());
            for (const Path& file : result.files())
                held.files.push_back(seam::bytes(file.native()));
            break;
    }
    list(result.failures, held.failures);
    list(result.notices, held.notices);
    held.published.reserve(held.publishedPaths.size());
    for (const Path& path : held.publishedPaths)
        held.published.push_back(seam::bytes(path.native()));
    out.files = held.files.data();
    out.file_count = held.files.size();
    out.failures = held.failures.data();
    out.failure_count = held.failures.size();
    out.notices = held.notices.data();
    out.notice_count = held.notices.size();
    out.published = held.published.data();
    out.published_count = held.published.size();
    out.ended = QUORVANT_DONE;
}

void runWork(const QuorvantRequest* request, QuorvantResult* out) noexcept {
    Held* held = nullptr;
    try {
        held = new Held;
        out->module = held;
        const std::string_view id = seam::view(request->tool_id);
        const Work* found = nullptr;
        for (const Work& w : work()) {
            if (id == w.toolId) {
                found = &w;
                break;
            }
        }
        if (!found) {
            throw ToolError::buildFault("This module has no work for \u201c" + std::string(id) +
                                        "\u201d.");
        }
        // A mode the tool declares has its row (the program checks it against the declaration
        // before it asks). Any other mode id goes to the work when one function does every mode,
        // which answers it as the tool's description says (a mode it falls back to, or "Unknown
        // mode"); work split by mode knows no other.
        const std::string mode(seam::view(request->mode));
        ModulePerform perform = nullptr;
        bool hasRow = false;
        for (const ModeWork& row : found->rows) {
            if (mode == row.mode) {
                perform = row.perform;
                hasRow = true;
                break;
            }
        }
        if (!perform) {
            for (const ModeWork& row : found->rows) {
                if (perform && row.perform != perform) throw ToolError::unknownMode(mode);
                perform = row.perform;
            }
        }
        if (!perform) {
            throw ToolError::buildFault("The work of \u201c" + std::string(id) +
                                        "\u201d has no rows.");
        }
        std::optional<ProgramStream> stream;
        const ToolInput input = inputOf(request->input, stream);
        const Params params = paramsOf(*request);
        ToolContext context;
        if (request->output_folder.data) {
            context.outputDirectory.emplace(std::string(seam::view(request->output_folder)));
        }
        if (request->progress) {
            context.progress = [request](double fraction) {
                request->progress(request->progress_program, fraction);
            };
        }
        const StopWatch watch(request->stop, context);
        // The module's own note of what the run publishes: a stop takes it back here, before
        // the program hears that the run was cancelled.
        held->result.emplace(runoutputs::run(
            context.stop,
            [&] {
                try {
                    return perform(input, mode, params, context);
                } catch (const ToolError& e) {
                    // The row sends the mode to this work: one that doesn't know it is a fault
                    // of the build.
                    if (e.kind() != ToolError::Kind::unknownMode || !hasRow) throw;
                    throw ToolError::buildFault("The work of \u201c" + std::string(id) +
                                                "\u201d has no case for its mode \u201c" + mode +
                                                "\u201d.");
                }
            },
            &held->publishedPaths,
            [request](const Path& path) {
                if (request->published)
                    request->published(request->published_program, seam::bytes(path.native()));
            }));
        handOver(*held, *out);
    } catch (...) {
        QuorvantResult failed{};
        failed.module = held;
        if (held) {
            failed.ended = seam::caught(held->message);
            failed.bytes = seam::bytes(held->message);
        } else {
            failed.ended = QUORVANT_OUT_OF_MEMORY;
        }
        *out = failed;
    }
}

void freeResult(QuorvantResult* result) noexcept {
    delete static_cast<Held*>(result->module);
    result->module = nullptr;
}

}  // namespace

ModuleWorkRegistration::ModuleWorkRegistration(const char* toolId,
                                               std::initializer_list<ModeWork> rows) {
    work().push_back({toolId, rows, nullptr});
}

ModuleWorkRegistration::ModuleWorkRegistration(const char* toolId,
                                               std::vector<ModeWork> (*rows)()) {
    work().push_back({toolId, {}, rows});
}

const QuorvantModuleTable* moduleWorkTable() noexcept {
    try {
        struct Lists {
            std::vector<const char*> ids;
            std::vector<std::vector<const char*>> modes;
            std::vector<QuorvantModes> toolModes;
        };
        static const Lists lists = [] {
            makeRows();
            Lists made;
            for (const Work& w : work()) {
                made.ids.push_back(w.toolId);
                std::vector<const char*>& modes = made.modes.emplace_back();
                for (const ModeWork& row : w.rows) modes.push_back(row.mode);
            }
            for (const std::vector<const char*>& modes : made.modes)
                made.toolModes.push_back({modes.size(), modes.data()});
            return made;
        }();
        static const QuorvantModuleTable table{
            {QUORVANT_MODULE_ABI_VERSION, sizeof(QuorvantModuleTable), nullptr},
            lists.ids.size(),
            lists.ids.data(),
            &runWork,
            &freeResult,
            lists.toolModes.data()};
        return &table;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace quorvant
