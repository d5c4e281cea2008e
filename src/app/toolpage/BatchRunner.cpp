/*
 * Works through a batch as a chain of events rather than a loop. run() fills the queue and posts
 * next() for index 0; next() marks a file running and hands copies of what it needs to a worker,
 * and the worker's outcome, posted back to the GUI thread, stores the status and calls next() for
 * the following index. The statuses change on the GUI thread alone. Each posted step carries the
 * generation it was started under and does nothing once run() or reset() has moved on to another.
 */
#include "app/toolpage/BatchRunner.hpp"

#include <QPointer>

#include "app/OnMain.hpp"
#include "core/headless/Headless.hpp"
#include "core/headless/Runner.hpp"

namespace quorvant::app {

BatchRunner::BatchRunner(QObject* parent) : QObject(parent) {}

BatchRunner::~BatchRunner() = default;

void BatchRunner::run(const Tool& tool, std::vector<Path> files, std::string mode, Params params) {
    // This only asks; it doesn't wait. The old worker may still finish later, and its outcome is
    // dropped because the generation changes on the next line.
    worker_.requestStop();
    ++generation_;
    stopRequested_ = false;
    order_.clear();
    status_.clear();
    for (auto& f : files) {
        // emplace refuses a path already in the map, so a, b, a gives the order a, b. The map gets
        // its copy before the path is moved into the order.
        if (status_.emplace(f, Status::queued()).second) order_.push_back(std::move(f));
    }
    active_ = true;
    tool_ = &tool;
    mode_ = std::move(mode);
    params_ = std::move(params);
    emit changed();
    // The first file starts from the event loop, as every later one does after its predecessor.
    QPointer<BatchRunner> self(this);
    // Taken by value: if run() or reset() is called again before the event loop gets to the posted
    // call, the numbers differ and next() returns at once.
    const std::uint64_t generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [self, generation] {
            if (self) self->next(generation, 0);
        },
        Qt::QueuedConnection);
}

// The generation stays, which lets the outcome of the file in progress still land. The next() that
// follows it sees the stop request and starts nothing more.
void BatchRunner::cancel() {
    worker_.requestStop();
    stopRequested_ = true;
    active_ = false;
    for (const auto& f : order_) {
        Status& s = status_[f];
        if (s.kind == Status::Kind::running) s = Status::queued();
    }
    emit changed();
}

// Unlike cancel(), this raises the generation, so an outcome still under way finds no batch to
// land in.
void BatchRunner::reset() {
    worker_.requestStop();
    ++generation_;
    stopRequested_ = true;
    active_ = false;
    order_.clear();
    status_.clear();
    emit changed();
}

std::optional<BatchRunner::Status> BatchRunner::status(const Path& file) const {
    auto it = status_.find(file);
    if (it == status_.end()) return std::nullopt;
    return it->second;
}

void BatchRunner::set(const Path& file, Status status) {
    status_[file] = std::move(status);
    emit changed();
}

void BatchRunner::next(std::uint64_t generation, std::size_t index) {
    if (generation != generation_) return;
    // An empty batch ends here on its first step, since index 0 is already past the end. After
    // cancel() the batch is inactive already and no second signal is sent.
    if (stopRequested_ || index >= order_.size()) {
        if (active_) {
            active_ = false;
            emit changed();
        }
        return;
    }
    // A copy, because the callbacks below outlive this call and the order may be replaced
    // meanwhile.
    const Path file = order_[index];
    set(file, Status::running());
    QPointer<BatchRunner> self(this);
    // Called on the worker, so it only posts; the batch is looked at once the call is back on the
    // GUI thread.
    auto progress = [self, generation, file](double fraction) {
        onMain([self, generation, file, fraction] {
            if (!self || self->generation_ != generation) return;
            auto it = self->status_.find(file);
            // A report that arrives after cancel() finds the file queued and must not turn it back
            // to running.
            if (it == self->status_.end() || it->second.kind != Status::Kind::running) return;
            self->set(file, Status::running(fraction));
        });
    };
    // No output folder: results land beside their input files. The GUI thread never waits for a
    // file; Stop asks it to stop.
    worker_ =
        RunThread([self, generation, index, file, tool = tool_, mode = mode_, params = params_,
                   progress = std::move(progress)](std::stop_token stop) mutable {
            Status outcome;
            try {
                headless::Request request;
                // One request per file, so an error ends this file alone and the chain goes on to
                // the next.
                request.files = {file};
                request.params = std::move(params.values);
                headless::RunOptions options;
                options.progress = std::move(progress);
                options.stop = stop;
                const ToolResult result = headless::run(headless::Resolved{tool, std::move(mode)},
                                                        std::move(request), options)
                                              .result;
                if (result.kind() == ToolResult::Kind::files && !result.files().empty())
                    outcome = Status::done(result.files().front());
                else
                    outcome = Status::failed(QStringLiteral("No file was produced"));
            } catch (const Cancelled&) {
                outcome = Status::queued();
            } catch (const std::exception& e) {
                // A per-file tool reports its own cancellation as that file's failure; a file
                // that ended because Stop reached it is not failed but back in the queue.
                outcome = stop.stop_requested()
                              ? Status::queued()
                              : Status::failed(QString::fromStdString(headless::failureText(e)));
            }
            onMain([self, generation, index, file, outcome = std::move(outcome)] {
                if (!self || self->generation_ != generation) return;
                // The outcome is stored before the next file starts, so listeners see this one
                // finished first.
                self->set(file, outcome);
                self->next(generation, index + 1);
            });
        });
}

// Failed files count as finished too.
std::size_t BatchRunner::finished() const {
    std::size_t n = 0;
    for (const auto& f : order_) {
        auto it = status_.find(f);
        if (it != status_.end() &&
            (it->second.kind == Status::Kind::done || it->second.kind == Status::Kind::failed))
            ++n;
    }
    return n;
}

std::vector<std::pair<Path, Path>> BatchRunner::succeeded() const {
    std::vector<std::pair<Path, Path>> out;
    for (const auto& f : order_) {
        auto it = status_.find(f);
        if (it != status_.end() && it->second.kind == Status::Kind::done)
            out.emplace_back(f, it->second.output);
    }
    return out;
}

std::size_t BatchRunner::failures() const {
    std::size_t n = 0;
    for (const auto& f : order_) {
        auto it = status_.find(f);
        if (it != status_.end() && it->second.kind == Status::Kind::failed) ++n;
    }
    return n;
}

// The mean over the files, where done and failed count 1 and queued 0. With one done, one failed,
// one running without a report and one queued, it is (1 + 1 + 0.15 + 0) / 4 = 0.5375.
double BatchRunner::progress() const {
    if (order_.empty()) return 0;
    double sum = 0;
    for (const auto& f : order_) {
        auto it = status_.find(f);
        if (it == status_.end()) continue;
        switch (it->second.kind) {
            case Status::Kind::done:
            case Status::Kind::failed:
                sum += 1;
                break;
            case Status::Kind::running:
                sum += it->second.fraction.value_or(runningWithoutReport);
                break;
            case Status::Kind::queued:
                break;
        }
    }
    return sum / static_cast<double>(order_.size());
}

}  // namespace quorvant::app
