#include "app/toolpage/ToolPage.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <thread>

#include "app/RunThread.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/results/VisualOutput.hpp"
#include "app/toolpage/FileList.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/FileSections.hpp"
#include "app/toolpage/LaunchRun.hpp"
#include "app/toolpage/OutputCard.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ParamControls.hpp"
#include "app/toolpage/TextInput.hpp"
#include "core/examples/ToolExamples.hpp"
#include "core/util/DestructiveModes.hpp"
#include "platform/filetypes/MimeDatabase.hpp"

namespace quorvant::app {

namespace {

// The open dialog, filtered to the MIME types of the accepted types where they name any.
std::vector<Path> openDialog(const InputKind& kind, bool multiple) {
    QFileDialog dialog;
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const bool folders = std::any_of(
        kind.types().begin(), kind.types().end(),
        [](const FileType& t) { return t == FileType::folder() || t == FileType::directory(); });
    if (folders && kind.types().size() == 1) dialog.setFileMode(QFileDialog::Directory);
    const bool unrestricted = std::any_of(
        kind.types().begin(), kind.types().end(),
        [](const FileType& t) { return t == FileType::item() || t == FileType::folder(); });
    if (!unrestricted) {
        QStringList mimes;
        for (const FileType& t : kind.types()) {
            for (const auto& id : t.identifiers()) {
                if (id.find('/') != std::string::npos) mimes << QString::fromStdString(id);
            }
        }
        if (!mimes.isEmpty()) dialog.setMimeTypeFilters(mimes);
    }
    std::vector<Path> out;
    if (dialog.exec() != QDialog::Accepted) return out;
    for (const QString& f : dialog.selectedFiles()) out.emplace_back(f.toStdString());
    return out;
}

std::optional<Path> saveDialog(const QString& proposed) {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setMimeTypeFilters({QStringLiteral("image/png")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return Path(dialog.selectedFiles().front().toStdString());
}

void openWithDesktop(const Path& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

}  // namespace

ToolPage::ToolPage(const Tool& tool, ToolboxModel& model, ToolPageOptions options, QWidget* parent)
    : QWidget(parent),
      tool_(tool),
      model_(model),
      options_(std::move(options)),
      schedule_(orTimer(options_.scheduler)),
      runner_(std::make_unique<ToolRunner>(options_.scheduler)),
      batch_(std::make_unique<BatchRunner>()),
      preview_(std::make_unique<PreviewRunner>(options_.scheduler, options_.previewBase)),
      alive_(std::make_shared<bool>(true)) {
    files_ = std::make_unique<FileList>(tool_, model_);
    text_ = std::make_unique<TextInput>(model_, this);
    if (!options_.chooseFiles) options_.chooseFiles = openDialog;
    if (!options_.askSavePath) options_.askSavePath = saveDialog;
    if (!options_.open) options_.open = openWithDesktop;
    if (!options_.reveal) options_.reveal = revealInFiles;
    setObjectName(QStringLiteral("toolPage"));
    setAcceptDrops(tool_.inputKind().isFiles());
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    lastMode_ = modeID();
    outputKey_ = {showingExample(), model_.input().isEmpty()};
    if (auto it = model_.paramValues().find(tool_.id()); it != model_.paramValues().end())
        lastValues_ = it->second;

    if (tool_.inputKind().isFiles()) {
        // Telling a dropped file's type reads the system's MIME database the first time: it is
        // read on a worker while the page opens, so the first drop does not wait for it.
        static std::once_flag mimeRead;
        std::call_once(mimeRead, [] {
            RunThread::background([](std::stop_token) { filetypes::MimeDatabase::shared(); });
        });
        acceptedRows_ = new FileListModel(this);
        acceptedRows_->status = [this](const Path& f) { return batch_->status(f); };
        unsupportedRows_ = new FileListModel(this);
        unsupportedRows_->setNote(QStringLiteral("Not supported here"));
    }
    header_ = buildHeader();
    buildSettings();
    buildInput();
    output_ = std::make_unique<OutputCard>(
        *this, options_, schedule_,
        OutputCard::Buttons{[this] { return makeRunButton(); },
                            [this](QWidget* row) { addCopyButtons(row); }});
    buildOutput();
    if (tool_.inputKind().isFiles()) actionBar_ = buildActionBar();
    installShortcuts();
    relayout(true);

    connect(&model_, &ToolboxModel::modesChanged, this, [this] { modeMaybeChanged(); });
    connect(&model_, &ToolboxModel::inputChanged, this, [this] { inputChanged(); });
    connect(&model_, &ToolboxModel::paramValuesChanged, this,
            [this] { paramValuesMaybeChanged(); });
    connect(&model_, &ToolboxModel::filesChanged, this, [this] { filesChanged(); });
    connect(runner_.get(), &ToolRunner::stateChanged, this, [this] {
        output_->captureHistory();
        if (resettingRuns_) return;
        buildOutput();
        refreshActionBar();
    });
    connect(batch_.get(), &BatchRunner::changed, this, [this] {
        if (!resettingRuns_) batchChanged();
    });
    connect(preview_.get(), &PreviewRunner::stateChanged, this, [this] { buildPreview(); });
}

ToolPage::~ToolPage() {
    // A number being typed is taken over as when the field is left, while the page is whole.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    *alive_ = false;
    // Children going down may still signal (an editor losing its text); nothing reaches a page
    // that is half destroyed.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    model_.disconnect(this);
    runner_->disconnect(this);
    batch_->disconnect(this);
    preview_->disconnect(this);
}

// ---- the output card

void ToolPage::buildOutput() {
    if (output_) output_->rebuild();
}

std::optional<QString> ToolPage::outputSubtitle() const {
    return output_->subtitle();
}

bool ToolPage::visualAvailable() const {
    return output_->visualAvailable();
}

bool ToolPage::rawEditorShown() const {
    return output_->rawEditorShown();
}

const std::vector<QString>& ToolPage::history() const {
    return output_->history();
}

SectionCard* ToolPage::outputCard() const {
    return output_->card();
}

BatchSection* ToolPage::batchSection() const {
    return output_->batchSection();
}

ToolRunner::ChooseVisual ToolPage::visualChooser() const {
    // Everything the choice needs is copied now; the worker reads no page state.
    results::VisualOutput::Request request;
    request.toolID = tool_.id();
    request.mode = modeID();
    request.params = params();
    for (const auto& p : visibleParams()) request.paramOrder.push_back(p.id);
    const RunInput in = input();
    return [request = std::move(request),
            text = in.kind == ToolInput::Kind::text ? in.text : QString()](
               const std::string& output) mutable {
        request.output = output;
        request.input = text.toStdString();
        auto visual = std::make_shared<const results::VisualOutput>(
            results::VisualOutput::choose(std::move(request)));
        return visual->available() ? visual : nullptr;
    };
}

// ---- derived values

std::string ToolPage::modeID() const {
    const auto modes = tool_.modes();
    auto saved = model_.modes().find(tool_.id());
    if (saved != model_.modes().end()) {
        for (const auto& m : modes) {
            if (m.id == saved->second) return m.id;
        }
    }
    return modes.empty() ? std::string() : modes.front().id;
}

bool ToolPage::showingExample() const {
    return tool_.inputKind().kind == InputKind::Kind::text && model_.input().isEmpty() &&
           ToolExamples::sample(tool_, modeID()).has_value();
}

Params ToolPage::params() const {
    Params out = model_.params(tool_);
    if (showingExample()) {
        for (const auto& [key, value] : ToolExamples::sampleParams(tool_, modeID())) {
            if (out[key].empty()) out.set(key, value);
        }
    }
    return out;
}

std::vector<ToolParameter> ToolPage::visibleParams() const {
    const std::string mode = modeID();
    std::vector<ToolParameter> out;
    for (const auto& p : tool_.parameters()) {
        if (p.showsIn(mode)) out.push_back(p);
    }
    return out;
}

std::vector<ToolParameter> ToolPage::panes() const {
    std::vector<ToolParameter> out;
    for (const auto& p : visibleParams()) {
        if (std::holds_alternative<ToolParameter::Multiline>(p.kind)) out.push_back(p);
    }
    return out;
}

std::vector<ToolParameter> ToolPage::optionParams() const {
    std::vector<ToolParameter> out;
    for (const auto& p : visibleParams()) {
        if (!std::holds_alternative<ToolParameter::Multiline>(p.kind)) out.push_back(p);
    }
    return out;
}

RunInput ToolPage::input() const {
    switch (tool_.inputKind().kind) {
        case InputKind::Kind::none:
            return RunInput::none();
        case InputKind::Kind::files:
            if (runsWithoutFiles()) return RunInput::none();
            return RunInput::makeFiles(acceptedFiles());
        case InputKind::Kind::text:
            break;
    }
    if (!model_.input().isEmpty()) return RunInput::makeText(model_.input());
    auto sample = ToolExamples::sample(tool_, modeID());
    return RunInput::makeText(sample ? QString::fromStdString(*sample) : QString());
}

bool ToolPage::hasControls() const {
    return tool_.modes().size() > 1 || !optionParams().empty() || tool_.inputKind().isFiles();
}

bool ToolPage::busy() const {
    return runner_->state().running() || batch_->active();
}

bool ToolPage::runsBatches() const {
    return dynamic_cast<const EachFileTool*>(&tool_) != nullptr;
}

bool ToolPage::runsLiveNow() const {
    return tool_.runsLive() && !isDestructiveMode(tool_, modeID());
}

bool ToolPage::modeNeedsModel() const {
    return tool_.modeNeedsModel(modeID());
}

bool ToolPage::canRun() const {
    if (tool_.inputKind().kind != InputKind::Kind::text) return true;
    return !model_.input().isEmpty() || !runsLiveNow();
}

// ---- run control

void ToolPage::autoRun(bool debounce) {
    // A mode that destroys data (a history wiped) never runs because it was picked or edited.
    if (!runsLiveNow() || modeNeedsModel()) return;
    if (tool_.inputKind().kind == InputKind::Kind::text && model_.input().isEmpty() &&
        !ToolExamples::sample(tool_, modeID())) {
        runner_->reset();
        return;
    }
    // The input is read when the run starts, after the last keystroke of a burst.
    std::weak_ptr<bool> alive = alive_;
    auto source = [this, alive] {
        auto a = alive.lock();
        return a && *a ? input() : RunInput::none();
    };
    runner_->run(tool_, ToolRunner::InputSource(source), modeID(), params(), debounce,
                 visualChooser());
}

void ToolPage::runNow() {
    if (modeNeedsModel()) return;
    if (runsWithoutFiles()) {
        runner_->run(tool_, RunInput::none(), modeID(), params(), false, visualChooser());
        return;
    }
    if (tool_.inputKind().isFiles() && acceptedFiles().empty()) {
        chooseFiles();
        return;
    }
    if (runsBatches()) {
        batch_->run(tool_, acceptedFiles(), modeID(), params());
        return;
    }
    runner_->run(tool_, input(), modeID(), params(), false, visualChooser());
}

void ToolPage::refreshPreview() {
    if (!tool_.previewsResult()) return;
    const auto& accepted = acceptedFiles();
    preview_->update(tool_, accepted.empty() ? std::nullopt : std::optional<Path>(accepted.front()),
                     modeID(), params());
}

// ---- handlers

void ToolPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    relayout(true);
    autoRun(false);
    refreshPreview();
    // "--run" starts the first file tool shown after the launch or hand-off that carried it,
    // once; pages opened later wait for the user.
    if (tool_.inputKind().isFiles() && LaunchRun::take()) {
        std::weak_ptr<bool> alive = alive_;
        schedule_(launchRunDelayMs, [this, alive] {
            if (auto a = alive.lock(); a && *a) runNow();
        });
    }
}

void ToolPage::modeMaybeChanged() {
    const std::string mode = modeID();
    if (mode == lastMode_) return;
    lastMode_ = mode;
    autoRun(true);
    refreshPreview();
    buildSettings();
    buildInput();
    buildOutput();
    // The bar's run button follows the mode too (a mode that can't run here offers none).
    refreshActionBar();
    relayout(true);
}

void ToolPage::inputChanged() {
    autoRun(true);
    refreshInput();
    // Most keystrokes change only the subtitle; the output is rebuilt when what it shows depends
    // on the edit (the example mark, the run button's state).
    const std::pair<bool, bool> key{showingExample(), model_.input().isEmpty()};
    if (key != outputKey_) {
        outputKey_ = key;
        buildOutput();
    } else if (output_) {
        output_->refreshSubtitle();
    }
}

void ToolPage::paramValuesMaybeChanged() {
    std::map<std::string, std::string> now;
    if (auto it = model_.paramValues().find(tool_.id()); it != model_.paramValues().end())
        now = it->second;
    if (now == lastValues_) return;
    lastValues_ = std::move(now);
    autoRun(true);
    refreshPreview();
    for (ParamControl* c : controls_) c->refresh();
}

void ToolPage::filesChanged() {
    if (!tool_.inputKind().isFiles()) {
        autoRun(true);
        return;
    }
    resetRuns();
    buildInput();
    relayout(true);
    refreshPreview();
}

// ---- shortcuts: they act on whatever the page shows at the moment

void ToolPage::installShortcuts() {
    auto add = [this](const QKeySequence& keys, std::function<void()> action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, std::move(action));
    };
    auto press = [this](const QString& title) {
        if (QAbstractButton* b = button(title); b && b->isEnabled()) b->click();
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_Return), [this, press] {
        const QString title = runButtonTitle();
        if (!title.isEmpty() && title != QStringLiteral("Stop") &&
            title != QStringLiteral("Generate new"))
            press(title);
    });
    add(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this, press] {
        const QString title = runButtonTitle();
        if (!title.isEmpty() && title != QStringLiteral("Generate new")) press(title);
    });
    add(QKeySequence(Qt::CTRL | Qt::Key_R), [press] { press(QStringLiteral("Generate new")); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [press] {
        press(QStringLiteral("Copy output"));
        press(QStringLiteral("Copy image"));
    });
    add(QKeySequence(Qt::CTRL | Qt::Key_S), [press] { press(QStringLiteral("Save\u2026")); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
        [press] { press(QStringLiteral("Show in Files")); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
        [press] { press(QStringLiteral("Paste")); });
    // A file page often has no control with the focus (no text field, nothing clicked yet), so
    // adding files answers wherever the focus is in the page's window.
    if (tool_.inputKind().isFiles()) {
        auto* choose = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
        choose->setContext(Qt::WindowShortcut);
        connect(choose, &QShortcut::activated, this, [this] { chooseFiles(); });
    }
}

QAbstractButton* ToolPage::button(const QString& title) const {
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        if (b->text() == title && b->isVisibleTo(const_cast<ToolPage*>(this))) return b;
    }
    return nullptr;
}

ParamControl* ToolPage::paramControl(const std::string& id) const {
    for (ParamControl* c : controls_) {
        if (c->param().id == id) return c;
    }
    return nullptr;
}

}  // namespace quorvant::app
