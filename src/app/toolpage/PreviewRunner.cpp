/*
 * Turns a change of settings into published states, with a request id deciding whose outcome
 * counts. update() takes a new id, stops the running worker and schedules start(), which has a
 * fresh folder made and runs the tool on worker_. The outcome comes back through onMain() and is
 * published only while its id still equals current_. The worker's own code reads neither state_
 * nor current_.
 */
#include "app/toolpage/PreviewRunner.hpp"

#include <QPointer>
#include <QUuid>

#include "app/OnMain.hpp"
#include "app/toolpage/PreviewFolder.hpp"
#include "core/headless/Headless.hpp"
#include "core/headless/Runner.hpp"

namespace quorvant::app {

PreviewRunner::PreviewRunner(Scheduler scheduler, Path base, QObject* parent)
    : QObject(parent), schedule_(orTimer(std::move(scheduler))), base_(std::move(base)) {}

PreviewRunner::~PreviewRunner() = default;

const Path& PreviewRunner::base() const {
    // Found (and made) on first use, so pages of tools without previews make no folder.
    if (base_.empty()) base_ = PreviewFolder::privateBase();
    return base_;
}

Path PreviewRunner::root() const {
    return base().empty() ? Path() : base() / PreviewFolder::rootName;
}

void PreviewRunner::update(const Tool& tool, std::optional<Path> file, std::string mode,
                           Params params) {
    // Raised before anything else, so earlier requests go stale even when there is no file. With
    // the id going from 4 to 5, a delayed callback or a queued outcome that holds 4 returns at its
    // check; stopping the worker alone would not reach those.
    const std::uint64_t id = ++current_;
    worker_.requestStop();
    if (!file) {
        publish(State{});
        return;
    }
    publish(State{State::Kind::working, {}, {}});
    QPointer<PreviewRunner> self(this);
    schedule_(delayMs, [self, id, tool = &tool, file = std::move(*file), mode = std::move(mode),
                        params = std::move(params)]() mutable {
        if (!self || self->current_ != id) return;
        self->start(id, tool, std::move(file), std::move(mode), std::move(params));
    });
}

void PreviewRunner::start(std::uint64_t id, const Tool* tool, Path file, std::string mode,
                          Params params) {
    // Earlier previews go; a folder that is no longer private to us is not written into.
    const std::string name =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    // The name is a UUID because fresh() fails on a name that already exists, and an earlier
    // preview's folder may still be there if it couldn't be removed.
    const auto folder = PreviewFolder::fresh(base(), name);
    if (!folder) {
        publish({State::Kind::failed,
                 {},
                 QStringLiteral("Couldn\u2019t make a private folder for the preview.")});
        return;
    }
    QPointer<PreviewRunner> self(this);
    worker_ = RunThread([self, id, tool, file = std::move(file), mode = std::move(mode),
                         params = std::move(params),
                         folder = *folder](std::stop_token stop) mutable {
        State outcome;
        bool dropped = false;
        // RunThread's work must not throw, so a tool's exception becomes a failed state here.
        try {
            headless::Request request;
            request.files = {std::move(file)};
            request.params = std::move(params.values);
            request.outputDirectory = folder;
            headless::RunOptions options;
            options.stop = stop;
            const ToolResult result = headless::run(headless::Resolved{tool, std::move(mode)},
                                                    std::move(request), options)
                                          .result;
            if (result.kind() == ToolResult::Kind::files && !result.files().empty())
                outcome = {State::Kind::ready, result.files().front(), {}};
            else
                outcome = {State::Kind::failed, {}, QStringLiteral("No preview")};
        } catch (const Cancelled&) {
            // A cancelled run publishes nothing, so replacing a preview never shows up as a
            // failure.
            dropped = true;
        } catch (const std::exception& e) {
            outcome = {State::Kind::failed, {}, QString::fromStdString(headless::failureText(e))};
        }
        // The stop may arrive after the tool has finished; its result is then discarded too.
        if (dropped || stop.stop_requested()) return;
        onMain([self, id, outcome = std::move(outcome)] {
            if (!self || self->current_ != id) return;
            self->publish(outcome);
        });
    });
}

void PreviewRunner::publish(State state) {
    state_ = std::move(state);
    emit stateChanged();
}

}  // namespace quorvant::app
