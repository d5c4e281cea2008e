// The command palette's state and logic: the captured clipboard, the search over the catalogue's
// commands, the highlight, and runs of the highlighted command whose result goes back onto the
// clipboard. No widgets here; the panel and the view observe it through its signals.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/RunThread.hpp"
#include "app/Scheduler.hpp"
#include "core/headless/Request.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant::app {

// A text result made ready for the clipboard on the worker: the text, and its UTF-8 bytes that
// other programs ask for when they paste, so the GUI thread converts and copies nothing.
struct ClipboardText {
    QString text;
    QByteArray utf8;
};

// What the palette reads from and writes to the desktop's clipboard.
class PaletteClipboard {
  public:
    virtual ~PaletteClipboard() = default;
    // Local files only; anything else on the clipboard is not a file.
    virtual std::vector<Path> files() const = 0;
    virtual QString text() const = 0;
    virtual void writeText(const ClipboardText& text) = 0;
    virtual void writeImage(const std::vector<std::uint8_t>& png) = 0;
    virtual void writeFiles(const std::vector<Path>& files) = 0;
};

// The commands the palette searches; the catalogue's own unless a test brings its tools.
struct PaletteCatalog {
    std::function<std::vector<Command>(std::string_view query, std::size_t limit)> search;
    // Tools that take all these files together.
    std::function<std::vector<const Tool*>(const std::vector<Path>& files)> accepting;
    std::function<std::vector<Command>()> commands;

    static PaletteCatalog registry();
};

using PaletteScheduler = Scheduler;

struct PaletteStatus {
    enum class Kind { running, copied, failed, idle };
    Kind kind = Kind::idle;
    QString text;

    static PaletteStatus idle() { return {}; }
    static PaletteStatus running(QString t) { return {Kind::running, std::move(t)}; }
    static PaletteStatus copied(QString t) { return {Kind::copied, std::move(t)}; }
    static PaletteStatus failed(QString t) { return {Kind::failed, std::move(t)}; }
    bool operator==(const PaletteStatus&) const = default;
};

// The palette's height for `count` result rows: room for a message when there are none, up to
// eight rows before the list scrolls.
int paletteHeight(int count);

// How one run on the worker ended: a result, an error's sentence, or cancelled.
struct RunOutcome {
    // For a text result, its kind only: the text itself travels in `text`.
    std::optional<ToolResult> result;
    ClipboardText text;
    QString error;
    bool cancelled = false;
};

// Runs `command` through the runner with the tool's own defaults on a worker thread, on the
// text or files that `makeRequest` puts in a request there (so a large clipboard is converted off
// the GUI thread); `done` is called on the GUI thread with the outcome. Dropping the returned
// run cancels it.
RunThread runCommandOnWorker(const Command& command, std::function<headless::Request()> makeRequest,
                             std::function<void(const RunOutcome&)> done);

class PaletteModel : public QObject {
    Q_OBJECT
  public:
    static constexpr int rowLimit = 50;
    static constexpr int searchLimit = 200;
    static constexpr int closeDelayMs = 800;

    explicit PaletteModel(std::shared_ptr<PaletteClipboard> clipboard,
                          PaletteScheduler scheduler = {},
                          PaletteCatalog catalog = PaletteCatalog::registry());
    ~PaletteModel() override;

    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    const std::vector<Command>& results() const { return shown(); }
    int selection() const { return selection_; }
    void setSelection(int index);
    const PaletteStatus& status() const { return status_; }
    const QString& clipboard() const { return clipboard_; }
    const std::vector<Path>& clipboardFiles() const { return clipboardFiles_; }

    std::optional<Command> selected() const;
    std::optional<QString> askQuery() const;
    QString clipboardSummary() const;

    // Captures the clipboard afresh, clears the query and the status; a run under way goes on.
    void prepare();
    // Moves the highlight with wrap-around.
    void move(int delta);
    // Hands the request to the planner, then runs the planned command (or, with `alternate`,
    // opens it in the toolbox).
    void ask(bool alternate);
    // Runs one command on the clipboard, or on `text` when given.
    void run(const Command& command, std::optional<QString> text = std::nullopt);

    std::function<void()> onClose = [] {};
    std::function<void(const Command&)> onOpenInToolbox = [](const Command&) {};
    // Shows written files in the file manager.
    std::function<void(const std::vector<Path>&)> reveal = [](const std::vector<Path>&) {};

  signals:
    void queryChanged();
    void resultsChanged();
    void selectionChanged();
    void statusChanged();
    void clipboardChanged();

  private:
    void refresh();
    void deliver(const RunOutcome& outcome, std::uint64_t run);
    void clipboardChangedTo(QString text);
    static QString summaryOf(const QString& clipboard, const std::vector<Path>& files);
    void setStatus(PaletteStatus status);
    // Starts a new task: the previous one is cancelled and its outcome will be dropped.
    std::uint64_t beginTask();

    std::shared_ptr<PaletteClipboard> board_;
    PaletteScheduler schedule_;
    PaletteCatalog catalog_;
    QString query_;
    // The rows shown; the empty query's are searched when first asked for, so the resident
    // program does not build the whole catalogue before the palette first opens.
    const std::vector<Command>& shown() const;
    mutable std::vector<Command> results_;
    mutable bool searched_ = false;
    int selection_ = 0;
    PaletteStatus status_;
    QString clipboard_;
    // The idle summary, counted once per clipboard change rather than on every repaint.
    mutable std::optional<QString> summary_;
    std::vector<Path> clipboardFiles_;
    // The current task's run id; an outcome carrying any other id is stale.
    std::uint64_t task_ = 0;
    RunThread worker_;
};

}  // namespace quorvant::app
