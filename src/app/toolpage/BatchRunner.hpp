// Runs a per-file tool over a list of files for the tool page, one file after another through the
// headless runner on a thread of its own, and keeps a status per file: queued, running (with the
// last progress), done (with the first file written) or failed (with the message). Stop keeps
// what is done; a new batch or a reset forgets the old one. GUI thread only, except what the
// workers post back.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/RunThread.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant::app {

class BatchRunner : public QObject {
    Q_OBJECT
  public:
    struct Status {
        enum class Kind { running, done, failed, queued };
        Kind kind = Kind::queued;
        std::optional<double> fraction;  // running
        Path output;                     // done
        QString message;                 // failed

        static Status queued() { return {}; }
        static Status running(std::optional<double> f = std::nullopt) {
            return {Kind::running, f, {}, {}};
        }
        static Status done(Path output) {
            return {Kind::done, std::nullopt, std::move(output), {}};
        }
        static Status failed(QString message) {
            return {Kind::failed, std::nullopt, {}, std::move(message)};
        }
        bool operator==(const Status&) const = default;
    };
    // The progress counted for a running file that has reported none yet.
    static constexpr double runningWithoutReport = 0.15;

    explicit BatchRunner(QObject* parent = nullptr);
    // A file still being processed is asked to stop; its outcome is kept nowhere.
    ~BatchRunner() override;

    // Replaces any batch with a new one over `files` (a file named twice is processed once).
    // `tool` must outlive the batch (catalogue tools live for the whole process).
    void run(const Tool& tool, std::vector<Path> files, std::string mode, Params params);
    // Starts no further file; files done or failed keep their status, the others show queued.
    // The file being processed is asked to stop; when it ends all the same, its outcome still
    // lands.
    void cancel();
    // Cancels and forgets the batch.
    void reset();

    const std::vector<Path>& order() const { return order_; }
    const std::map<Path, Status>& statuses() const { return status_; }
    std::optional<Status> status(const Path& file) const;
    bool active() const { return active_; }

    // Derived over `order` on every read.
    std::size_t finished() const;
    std::vector<std::pair<Path, Path>> succeeded() const;
    std::size_t failures() const;
    double progress() const;

  signals:
    void changed();

  private:
    void next(std::uint64_t generation, std::size_t index);
    void set(const Path& file, Status status);

    std::vector<Path> order_;
    std::map<Path, Status> status_;
    bool active_ = false;
    // Every batch gets a new generation; only the current one writes statuses, progress or
    // `active`, so an older batch's late outcome never lands in a newer one.
    std::uint64_t generation_ = 0;
    bool stopRequested_ = false;
    const Tool* tool_ = nullptr;
    std::string mode_;
    Params params_;
    // Last, so that it goes first: a file still being processed is asked to stop before the rest
    // goes.
    RunThread worker_;
};

}  // namespace quorvant::app
