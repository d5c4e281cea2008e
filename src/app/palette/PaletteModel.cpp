/*
 * Turns the typed query into an ordered list of commands and runs the chosen one on the captured
 * clipboard, putting the result back there. prepare takes in the clipboard and clears the query;
 * each query change goes through refresh, which searches, reorders, trims and puts the highlight
 * on the first row. ask has a planner choose a command and then joins the same path as run, whose
 * outcome ends in deliver. Both compute on a worker thread that holds copies of its input, and
 * their outcomes come back through onMain. Model state changes there only if the id from beginTask
 * still equals task_, so a replaced task cannot overwrite a newer one.
 */
#include "app/palette/PaletteModel.hpp"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <set>

#include "app/OnMain.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/headless/Headless.hpp"
#include "core/headless/Runner.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/unicode/Segments.hpp"
#include "tools/intelligence/Intent.hpp"

namespace quorvant::app {

namespace {

const QString kNoText = QStringLiteral(
    "Clipboard has no text. Copy something first, or press Ctrl \u21A9 to open the tool.");
const QString kNoTool = QStringLiteral("Couldn\u2019t find a tool for that.");
const QString kClipboardPrefix = QStringLiteral("Clipboard \u00B7 ");

// Strips spaces and tabs only, so line breaks at either end stay. `end` is one past the last kept
// character, and a string of blanks gives an empty one because both loops stop where begin meets
// end.
QString trimmedHorizontal(const QString& s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && (s[begin] == u' ' || s[begin] == u'\t')) ++begin;
    while (end > begin && (s[end - 1] == u' ' || s[end - 1] == u'\t')) --end;
    return s.mid(begin, end - begin);
}

QString fileName(const Path& p) {
    Path name = p.filename();
    // A folder's URL may end in a slash; its name is the last part before it.
    if (name.empty()) name = p.parent_path().filename();
    return QString::fromStdString(name.string());
}

}  // namespace

// Three rows give 3 * 36 + 98 = 206, and eight or more give 386. Of the 98, 16 is the list's own
// padding and 82 is the rest of the panel; with no rows, the same 82 plus the message's 72 gives
// 154. The view sizes its parts from these figures too, so they have to change together.
int paletteHeight(int count) {
    if (count <= 0) return 154;
    return std::min(count, 8) * 36 + 98;
}

RunThread runCommandOnWorker(const Command& command, std::function<headless::Request()> makeRequest,
                             std::function<void(const RunOutcome&)> done) {
    // The worker gets the tool pointer and the mode's id, not a reference to `command`, so the
    // caller's command may go away once this returns. The tool itself has to outlive the run.
    headless::Resolved resolved{command.tool, command.mode.id};
    return RunThread([resolved = std::move(resolved), makeRequest = std::move(makeRequest),
                      done = std::move(done)](std::stop_token stop) {
        RunOutcome outcome;
        try {
            // The palette always runs with the tool's defaults, never with saved values: the
            // request carries no parameters.
            headless::RunOptions options;
            options.stop = stop;
            outcome.result = headless::run(resolved, makeRequest(), options).result;
            if (outcome.result->kind() == ToolResult::Kind::text) {
                // Both forms the clipboard hands out are made here; the tool's own string is
                // freed here too, so the GUI thread only swaps shared buffers.
                const std::string text = std::move(*outcome.result).takeText();
                // The length is passed explicitly, so a zero byte inside the text does not cut it
                // short.
                outcome.text.utf8 = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
                outcome.text.text = QString::fromUtf8(outcome.text.utf8);
            }
        } catch (const Cancelled&) {
            outcome.cancelled = true;
        } catch (const std::exception& e) {
            outcome.error = QString::fromStdString(headless::failureText(e));
        }
        // A stop that arrives after the tool has finished still marks the outcome cancelled, even
        // when a result is present, so receivers must check `cancelled` before they look at the
        // result.
        if (stop.stop_requested()) outcome.cancelled = true;
        onMain([done, outcome = std::move(outcome)] { done(outcome); });
    });
}

PaletteCatalog PaletteCatalog::registry() {
    return {[](std::string_view q, std::size_t limit) { return ToolRegistry::search(q, limit); },
            [](const std::vector<Path>& files) { return ToolRegistry::tools(files); },
            [] { return ToolRegistry::commands(); }};
}

PaletteModel::PaletteModel(std::shared_ptr<PaletteClipboard> clipboard, PaletteScheduler scheduler,
                           PaletteCatalog catalog)
    : board_(std::move(clipboard)),
      schedule_(orTimer(std::move(scheduler))),
      catalog_(std::move(catalog)) {}

// `searched_` is kept apart from the rows because a search without matches also leaves an empty
// vector; testing for emptiness would repeat such a search on each call.
const std::vector<Command>& PaletteModel::shown() const {
    if (!searched_) {
        results_ = catalog_.search("", rowLimit);
        searched_ = true;
    }
    return results_;
}

PaletteModel::~PaletteModel() = default;

// Refreshes even when the query is unchanged: prepare sets an empty query over an empty one and
// relies on this to rank the rows for newly captured files.
void PaletteModel::setQuery(const QString& query) {
    query_ = query;
    emit queryChanged();
    refresh();
}

// The index is stored without a range check. Readers guard themselves: selected returns nothing
// for an index outside the rows, and move brings it back into range.
void PaletteModel::setSelection(int index) {
    if (index == selection_) return;
    selection_ = index;
    emit selectionChanged();
}

// An equal status, in kind and text, sends no signal, so setting idle again on each keystroke does
// not restart the view's fade.
void PaletteModel::setStatus(PaletteStatus status) {
    if (status == status_) return;
    status_ = std::move(status);
    emit statusChanged();
}

std::optional<Command> PaletteModel::selected() const {
    const std::vector<Command>& rows = shown();
    if (selection_ < 0 || selection_ >= static_cast<int>(rows.size())) return std::nullopt;
    return rows[static_cast<std::size_t>(selection_)];
}

// The request to hand to the planner, if there is one. "? make title case" gives "make title
// case", and a lone "?" gives nothing.
std::optional<QString> PaletteModel::askQuery() const {
    const QString q = trimmedHorizontal(query_);
    if (q.startsWith(u'?')) {
        const QString request = q.mid(1).trimmed();
        if (request.isEmpty()) return std::nullopt;
        return request;
    }
    // Without the question mark, a query becomes a request only when no command matches and it has
    // at least four characters as a reader counts them: "abcd" qualifies, "abc" does not.
    if (shown().empty() && unicode::graphemeCount(q.toStdString()) > 3) return q;
    return std::nullopt;
}

// The cached summary is dropped only in clipboardChangedTo, so code that changes `clipboardFiles_`
// has to call that afterwards, as prepare does.
QString PaletteModel::clipboardSummary() const {
    if (summary_) return *summary_;
    summary_ = summaryOf(clipboard_, clipboardFiles_);
    return *summary_;
}

QString PaletteModel::summaryOf(const QString& clipboard, const std::vector<Path>& files) {
    if (files.size() == 1) return kClipboardPrefix + fileName(files.front());
    if (files.size() > 1)
        return kClipboardPrefix + QString::number(files.size()) + QStringLiteral(" files");
    if (clipboard.isEmpty()) return QStringLiteral("Clipboard empty");
    // Counts graphemes rather than code units, so a letter with a combining accent counts once.
    const auto count = unicode::graphemeCount(clipboard.toStdString());
    const std::string shown =
        locale::formatDecimal(static_cast<double>(count), 0).value_or(std::to_string(count));
    return kClipboardPrefix + QString::fromStdString(shown) + QStringLiteral("\u00A0chars");
}

// The order matters. The files are stored first, because clipboardChangedTo resets the summary
// built from them and setQuery ranks by them. Text is read only when there are no files. The
// status is set last and explicitly, because refresh leaves a running status alone.
void PaletteModel::prepare() {
    clipboardFiles_ = board_->files();
    clipboardChangedTo(clipboardFiles_.empty() ? board_->text() : QString());
    setQuery(QString());
    setStatus(PaletteStatus::idle());
}

void PaletteModel::refresh() {
    if (query_.startsWith(u'?')) {
        results_.clear();
        searched_ = true;
        selection_ = 0;
        emit resultsChanged();
        emit selectionChanged();
        return;
    }
    // Fetches up to 200 matches although at most 50 are shown, so that a command ranked 120th
    // whose tool accepts the clipboard's files can still move up into the visible rows.
    std::vector<Command> found = catalog_.search(query_.toStdString(), searchLimit);
    if (!clipboardFiles_.empty()) {
        std::set<std::string> accepting;
        for (const Tool* t : catalog_.accepting(clipboardFiles_)) accepting.insert(t->id());
        // Commands whose tool takes the files come first; the stable partition keeps the search's
        // ranking within both groups.
        std::stable_partition(found.begin(), found.end(),
                              [&](const Command& c) { return accepting.count(c.tool->id()) > 0; });
    }
    // Before anything is typed, a command that can't run here, for want of a model, comes after
    // every one that can. A typed query ranks it as it matches, with its note, behind only the
    // modes of its own tool matched beside it: moved behind every other match, it would be cut
    // from the list it was asked for.
    const auto runnableFirst = [](auto from, auto to) {
        std::stable_partition(from, to, [](const Command& c) { return !c.needsModel(); });
    };
    if (trimmedHorizontal(query_).isEmpty()) {
        runnableFirst(found.begin(), found.end());
    } else {
        // Walks over stretches of neighbouring commands that share a tool and reorders inside
        // each. If A's first mode needs a model, its second does not, and B follows, the result is
        // A's second, A's first, then B.
        for (auto run = found.begin(); run != found.end();) {
            const auto end = std::find_if(
                run, found.end(), [tool = run->tool](const Command& c) { return c.tool != tool; });
            runnableFirst(run, end);
            run = end;
        }
    }
    // Trimmed only after the reordering; cutting earlier would drop commands that the steps above
    // bring forward.
    if (found.size() > rowLimit) found.erase(found.begin() + rowLimit, found.end());
    results_ = std::move(found);
    searched_ = true;
    selection_ = 0;
    emit resultsChanged();
    emit selectionChanged();
    // Typing clears a confirmation or an error (and with it the pending close); a run goes on.
    if (status_.kind != PaletteStatus::Kind::running) setStatus(PaletteStatus::idle());
}

// Adding n before the second remainder is needed because % keeps the sign in C++: with five rows,
// moving by -1 from row 0 gives (-1 % 5 + 5) % 5 = 4, the last row.
void PaletteModel::move(int delta) {
    const int n = static_cast<int>(shown().size());
    if (n == 0) return;
    // Kept in range first, so that a highlight left outside the list still wraps sensibly.
    const int from = ((selection_ % n) + n) % n;
    setSelection((((from + delta) % n) + n) % n);
}

std::uint64_t PaletteModel::beginTask() {
    // The old run may still be computing: it is asked to stop, its outcome is dropped, and it is
    // joined once it has ended.
    worker_ = RunThread();
    // Callbacks compare the id they captured with `task_`, so this increment alone makes the
    // outcomes of earlier tasks stale.
    return ++task_;
}

void PaletteModel::ask(bool alternate) {
    const auto request = askQuery();
    if (!request) return;
    setStatus(PaletteStatus::running(QStringLiteral("Thinking")));
    const std::uint64_t id = beginTask();
    QPointer<PaletteModel> self(this);
    // Runs on the GUI thread through onMain. The worker merely carries the guarded pointer; it is
    // looked into here, where the model may already be gone.
    auto done = [self, id, alternate](std::optional<intent::Plan> plan) {
        if (!self || self->task_ != id) return;
        std::optional<Command> command;
        if (plan) {
            for (const Command& c : self->catalog_.commands()) {
                if (c.id() == plan->command) {
                    command = c;
                    break;
                }
            }
        }
        if (!command) {
            self->setStatus(PaletteStatus::failed(kNoTool));
            return;
        }
        // Must come before the rows are replaced, since setQuery refreshes and would overwrite
        // them. The planned command then stands as the single, highlighted row.
        self->setQuery(QString());
        self->results_ = {*command};
        self->searched_ = true;
        self->selection_ = 0;
        emit self->resultsChanged();
        emit self->selectionChanged();
        if (alternate) {
            self->onOpenInToolbox(*command);
        } else if (plan->input) {
            self->run(*command, QString::fromStdString(*plan->input));
        } else {
            self->run(*command);
        }
    };
    // The planner is given no stop token, so a replaced request computes to its end and its plan
    // is then dropped by the id check.
    worker_ = RunThread([text = request->toStdString(), done](std::stop_token) {
        auto plan = intent::plan(text);
        onMain([done, plan = std::move(plan)] { done(plan); });
    });
}

void PaletteModel::run(const Command& command, std::optional<QString> text) {
    const Tool& tool = *command.tool;
    // A given text is used even when it is empty, so an empty one ends in the no-text message
    // below instead of falling back to the clipboard.
    const QString source = text ? *text : clipboard_;
    const InputKind kind = tool.inputKind();
    std::function<headless::Request()> request = [] { return headless::Request(); };
    switch (kind.kind) {
        case InputKind::Kind::files: {
            std::vector<Path> accepted;
            for (const Path& f : clipboardFiles_)
                if (tool.accepts(f)) accepted.push_back(f);
            // Taken when no file suits the tool, or when several do and it takes one. It returns
            // before beginTask, so a run already under way is not disturbed.
            if (accepted.empty() || (accepted.size() > 1 && !kind.multiple)) {
                // The toolbox lets the user pick or add the files the tool needs.
                onOpenInToolbox(command);
                return;
            }
            // The list is captured by value: a later prepare may replace `clipboardFiles_` while
            // the worker still reads its own copy.
            request = [accepted] {
                headless::Request r;
                r.files = accepted;
                return r;
            };
            break;
        }
        case InputKind::Kind::text:
            if (source.isEmpty()) {
                setStatus(PaletteStatus::failed(kNoText));
                return;
            }
            // QString shares its text across threads; the UTF-8 copy is made on the worker.
            request = [source] {
                headless::Request r;
                r.text = source.toStdString();
                return r;
            };
            break;
        case InputKind::Kind::none:
            break;
    }
    setStatus(PaletteStatus::running(QString::fromStdString(command.title())));
    const std::uint64_t id = beginTask();
    QPointer<PaletteModel> self(this);
    worker_ =
        runCommandOnWorker(command, std::move(request), [self, id](const RunOutcome& outcome) {
            // A model gone, or a run replaced by a newer one, leaves no trace.
            if (!self || self->task_ != id || outcome.cancelled) return;
            if (outcome.result) {
                self->deliver(outcome, id);
            } else {
                self->setStatus(PaletteStatus::failed(outcome.error));
            }
        });
}

// The summary is cleared before the signal, because the view repaints from clipboardSummary in
// response.
void PaletteModel::clipboardChangedTo(QString text) {
    clipboard_ = std::move(text);
    summary_.reset();
    emit clipboardChanged();
}

void PaletteModel::deliver(const RunOutcome& outcome, std::uint64_t run) {
    const ToolResult& result = *outcome.result;
    switch (result.kind()) {
        case ToolResult::Kind::text:
            board_->writeText(outcome.text);
            // The model's own copy follows what was written, so a second text command works on
            // this result without a new capture.
            clipboardChangedTo(outcome.text.text);
            setStatus(PaletteStatus::copied(QStringLiteral("Copied")));
            break;
        case ToolResult::Kind::image:
            board_->writeImage(result.image());
            setStatus(PaletteStatus::copied(QStringLiteral("Image copied")));
            break;
        case ToolResult::Kind::files: {
            const auto& files = result.files();
            board_->writeFiles(files);
            reveal(files);
            const QString what = files.size() == 1
                                     ? fileName(files.front())
                                     : QString::number(files.size()) + QStringLiteral(" files");
            setStatus(PaletteStatus::copied(QStringLiteral("Saved ") + what));
            break;
        }
    }
    QPointer<PaletteModel> self(this);
    // `run` ties the close to this delivery. Reopening the palette within the 800 ms also keeps it
    // open, since prepare sets the status to idle.
    schedule_(closeDelayMs, [self, run] {
        // Only this delivery's confirmation closes the palette: typing since, or a later run,
        // keeps it open.
        if (!self || self->task_ != run || self->status_.kind != PaletteStatus::Kind::copied)
            return;
        self->onClose();
    });
}

}  // namespace quorvant::app
