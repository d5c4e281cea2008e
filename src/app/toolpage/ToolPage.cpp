#include "app/toolpage/ToolPage.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>
#include <utility>

#include "app/OnMain.hpp"
#include "app/design/Controls.hpp"
#include "app/design/Typeface.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/FileSections.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/LaunchRun.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ParamControls.hpp"
#include "core/examples/ToolExamples.hpp"
#include "core/tool/ModesWithoutInput.hpp"
#include "core/tool/OutputNaming.hpp"
#include "core/util/DestructiveModes.hpp"
#include "platform/filetypes/MimeDatabase.hpp"

namespace quorvant::app {

using design::Face;
using design::Token;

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

// A column's scroll area and the column in it would each fill their whole area with the
// window's colour, under and over the page's own: the page shows through them instead.
void showThrough(QScrollArea* scroll) {
    scroll->viewport()->setAutoFillBackground(false);
    scroll->widget()->setAutoFillBackground(false);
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
        std::call_once(mimeRead,
                       [] { std::thread([] { filetypes::MimeDatabase::shared(); }).detach(); });
        acceptedRows_ = new FileListModel(this);
        acceptedRows_->status = [this](const Path& f) { return batch_->status(f); };
        unsupportedRows_ = new FileListModel(this);
        unsupportedRows_->setNote(QStringLiteral("Not supported here"));
    }
    header_ = buildHeader();
    buildSettings();
    buildInput();
    outputCard_ = new SectionCard(QStringLiteral("Output"), false, this);
    outputCard_->setObjectName(QStringLiteral("outputCard"));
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
        captureHistory();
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
           ToolExamples::sample(tool_.id(), modeID()).has_value();
}

Params ToolPage::params() const {
    Params out = model_.params(tool_);
    const bool textEmpty =
        tool_.inputKind().kind == InputKind::Kind::text && model_.input().isEmpty();
    if (showingExample() || (tool_.id() == "regex" && textEmpty)) {
        for (const auto& [key, value] : ToolExamples::sampleParams(tool_.id(), modeID())) {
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

ToolPage::Known& ToolPage::known(const Path& file) const {
    auto [at, added] = known_.try_emplace(file.native());
    if (added) at->second.disk = OnDisk::of(file);
    return at->second;
}

bool ToolPage::acceptsFile(const Path& file) const {
    Known& k = known(file);
    if (!k.accepted) {
        if (k.disk.folder) {
            k.accepted = tool_.accepts(file);
        } else {
            auto [at, added] = byExtension_.try_emplace(file.extension().native(), false);
            if (added) at->second = tool_.accepts(file);
            k.accepted = at->second;
        }
    }
    return *k.accepted;
}

void ToolPage::splitFiles() const {
    if (splitFrom_ == model_.filesVersion()) return;
    const std::uint64_t list = model_.filesVersion();
    const auto& files = model_.files();
    accepted_.clear();
    listedUnsupported_.clear();
    acceptedBytes_ = 0;
    std::size_t listedKnown = 0;
    for (const auto& f : files) {
        Known& k = known(f);
        if (k.seen != list) {
            k.seen = list;
            ++listedKnown;
        }
        if (acceptsFile(f)) {
            accepted_.push_back(f);
            acceptedBytes_ += k.disk.size;
        } else {
            listedUnsupported_.push_back(f);
        }
    }
    // What is kept is what is known of the files listed now.
    if (known_.size() > listedKnown)
        std::erase_if(known_, [list](const auto& entry) { return entry.second.seen != list; });
    summary_.reset();
    splitFrom_ = list;
}

const std::vector<Path>& ToolPage::acceptedFiles() const {
    splitFiles();
    return accepted_;
}

QString ToolPage::acceptedSummary() const {
    splitFiles();
    if (!summary_) summary_ = FileSummary::text(accepted_, acceptedBytes_);
    return *summary_;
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
    auto sample = ToolExamples::sample(tool_.id(), modeID());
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

std::vector<Path> ToolPage::unsupportedFiles() const {
    splitFiles();
    std::vector<Path> out = skipped_;
    out.insert(out.end(), listedUnsupported_.begin(), listedUnsupported_.end());
    return out;
}

bool ToolPage::runsLiveNow() const {
    return tool_.runsLive() && !isDestructiveMode(tool_, modeID());
}

bool ToolPage::runsWithoutFiles() const {
    return tool_.inputKind().isFiles() && acceptedFiles().empty() &&
           modeTakesNoInput(tool_, modeID());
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
        !ToolExamples::sample(tool_.id(), modeID())) {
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
    if (!PreviewRunner::tools().count(tool_.id())) return;
    const auto& accepted = acceptedFiles();
    preview_->update(tool_, accepted.empty() ? std::nullopt : std::optional<Path>(accepted.front()),
                     modeID(), params());
}

void ToolPage::chooseFiles() {
    const InputKind kind = tool_.inputKind();
    if (!kind.isFiles()) return;
    auto picked = options_.chooseFiles(kind, kind.multiple);
    if (picked.empty()) return;
    add(std::move(picked), kind.multiple);
}

void ToolPage::add(std::vector<Path> offered, bool multiple) {
    if (multiple && !offered_.empty()) {
        offered_.insert(offered_.end(), std::make_move_iterator(offered.begin()),
                        std::make_move_iterator(offered.end()));
    } else {
        offered_ = std::move(offered);
    }
    const std::uint64_t offer = ++offers_;
    std::vector<std::string> unknown;
    for (const auto& f : offered_) {
        if (!known_.count(f.native())) unknown.push_back(f.native());
    }
    if (unknown.empty()) {
        take(std::exchange(offered_, {}), multiple);
        return;
    }
    // A look at the disk per file: a thousand of them, or a slow disk, would hold the window.
    std::weak_ptr<bool> alive = alive_;
    std::thread([this, alive, offer, multiple, unknown = std::move(unknown)]() mutable {
        std::vector<std::pair<std::string, OnDisk>> facts;
        facts.reserve(unknown.size());
        for (auto& f : unknown) {
            const OnDisk disk = OnDisk::of(Path(f));
            facts.emplace_back(std::move(f), disk);
        }
        onMain([this, alive, offer, multiple, facts = std::move(facts)]() mutable {
            if (auto a = alive.lock(); !a || !*a || offer != offers_) return;
            for (auto& [file, disk] : facts) {
                Known& k = known_[std::move(file)];
                k.disk = disk;
                k.accepted.reset();
            }
            take(std::exchange(offered_, {}), multiple);
        });
    }).detach();
}

void ToolPage::take(std::vector<Path> offered, bool multiple) {
    // Sets of the paths' texts: a drop of a thousand files must not compare each with each.
    std::unordered_set<std::string> skipped;
    for (const auto& f : skipped_) skipped.insert(f.native());
    const std::size_t skippedBefore = skipped_.size();
    std::vector<Path> accepted;
    accepted.reserve(offered.size());
    for (auto& f : offered) {
        if (acceptsFile(f)) {
            accepted.push_back(std::move(f));
        } else if (skipped.insert(f.native()).second) {
            skipped_.push_back(std::move(f));
        }
    }
    if (skipped_.size() != skippedBefore) {
        std::stable_sort(skipped_.begin(), skipped_.end(), [](const Path& a, const Path& b) {
            return a.filename().native() < b.filename().native();
        });
    }
    const std::vector<Path>& listed = model_.files();
    std::vector<Path> files;
    bool changed = false;
    if (multiple) {
        files.reserve(listed.size() + accepted.size());
        files.insert(files.end(), listed.begin(), listed.end());
        // Views of the texts in `files`, which never moves its paths while it has room.
        std::unordered_set<std::string_view> seen;
        seen.reserve(files.capacity());
        for (const auto& f : files) seen.insert(f.native());
        for (auto& f : accepted) {
            if (seen.count(f.native())) continue;
            files.push_back(std::move(f));
            seen.insert(files.back().native());
            changed = true;
        }
    } else if (!accepted.empty()) {
        changed = listed.size() != 1 || listed.front() != accepted.front();
        files.push_back(std::move(accepted.front()));
    }
    if (changed) {
        // The model's change rebuilds the zone and lays the page out once.
        model_.setFiles(std::move(files));
        return;
    }
    resetRuns();
    buildInput();
    relayout(true);
}

void ToolPage::resetRuns() {
    resettingRuns_ = true;
    runner_->reset();
    batch_->reset();
    resettingRuns_ = false;
    if (acceptedRows_) acceptedRows_->statusesChanged();
    refreshActionBar();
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
    } else if (outputCard_) {
        outputCard_->setSubtitle(outputSubtitle());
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

// ---- layout

bool ToolPage::splitFor(int width, bool hasControls, bool textWithoutPanes) {
    return width >= 1000 && (hasControls || textWithoutPanes);
}

ToolPage::Arrangement ToolPage::arrangementFor(int width) const {
    const bool textNoPanes = tool_.inputKind().kind == InputKind::Kind::text && panes().empty();
    Arrangement a;
    a.split = splitFor(width, hasControls(), textNoPanes);
    if (a.split) {
        const int padding = width < 1100 ? 24 : 32;
        const int inner = std::min(width, 1600) - 2 * padding;
        const int right = hasControls() ? inner - 376 : inner;
        a.wide = textNoPanes && right >= 700;
        a.row = right >= 320 + 16 + 360;
    } else {
        const int m = Page::margin(width);
        const int inner = std::min(960, width - 2 * m);
        a.row = inner >= 400 + 16 + 400;
    }
    return a;
}

void ToolPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout(false);
}

void ToolPage::relayout(bool force) {
    const Arrangement a = arrangementFor(width());
    if (!force && arrangement_ && *arrangement_ == a) return;
    arrangement_ = a;
    split_ = a.split;
    // The file rows put their badges under the names in the narrow column, and the empty target
    // fills it: the zone is drawn for the arrangement it lands in.
    if (acceptedRows_ && acceptedRows_->compact != split_) buildInput();
    const bool text = tool_.inputKind().kind == InputKind::Kind::text;
    const bool textNoPanes = text && panes().empty();
    const bool showSettings = tool_.modes().size() > 1 || !optionParams().empty();
    const bool filesTool = tool_.inputKind().isFiles();
    const bool wantPreview =
        PreviewRunner::tools().count(tool_.id()) > 0 && !acceptedFiles().empty();
    if (wantPreview && !previewCard_) {
        previewCard_ = new SectionCard(QStringLiteral("Live preview"), true, this);
        previewCard_->setObjectName(QStringLiteral("previewCard"));
    } else if (!wantPreview && previewCard_) {
        discard(previewCard_);
        previewCard_ = nullptr;
    }

    // Sections move into the new arrangement; the old containers go.
    QWidget* old = body_;
    for (QWidget* w :
         {header_, static_cast<QWidget*>(settingsCard_), static_cast<QWidget*>(inputCard_),
          static_cast<QWidget*>(previewCard_), static_cast<QWidget*>(outputCard_), actionBar_}) {
        if (w) w->setParent(this);
    }
    if (old) {
        root_->removeWidget(old);
        discard(old);
    }
    if (settingsCard_) settingsCard_->setVisible(showSettings);
    if (inputCard_) inputCard_->setVisible(inputCard_->property("wanted").toBool());
    if (actionBar_) actionBar_->setVisible(a.split);

    auto pair = [](QWidget* first, QWidget* second, bool row, int spacing, int stretch) {
        auto* box = new QWidget;
        QBoxLayout* l = row ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                            : static_cast<QBoxLayout*>(new QVBoxLayout(box));
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(spacing);
        if (first) l->addWidget(first, stretch);
        l->addWidget(second, stretch);
        if (row) l->setAlignment(Qt::AlignTop);
        return box;
    };

    if (!a.split) {
        auto* page = new Page(this);
        page->addWidget(header_);
        if (showSettings) page->addWidget(settingsCard_);
        if (textNoPanes) {
            page->addWidget(pair(inputCard_, outputCard_, a.row, a.row ? 16 : 24, 1));
        } else {
            if (inputCard_ && inputCard_->property("wanted").toBool()) page->addWidget(inputCard_);
            if (previewCard_) page->addWidget(previewCard_);
            page->addWidget(outputCard_);
        }
        page->column()->addStretch(1);
        body_ = page;
    } else {
        auto* outer = new QWidget(this);
        auto* column = new QVBoxLayout(outer);
        const int padding = width() < 1100 ? 24 : 32;
        column->setContentsMargins(padding, 8, padding, 16);
        column->setSpacing(16);
        column->addWidget(header_);
        auto* columns = new QHBoxLayout;
        columns->setSpacing(16);
        if (hasControls()) {
            auto* left = new QWidget(outer);
            left->setFixedWidth(360);
            auto* leftColumn = new QVBoxLayout(left);
            leftColumn->setContentsMargins(0, 0, 0, 0);
            leftColumn->setSpacing(12);
            auto* scroll = new QScrollArea(left);
            scroll->setFrameShape(QFrame::NoFrame);
            cacheScrollTrack(scroll->verticalScrollBar());
            scroll->setWidgetResizable(true);
            auto* inner = new QWidget;
            auto* innerColumn = new QVBoxLayout(inner);
            innerColumn->setContentsMargins(1, 1, 1, 1);
            innerColumn->setSpacing(16);
            if (showSettings) innerColumn->addWidget(settingsCard_, 1);
            if (filesTool && !model_.files().empty()) innerColumn->addWidget(inputCard_);
            innerColumn->addStretch(showSettings ? 0 : 1);
            scroll->setWidget(inner);
            showThrough(scroll);
            leftColumn->addWidget(scroll, 1);
            if (actionBar_) leftColumn->addWidget(actionBar_);
            columns->addWidget(left);
        }
        QWidget* right;
        if (a.wide) {
            right = pair(inputCard_, outputCard_, true, 16, 1);
        } else {
            auto* scroll = new QScrollArea(outer);
            scroll->setFrameShape(QFrame::NoFrame);
            cacheScrollTrack(scroll->verticalScrollBar());
            scroll->setWidgetResizable(true);
            auto* inner = new QWidget;
            auto* innerColumn = new QVBoxLayout(inner);
            innerColumn->setContentsMargins(1, 1, 1, 1);
            innerColumn->setSpacing(16);
            if (filesTool) {
                if (model_.files().empty()) innerColumn->addWidget(inputCard_);
                if (previewCard_) innerColumn->addWidget(previewCard_);
                innerColumn->addWidget(outputCard_);
            } else if (textNoPanes) {
                innerColumn->addWidget(pair(inputCard_, outputCard_, a.row, 16, 1));
            } else {
                if (inputCard_->property("wanted").toBool()) innerColumn->addWidget(inputCard_);
                innerColumn->addWidget(outputCard_);
            }
            innerColumn->addStretch(1);
            scroll->setWidget(inner);
            showThrough(scroll);
            right = scroll;
        }
        columns->addWidget(right, 1);
        column->addLayout(columns, 1);
        auto* centring = new QWidget(this);
        auto* h = new QHBoxLayout(centring);
        h->setContentsMargins(0, 0, 0, 0);
        h->addStretch(0);
        outer->setMaximumWidth(1600);
        h->addWidget(outer, 1);
        body_ = centring;
    }
    root_->addWidget(body_);
    body_->show();
    // Cards shown in a fixed-height column fill it in the side-by-side arrangement.
    buildOutput();
    // The comparison is 460 high side by side, 320 stacked.
    if (previewCard_) buildPreview();
}

QWidget* ToolPage::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(16);
    row->addWidget(
        new IconTile(QString::fromUtf8(categorySymbol(tool_.category()).data(),
                                       static_cast<int>(categorySymbol(tool_.category()).size())),
                     44, header),
        0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = makeText(QString::fromStdString(tool_.title()), int(Face::semiBold), 24,
                           Token::gray1000, header);
    QFont f = title->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    title->setFont(f);
    title->setObjectName(QStringLiteral("pageTitle"));
    titles->addWidget(title);
    titles->addWidget(makeText(QString::fromStdString(tool_.summary()), int(Face::regular), 13,
                               Token::gray900, header, true));
    row->addLayout(titles, 1);
    return header;
}

void ToolPage::refreshActionBar() {
    if (!actionBar_) return;
    auto* old = actionBar_;
    actionBar_ = buildActionBar();
    if (old->parentWidget() && old->parentWidget()->layout()) {
        delete old->parentWidget()->layout()->replaceWidget(old, actionBar_);
    }
    // Taken into the column, the new bar is hidden like any widget given a new parent.
    actionBar_->setVisible(split_);
    discard(old);
}

QWidget* ToolPage::buildActionBar() {
    class Bar : public QWidget {
      public:
        using QWidget::QWidget;

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            drawBox(p, QRectF(rect()).adjusted(0, 0, 0, -2), 12, tokenColor(Token::surface, this),
                    std::make_pair(1.0, tokenColor(Token::border, this)));
        }
    };
    auto* bar = new Bar(this);
    bar->setObjectName(QStringLiteral("actionBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 12, 14);
    row->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(
        makeText(acceptedFiles().empty() ? QStringLiteral("No files") : acceptedSummary(),
                 int(Face::medium), 13, Token::gray1000, bar));
    lines->addWidget(makeText(
        busy() ? QStringLiteral("Processing\u2026") : QStringLiteral("Originals are never changed"),
        int(Face::regular), 11, Token::gray900, bar));
    row->addLayout(lines);
    row->addStretch(1);
    if (QWidget* run = makeRunButton()) row->addWidget(run);
    bar->setVisible(split_);
    return bar;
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

// ---- drops of files on a file tool's page: local files only, in drop order

void ToolPage::dragEnterEvent(QDragEnterEvent* event) {
    if (tool_.inputKind().isFiles() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        setDropTargeted(true);
    }
}

void ToolPage::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    setDropTargeted(false);
}

void ToolPage::dropEvent(QDropEvent* event) {
    std::vector<Path> files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    }
    event->acceptProposedAction();
    setDropTargeted(false);
    add(std::move(files), tool_.inputKind().multiple);
}

void ToolPage::setDropTargeted(bool targeted) {
    dropTargeted_ = targeted;
    // Only the empty target and the add-more row react; a single file's row stays as it is.
    for (DropTarget* t : dropTargets_) t->setTargeted(targeted);
}

}  // namespace quorvant::app
