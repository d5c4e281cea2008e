// The live before/after preview of the image and PDF tools: 300 ms after the last change of
// mode or settings the tool runs on the first file, through the headless runner on a thread of
// its own, into a fresh private folder, and the outcome is published as one state: working,
// ready (the file written), failed or idle. Only the latest request ever publishes; an earlier
// one still working is asked to stop.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "app/RunThread.hpp"
#include "app/Scheduler.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant::app {

class PreviewRunner : public QObject {
    Q_OBJECT
  public:
    struct State {
        enum class Kind { ready, failed, idle, working };
        Kind kind = Kind::idle;
        Path file;        // ready
        QString message;  // failed
        bool operator==(const State&) const = default;
    };
    static constexpr int delayMs = 300;
    // `base`: the private folder that holds the previews' folder; empty: PreviewFolder's.
    explicit PreviewRunner(Scheduler scheduler = {}, Path base = {}, QObject* parent = nullptr);
    ~PreviewRunner() override;

    // Abandons the previous request; with a file, previews it 300 ms later, else goes idle.
    // `tool` must outlive the request.
    void update(const Tool& tool, std::optional<Path> file, std::string mode, Params params);
    const State& state() const { return state_; }
    // The folder the previews are written under (its subfolders are made per preview).
    Path root() const;

  signals:
    void stateChanged();

  private:
    void start(std::uint64_t id, const Tool* tool, Path file, std::string mode, Params params);
    void publish(State state);
    const Path& base() const;

    Scheduler schedule_;
    mutable Path base_;
    State state_;
    std::uint64_t current_ = 0;
    // Last, so that it goes first: a preview still being made is asked to stop before the rest
    // goes.
    RunThread worker_;
};

}  // namespace quorvant::app
