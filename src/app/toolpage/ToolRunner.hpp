// Runs one tool at a time for the tool page through the headless runner, on a thread of its own,
// and publishes the outcome as a single state: running (with the last progress), done, failed or
// idle. A new request replaces the run in flight and asks it to stop; live re-runs wait 120 ms so
// a burst of edits ends in one run.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/RunThread.hpp"
#include "app/Scheduler.hpp"
#include "core/headless/Request.hpp"
#include "core/tool/Tool.hpp"

class QTextDocument;

namespace quorvant::app {

namespace results {
class VisualOutput;
}

// The page's input, kept as the editor's text until the worker needs it, so a large text is
// converted off the GUI thread.
struct RunInput {
    ToolInput::Kind kind = ToolInput::Kind::none;
    QString text;
    std::vector<Path> files;

    static RunInput makeText(QString text) { return {ToolInput::Kind::text, std::move(text), {}}; }
    static RunInput makeFiles(std::vector<Path> files) {
        return {ToolInput::Kind::files, {}, std::move(files)};
    }
    static RunInput none() { return {}; }
    // The request the headless runner takes, with these parameter values.
    headless::Request request(Params params) &&;
};

struct RunState {
    enum class Kind { running, done, failed, idle };
    Kind kind = Kind::idle;
    std::optional<double> fraction;            // running
    std::shared_ptr<const ToolResult> result;  // done
    QString text;                              // done with text: the text, converted already
    std::size_t characters = 0;                // done with text: its user-perceived characters
    std::size_t lines = 0;                     // done with text: its lines
    // done with text: the rich view chosen for it, when the request asked for one and one is
    // available
    std::shared_ptr<const results::VisualOutput> visual;
    // done with text and no rich view: the text set out for the raw editor, when the runner was
    // asked to prepare documents
    std::shared_ptr<QTextDocument> document;
    QString message;  // failed

    bool running() const { return kind == Kind::running; }
};

// User-perceived characters of `text`; quick for text that needs no segmentation.
std::size_t characterCount(const QString& text);

class ToolRunner : public QObject {
    Q_OBJECT
  public:
    static constexpr int debounceMs = 120;

    explicit ToolRunner(Scheduler scheduler = {}, QObject* parent = nullptr);
    // A run still working is asked to stop; its outcome is published nowhere.
    ~ToolRunner() override;

    const RunState& state() const { return state_; }
    // A request is waiting or working; its outcome has not been published yet.
    bool working() const { return working_; }

    // Cancels the previous request and starts this one: at once, or after 120 ms when
    // `debounce`. A debounced request leaves a shown outcome in place until its own arrives.
    // `tool` must outlive the run (catalogue tools live for the whole process). `chooseVisual`,
    // when given, picks the rich view of a text result on the worker, so the GUI thread never
    // parses the text; it gives null when no view is available.
    using ChooseVisual =
        std::function<std::shared_ptr<const results::VisualOutput>(const std::string& text)>;
    void run(const Tool& tool, RunInput input, std::string mode, Params params, bool debounce,
             ChooseVisual chooseVisual = {});
    // The same with the input read when the request starts: a request waiting out its 120 ms
    // holds no copy of a large text, so the next keystroke's edit never copies it.
    using InputSource = std::function<RunInput()>;
    void run(const Tool& tool, InputSource input, std::string mode, Params params, bool debounce,
             ChooseVisual chooseVisual = {});
    // Cancels the request in flight and clears the outcome.
    void reset();
    // Sets out a text result without a rich view in a document on the worker, so the GUI thread
    // only swaps it in; called there, the document is then handed to the GUI thread.
    using PrepareDocument = std::function<std::shared_ptr<QTextDocument>(const QString& text)>;
    void setPrepareDocument(PrepareDocument prepare) { prepare_ = std::move(prepare); }

  signals:
    void stateChanged();

  private:
    void start(std::uint64_t id, const Tool* tool, RunInput input, std::string mode, Params params,
               ChooseVisual chooseVisual);
    void publish(RunState state);
    void cancelCurrent();

    Scheduler schedule_;
    RunState state_;
    // Every request gets a new id; only the request whose id is current may publish, so a
    // cancelled run's late progress or outcome never shows on a newer run.
    std::uint64_t current_ = 0;
    bool working_ = false;
    PrepareDocument prepare_;
    // Last, so that it goes first: a run still working is asked to stop before the rest goes.
    RunThread worker_;
};

}  // namespace quorvant::app
