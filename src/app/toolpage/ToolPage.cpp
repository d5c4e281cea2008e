#include "app/toolpage/ToolPage.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <thread>

#include "app/RunThread.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/toolpage/FileList.hpp"
#include "app/toolpage/LaunchRun.hpp"
#include "app/toolpage/OutputCard.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ParamControls.hpp"
#include "app/toolpage/SettingsSection.hpp"
#include "core/examples/ToolExamples.hpp"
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
      state_(std::make_unique<PageState>(tool_, model_, options_)),
      alive_(std::make_shared<bool>(true)) {
    if (!options_.chooseFiles) options_.chooseFiles = openDialog;
    if (!options_.askSavePath) options_.askSavePath = saveDialog;
    if (!options_.open) options_.open = openWithDesktop;
    if (!options_.reveal) options_.reveal = revealInFiles;
    actions_ = std::make_unique<PageActions>(
        *state_, this, options_, schedule_, alive_,
        PageActions::Calls{[this] { runNow(); }, [this] { buildOutput(); }});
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
    }
    input_ = std::make_unique<InputSection>(
        *state_, this, options_,
        InputSection::Calls{[this] { chooseFiles(); }, [this] { rebuildInput(); }});
    preview_ = std::make_unique<PreviewSection>(*state_, this);
    header_ = buildPageHeader(tool_, this);
    buildSettings();
    buildInput();
    output_ = std::make_unique<OutputCard>(
        *state_, this, options_, schedule_,
        OutputCard::Buttons{[this] { return actions_->makeRunButton(); },
                            [this](QWidget* row) { actions_->addCopyButtons(row); }});
    buildOutput();
    if (tool_.inputKind().isFiles()) actionBar_ = actions_->buildActionBar();
    installShortcuts();
    relayout(true);

    connect(&model_, &ToolboxModel::modesChanged, this, [this] { modeMaybeChanged(); });
    connect(&model_, &ToolboxModel::inputChanged, this, [this] { inputChanged(); });
    connect(&model_, &ToolboxModel::paramValuesChanged, this,
            [this] { paramValuesMaybeChanged(); });
    connect(&model_, &ToolboxModel::filesChanged, this, [this] { filesChanged(); });
    connect(&state_->runner(), &ToolRunner::stateChanged, this, [this] {
        output_->captureHistory();
        if (resettingRuns_) return;
        buildOutput();
        refreshActionBar();
    });
    connect(&state_->batch(), &BatchRunner::changed, this, [this] {
        if (!resettingRuns_) batchChanged();
    });
    connect(&state_->preview(), &PreviewRunner::stateChanged, this,
            [this] { preview_->rebuild(); });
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
    state_->runner().disconnect(this);
    state_->batch().disconnect(this);
    state_->preview().disconnect(this);
}

// ---- the sections

void ToolPage::buildSettings() {
    SectionCard* card = buildSettingsCard(*state_, this, controls_);
    if (settingsCard_) discard(settingsCard_);
    settingsCard_ = card;
}

void ToolPage::buildInput() {
    input_->build();
}

void ToolPage::rebuildInput() {
    buildInput();
    relayout(true);
}

design::TextEditor* ToolPage::inputEditor() const {
    return input_->editor();
}

std::optional<QString> ToolPage::previewSubtitle() const {
    return preview_->subtitle();
}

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

// ---- run control

void ToolPage::autoRun(bool debounce) {
    // A mode that destroys data (a history wiped) never runs because it was picked or edited.
    if (!runsLiveNow() || modeNeedsModel()) return;
    if (tool_.inputKind().kind == InputKind::Kind::text && model_.input().isEmpty() &&
        !ToolExamples::sample(tool_, modeID())) {
        state_->runner().reset();
        return;
    }
    // The input is read when the run starts, after the last keystroke of a burst.
    std::weak_ptr<bool> alive = alive_;
    auto source = [this, alive] {
        auto a = alive.lock();
        return a && *a ? input() : RunInput::none();
    };
    state_->runner().run(tool_, ToolRunner::InputSource(source), modeID(), params(), debounce,
                         state_->visualChooser());
}

void ToolPage::runNow() {
    if (modeNeedsModel()) return;
    if (runsWithoutFiles()) {
        state_->runner().run(tool_, RunInput::none(), modeID(), params(), false,
                             state_->visualChooser());
        return;
    }
    if (tool_.inputKind().isFiles() && acceptedFiles().empty()) {
        chooseFiles();
        return;
    }
    if (runsBatches()) {
        state_->batch().run(tool_, acceptedFiles(), modeID(), params());
        return;
    }
    state_->runner().run(tool_, input(), modeID(), params(), false, state_->visualChooser());
}

void ToolPage::refreshPreview() {
    if (!tool_.previewsResult()) return;
    const auto& accepted = acceptedFiles();
    state_->preview().update(
        tool_, accepted.empty() ? std::nullopt : std::optional<Path>(accepted.front()), modeID(),
        params());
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
    input_->refresh();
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

// ---- files

const std::vector<Path>& ToolPage::skipped() const {
    return state_->files().skipped();
}

bool ToolPage::addingFiles() const {
    return state_->files().adding();
}

void ToolPage::chooseFiles() {
    const InputKind kind = tool_.inputKind();
    if (!kind.isFiles()) return;
    auto picked = options_.chooseFiles(kind, kind.multiple);
    if (picked.empty()) return;
    add(std::move(picked), kind.multiple);
}

void ToolPage::add(std::vector<Path> offered, bool multiple) {
    state_->files().offer(std::move(offered), multiple, [this](bool changed) {
        // A changed list rebuilds the zone and lays the page out once, through the model.
        if (changed) return;
        resetRuns();
        rebuildInput();
    });
}

void ToolPage::resetRuns() {
    resettingRuns_ = true;
    state_->runner().reset();
    state_->batch().reset();
    resettingRuns_ = false;
    input_->statusesChanged();
    refreshActionBar();
}

// ---- drops of files on a file tool's page: local files only, in drop order

void ToolPage::dragEnterEvent(QDragEnterEvent* event) {
    if (tool_.inputKind().isFiles() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        input_->setDropTargeted(true);
    }
}

void ToolPage::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    input_->setDropTargeted(false);
}

void ToolPage::dropEvent(QDropEvent* event) {
    std::vector<Path> files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    }
    event->acceptProposedAction();
    input_->setDropTargeted(false);
    add(std::move(files), tool_.inputKind().multiple);
}

// ---- batches

void ToolPage::batchChanged() {
    input_->statusesChanged();
    buildOutput();
    refreshActionBar();
}

// ---- layout

void ToolPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout(false);
}

void ToolPage::relayout(bool force) {
    const PageArrangement a = PageArrangement::forWidth(*state_, width());
    if (!force && arrangement_ && *arrangement_ == a) return;
    arrangement_ = a;
    state_->setSplit(a.split);
    // The file rows put their badges under the names in the narrow column, and the empty target
    // fills it: the zone is drawn for the arrangement it lands in.
    if (!input_->rowsDrawnFor(a.split)) buildInput();
    const bool wantPreview = tool_.previewsResult() && !acceptedFiles().empty();
    preview_->setWanted(wantPreview);

    // Sections move into the new arrangement; the old containers go.
    const PageSections sections{header_,          settingsCard_,   input_->card(),
                                preview_->card(), output_->card(), actionBar_};
    QWidget* old = body_;
    for (QWidget* w :
         {sections.header, static_cast<QWidget*>(sections.settings),
          static_cast<QWidget*>(sections.input), static_cast<QWidget*>(sections.preview),
          static_cast<QWidget*>(sections.output), sections.actionBar}) {
        if (w) w->setParent(this);
    }
    if (old) {
        root_->removeWidget(old);
        discard(old);
    }
    body_ = arrangePage(*state_, sections, a, this);
    root_->addWidget(body_);
    body_->show();
    // Cards shown in a fixed-height column fill it in the side-by-side arrangement.
    buildOutput();
    // The comparison is 460 high side by side, 320 stacked.
    if (preview_->card()) preview_->rebuild();
}

void ToolPage::refreshActionBar() {
    if (!actionBar_) return;
    auto* old = actionBar_;
    actionBar_ = actions_->buildActionBar();
    if (old->parentWidget() && old->parentWidget()->layout()) {
        delete old->parentWidget()->layout()->replaceWidget(old, actionBar_);
    }
    // Taken into the column, the new bar is hidden like any widget given a new parent.
    actionBar_->setVisible(split());
    discard(old);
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
