/*
 * Takes a request through three stages: run cancels the previous one and starts at once or
 * schedules a delayed callback, start hands the work to a worker thread, and publish stores the
 * new state and signals it. The id taken in run travels with the request and is compared with
 * current_ when a callback lands on the main thread, so results of a replaced request fall away.
 * The worker uses captured copies instead of the runner's members and sends progress and outcome
 * back through onMain.
 */
#include "app/toolpage/ToolRunner.hpp"

#include <QPointer>
#include <QTextDocument>

#include "app/OnMain.hpp"
#include "core/headless/Headless.hpp"
#include "core/headless/Runner.hpp"
#include "platform/unicode/Segments.hpp"

namespace quorvant::app {

// Consumes the input: the files are moved out, so it can be called once per RunInput, as the
// rvalue qualifier demands.
headless::Request RunInput::request(Params params) && {
    headless::Request r;
    r.params = std::move(params.values);
    switch (kind) {
        case ToolInput::Kind::text:
            r.text = text.toStdString();
            break;
        case ToolInput::Kind::files:
            r.files = std::move(files);
            break;
        case ToolInput::Kind::none:
            break;
    }
    return r;
}

std::size_t characterCount(const QString& text) {
    // Below U+0300 no character combines with its neighbour except CR LF, so each code unit is one
    // character; anything else goes through the full segmentation.
    bool simple = true;
    for (QChar c : text) {
        // Surrogate halves start at 0xD800, so emoji take the full path too. "a\r\nb" has four
        // code units but three characters, hence the test for CR.
        if (c.unicode() >= 0x300 || c == u'\r') {
            simple = false;
            break;
        }
    }
    if (simple) return static_cast<std::size_t>(text.size());
    return unicode::graphemeCount(text.toStdString());
}

ToolRunner::ToolRunner(Scheduler scheduler, QObject* parent)
    : QObject(parent), schedule_(orTimer(std::move(scheduler))) {}

ToolRunner::~ToolRunner() = default;

void ToolRunner::cancelCurrent() {
    worker_.requestStop();
    // A stop is only a request, and a debounced one may have no thread yet; the new id makes both
    // stale.
    ++current_;
}

void ToolRunner::reset() {
    cancelCurrent();
    working_ = false;
    publish(RunState{});
}

void ToolRunner::run(const Tool& tool, RunInput input, std::string mode, Params params,
                     bool debounce, ChooseVisual chooseVisual) {
    // The wrapper gives its input away on the first call, which suffices because a request reads
    // its source at most once.
    run(
        tool, [input = std::move(input)]() mutable { return std::move(input); }, std::move(mode),
        std::move(params), debounce, std::move(chooseVisual));
}

void ToolRunner::run(const Tool& tool, InputSource input, std::string mode, Params params,
                     bool debounce, ChooseVisual chooseVisual) {
    cancelCurrent();
    const std::uint64_t id = current_;
    working_ = true;
    // When already running, this also clears the previous request's progress fraction.
    if (state_.running() || !debounce) publish(RunState{RunState::Kind::running});
    if (!debounce) {
        start(id, &tool, input(), std::move(mode), std::move(params), std::move(chooseVisual));
        return;
    }
    QPointer<ToolRunner> self(this);
    schedule_(debounceMs, [self, id, tool = &tool, input = std::move(input), mode = std::move(mode),
                           params = std::move(params),
                           chooseVisual = std::move(chooseVisual)]() mutable {
        // Edits at 0, 50 and 90 ms bring callbacks at about 120, 170 and 210 ms; only the last
        // still matches, and the others end without reading the input.
        if (!self || self->current_ != id) return;
        self->start(id, tool, input(), std::move(mode), std::move(params), std::move(chooseVisual));
    });
}

void ToolRunner::start(std::uint64_t id, const Tool* tool, RunInput input, std::string mode,
                       Params params, ChooseVisual chooseVisual) {
    QPointer<ToolRunner> self(this);
    auto progress = [self, id](double fraction) {
        onMain([self, id, fraction] {
            // A debounced run started over a shown outcome never enters the running state, so its
            // progress is dropped and that outcome stays visible.
            if (!self || self->current_ != id || !self->state_.running()) return;
            RunState next{RunState::Kind::running};
            next.fraction = fraction;
            self->publish(std::move(next));
        });
    };
    // The GUI thread never waits for the run: a replaced one is asked to stop and its outcome
    // dropped.
    worker_ = RunThread([self, id, tool, input = std::move(input), mode = std::move(mode),
                         params = std::move(params), progress = std::move(progress),
                         chooseVisual = std::move(chooseVisual), prepare = prepare_,
                         gui = thread()](std::stop_token stop) mutable {
        RunState outcome;
        bool cancelled = false;
        try {
            headless::RunOptions options;
            options.progress = std::move(progress);
            options.stop = stop;
            auto result = std::make_shared<const ToolResult>(
                headless::run(headless::Resolved{tool, std::move(mode)},
                              std::move(input).request(std::move(params)), options)
                    .result);
            outcome.kind = RunState::Kind::done;
            if (result->kind() == ToolResult::Kind::text) {
                outcome.text = QString::fromStdString(result->text());
                outcome.characters = characterCount(outcome.text);
                // Counts newlines plus one: "a\nb\n" gives 3, and empty text gives 1.
                outcome.lines = static_cast<std::size_t>(outcome.text.count(u'\n')) + 1;
                // A view that cannot be chosen leaves the raw text; the run itself succeeded.
                if (chooseVisual) {
                    try {
                        outcome.visual = chooseVisual(result->text());
                    } catch (const std::exception&) {
                    }
                }
                if (prepare && !outcome.visual) outcome.document = prepare(outcome.text);
            }
            outcome.result = std::move(result);
        } catch (const Cancelled&) {
            cancelled = true;
        } catch (const std::exception& e) {
            outcome.kind = RunState::Kind::failed;
            outcome.message = QString::fromStdString(headless::failureText(e));
        }
        // The stop may come after the tool has finished or failed without throwing Cancelled; that
        // outcome is dropped as well.
        if (stop.stop_requested()) cancelled = true;
        if (cancelled) return;
        // Made here, the document belongs to this thread until it is handed over.
        if (outcome.document) outcome.document->moveToThread(gui);
        onMain([self, id, outcome = std::move(outcome)]() mutable {
            // Checked again because a newer request may arrive between the worker's stop check and
            // this callback.
            if (!self || self->current_ != id) return;
            // Cleared before publishing, so slots on stateChanged see working() as false.
            self->working_ = false;
            self->publish(std::move(outcome));
        });
    });
}

void ToolRunner::publish(RunState state) {
    state_ = std::move(state);
    emit stateChanged();
}

}  // namespace quorvant::app
