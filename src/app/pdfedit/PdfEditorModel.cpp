#include "app/pdfedit/PdfEditorModel.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStandardItemModel>
#include <QThread>
#include <QThreadPool>
#include <QUndoStack>
#include <charconv>
#include <cmath>

#include "app/OnMain.hpp"
#include "app/Toast.hpp"
#include "app/pdfedit/DocumentText.hpp"
#include "app/pdfedit/EditDocument.hpp"
#include "app/windows/ModuleWorkers.hpp"
#include "core/store/AtomicFile.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/pdf/PdfFlatten.hpp"
#include "platform/pdf/PdfPages.hpp"

namespace quorvant::app::pdfedit {

namespace {

// A change of pages as one undo step: the document's bytes before and after it, and the page
// shown with each. Deleting and inserting pages give no redo once undone.
class PagesCommand : public QUndoCommand {
  public:
    PagesCommand(PdfEditorModel* model, const QString& name, std::string before, int pageBefore,
                 std::string after, int pageAfter, bool redoable, bool* dropRedo)
        : QUndoCommand(name),
          model_(model),
          before_(std::move(before)),
          after_(std::move(after)),
          pageBefore_(pageBefore),
          pageAfter_(pageAfter),
          redoable_(redoable),
          dropRedo_(dropRedo) {}
    void undo() override {
        model_->restore(before_, pageBefore_);
        if (!redoable_) {
            setObsolete(true);
            *dropRedo_ = true;
        }
    }
    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        model_->restore(after_, pageAfter_);
    }

  private:
    PdfEditorModel* model_;
    std::string before_, after_;
    int pageBefore_, pageAfter_;
    bool redoable_;
    bool* dropRedo_;
    bool first_ = true;
};

// A page's row in the thumbnail column, its picture still to come. The row is as large as its
// cell from the start: the list centres a smaller row in its cell and keeps it there, so a row
// laid out before its picture arrived would show the picture far down the cell.
QStandardItem* thumbRow(int page) {
    auto* item = new QStandardItem(QString::number(page + 1));
    item->setEditable(false);
    item->setTextAlignment(Qt::AlignCenter);
    item->setSizeHint(thumbCell);
    return item;
}

// Takes the steps above the current one off the stack.
class NothingCommand : public QUndoCommand {
  public:
    void undo() override { setObsolete(true); }
    void redo() override {}
};

}  // namespace

PdfEditorModel::PdfEditorModel(QString url, std::shared_ptr<EditDocument> doc, PageSurface& surface,
                               EditorPrompts prompts)
    : url_(std::move(url)),
      doc_(std::move(doc)),
      pages_(doc_->pageSizes()),
      prompts_(std::move(prompts)),
      undo_(std::make_unique<QUndoStack>()),
      view_(&surface),
      thumbItems_(std::make_unique<QStandardItemModel>()),
      thumbSelection_(std::make_unique<QItemSelectionModel>(thumbItems_.get())),
      color_(systemYellow()),
      searchPool_(std::make_unique<QThreadPool>()) {
    searchPool_->setMaxThreadCount(1);
    if (!prompts_.toast) prompts_.toast = [](const QString& message) { Toast::show(message); };
    view_->setUndoStack(undo_.get());
    QPointer<PdfEditorModel> self(this);
    view_->onChange = [self] {
        if (!self) return;
        self->setDirty(true);
        self->refresh();
    };
    view_->onToolKey = [self](PDFEditTool t) {
        if (!self) return;
        if (t == PDFEditTool::sign && self->tool_ == PDFEditTool::sign &&
            self->view_->signature().isNull()) {
            self->drawSignature();
        } else {
            self->setTool(t);
        }
    };
    view_->onCommand = [self](const QString& k) { return self ? self->command(k) : false; };

    for (int i = 0; i < pagesNow(); ++i) thumbItems_->appendRow(thumbRow(i));
    renderThumbs(0, pagesNow());
    // A drag changes a page many times a second: one thumbnail render at a time per page, and
    // one more after it when the page changed meanwhile.
    view_->onPageEdited = [self](int page) {
        if (!self) return;
        if (self->thumbsQueued_.contains(page)) {
            self->thumbsAgain_.insert(page);
            return;
        }
        self->thumbsQueued_.insert(page);
        self->renderThumbs(page, page + 1);
    };
    view_->onPageChanged = [self] {
        if (self) self->refresh();
    };
    view_->onScaleChanged = [self] {
        if (self) self->refresh();
    };
    connect(undo_.get(), &QUndoStack::indexChanged, this, [this] {
        if (dropRedo_) dropRedo();
        refresh();
    });
    refresh();
}

PdfEditorModel::~PdfEditorModel() {
    // The surface outlives the model; nothing it or the undo stack says on the way reaches the
    // half-gone model.
    disconnect(undo_.get(), nullptr, this, nullptr);
    searchGeneration_->fetch_add(1);
    thumbsEpoch_->fetch_add(1);
    searchPool_->clear();
    searchPool_->waitForDone();
    view_->onChange = [] {};
    view_->onToolKey = [](PDFEditTool) {};
    view_->onCommand = [](const QString&) { return false; };
    view_->onPageEdited = [](int) {};
    view_->onPageChanged = [] {};
    view_->onScaleChanged = [] {};
    view_->setUndoStack(nullptr);
    undo_.reset();
}

namespace {

// The thumbnails' threads: the editor's own, so that the module can tell when none of its work
// is left, with what it handed to the GUI thread (its window process may end then), without
// waiting for work of others. As many at once as the machine has cores.
windowkit::ModuleWorkers& thumbWorkers() {
    static windowkit::ModuleWorkers workers(
        static_cast<std::size_t>(std::max(1, QThread::idealThreadCount())));
    return workers;
}

}  // namespace

bool PdfEditorModel::thumbnailsAtWork() {
    return thumbWorkers().running() > 0;
}

// Pages [from, to) drawn small on the thumbnails' pool, each set as its row's icon when done.
void PdfEditorModel::renderThumbs(int from, int to) {
    QPointer<QStandardItemModel> items(thumbItems_.get());
    QPointer<PdfEditorModel> self(this);
    auto doc = doc_;
    auto sizes = pages_;
    auto epochs = thumbsEpoch_;
    const int epoch = epochs->load();
    thumbWorkers().run([self, items, doc, sizes, from, to, epochs, epoch] {
        for (int i = from; i < to; ++i) {
            if (epochs->load() != epoch) return;
            // Poppler draws and reads text slowly side by side: a search waits for its text, a
            // thumbnail can wait for the search.
            if (const auto text = doc->text())
                text->waitWhileReading([&] { return epochs->load() != epoch; });
            if (i >= static_cast<int>(sizes->size())) return;
            const QSizeF size = (*sizes)[static_cast<std::size_t>(i)];
            if (size.isEmpty()) continue;
            const double scale = std::min(96.0 / size.width(), 128.0 / size.height());
            QImage image = doc->render(i, scale);
            onMain([self, items, i, epoch, image = std::move(image)] {
                // A picture of a page from before the pages changed is dropped.
                if (!self || self->thumbsEpoch_->load() != epoch) return;
                if (items && i < items->rowCount())
                    items->item(i)->setIcon(QIcon(QPixmap::fromImage(image)));
                self->thumbsQueued_.remove(i);
                if (self->thumbsAgain_.remove(i)) {
                    self->thumbsQueued_.insert(i);
                    self->renderThumbs(i, i + 1);
                }
            });
        }
    });
}

void PdfEditorModel::setTool(PDFEditTool tool) {
    tool_ = tool;
    view_->setTool(tool);
    if (tool == PDFEditTool::sign && view_->signature().isNull()) drawSignature();
    emit changed();
}

void PdfEditorModel::setColor(const QColor& color) {
    color_ = color;
    view_->setColor(color);
    emit changed();
}

void PdfEditorModel::setDirty(bool dirty) {
    dirty_ = dirty;
    view_->setDocumentModified(dirty);
    emit changed();
}

void PdfEditorModel::setShowThumbs(bool show) {
    showThumbs_ = show;
    emit changed();
}

void PdfEditorModel::setSearchOpen(bool open) {
    searchOpen_ = open;
    emit changed();
    if (open) emit findRequested();
}

void PdfEditorModel::refresh() {
    pageCount_ = pagesNow();
    pageIndex_ = pageCount_ > 0 ? view_->currentPage() + 1 : 1;
    zoom_ = static_cast<int>(std::lround(view_->scaleFactor() * 100));
    canUndo_ = undo_->canUndo();
    canRedo_ = undo_->canRedo();
    emit changed();
}

bool PdfEditorModel::command(const QString& key) {
    if (key == QLatin1String("=") || key == QLatin1String("+")) {
        view_->setAutoScales(false);
        view_->setScaleFactor(std::min(view_->scaleFactor() * 1.25, PageSurface::maxScaleFactor));
    } else if (key == QLatin1String("-")) {
        view_->setAutoScales(false);
        view_->setScaleFactor(std::max(view_->scaleFactor() / 1.25, PageSurface::minScaleFactor));
    } else if (key == QLatin1String("0")) {
        view_->setAutoScales(true);
    } else if (key == QLatin1String("1")) {
        view_->setAutoScales(false);
        view_->setScaleFactor(1);
    } else if (key == QLatin1String("f")) {
        setSearchOpen(true);
    } else if (key == QLatin1String("s")) {
        save();
    } else if (key == QLatin1String("g")) {
        nextMatch(1);
    } else {
        return false;
    }
    refresh();
    return true;
}

void PdfEditorModel::rebuildThumbs() {
    thumbsEpoch_->fetch_add(1);
    thumbsQueued_.clear();
    thumbsAgain_.clear();
    thumbSelection_->clearSelection();
    // The rows stay with their old pictures until the new ones are drawn, so the column does not
    // blink empty; only the count changes.
    const int count = pagesNow();
    if (thumbItems_->rowCount() > count)
        thumbItems_->removeRows(count, thumbItems_->rowCount() - count);
    for (int i = thumbItems_->rowCount(); i < count; ++i) thumbItems_->appendRow(thumbRow(i));
    renderThumbs(0, count);
}

// ---------------------------------------------------------------------------------------------
// Find

void PdfEditorModel::setSearchText(const QString& text) {
    searchText_ = text;
    emit changed();
}

void PdfEditorModel::search() {
    const int generation = searchGeneration_->fetch_add(1) + 1;
    view_->setHighlights({});
    view_->setCurrentMatch(std::nullopt);
    matches_.clear();
    matchIndex_ = 0;
    std::shared_ptr<DocumentText> text = doc_->text();
    searching_ = !searchText_.isEmpty() && text && text->pageCount() > 0;
    emit changed();
    if (!searching_) return;
    QPointer<PdfEditorModel> self(this);
    auto current = searchGeneration_;
    const std::u16string needle = foldForFind(searchText_);
    searchPool_->start([self, text, current, generation, needle] {
        const auto superseded = [&] { return current->load() != generation; };
        const int pages = text->pageCount();
        // Matches go to the window in batches: the first at once, then a few a second, so a
        // search that finds thousands does not flood the GUI thread.
        std::vector<Match> batch;
        bool delivered = false;
        QElapsedTimer sinceDelivery;
        sinceDelivery.start();
        for (int page = 0; page < pages; ++page) {
            const std::shared_ptr<const PageText> words = text->page(page, superseded);
            if (!words) return;
            for (const QRectF& r : words->find(needle)) batch.push_back({page, r});
            const bool last = page == pages - 1;
            if (!last && (batch.empty() || (delivered && sinceDelivery.elapsed() < 50))) continue;
            delivered = delivered || !batch.empty();
            sinceDelivery.restart();
            onMain([self, current, generation, last, found = std::move(batch)] {
                if (!self || current->load() != generation) return;
                const bool first = self->matches_.empty();
                std::vector<FoundText> shown;
                shown.reserve(found.size());
                for (const Match& m : found) {
                    self->matches_.push_back(m);
                    shown.push_back({m.page, m.rect});
                }
                self->view_->addHighlights(shown);
                if (last) self->searching_ = false;
                if (first && !self->matches_.empty()) self->showMatch();
                emit self->changed();
            });
            batch = {};
        }
    });
}

void PdfEditorModel::showMatch() {
    if (matchIndex_ < 0 || matchIndex_ >= static_cast<int>(matches_.size())) return;
    const Match& m = matches_[static_cast<std::size_t>(matchIndex_)];
    view_->setCurrentMatch(FoundText{m.page, m.rect});
}

void PdfEditorModel::nextMatch(int step) {
    if (matches_.empty()) return;
    const int n = static_cast<int>(matches_.size());
    matchIndex_ = ((matchIndex_ + step) % n + n) % n;
    showMatch();
    refresh();
}

void PdfEditorModel::closeSearch() {
    searchGeneration_->fetch_add(1);
    searching_ = false;
    searchOpen_ = false;
    searchText_.clear();
    matches_.clear();
    view_->setHighlights({});
    view_->setCurrentMatch(std::nullopt);
    view_->clearTextSelection();
    view_->takeFocus();
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Pages

std::vector<int> PdfEditorModel::targetPages() const {
    std::vector<int> pages;
    for (const QModelIndex& index : thumbSelection_->selectedIndexes())
        pages.push_back(index.row());
    if (pages.size() < 2) {
        if (pagesNow() == 0) return {};
        return {view_->currentPage()};
    }
    std::stable_sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

bool PdfEditorModel::restore(const std::string& bytes, int page) {
    if (!doc_->reload(bytes)) {
        prompts_.toast(QStringLiteral("Couldn\u2019t change the pages."));
        return false;
    }
    pages_ = doc_->pageSizes();
    view_->documentReplaced();
    rebuildThumbs();
    goToPage(page + 1);
    setDirty(true);
    // Matches name pages by number: a search still open is run again on the new pages.
    if (searchOpen_ && !searchText_.isEmpty()) search();
    refresh();
    return true;
}

void PdfEditorModel::changePages(
    const QString& name, const std::function<std::optional<std::string>(const std::string&)>& edit,
    int page, bool redoable) {
    view_->commitEdits();
    const int shown = view_->currentPage();
    const std::optional<std::string> before = doc_->snapshot();
    std::optional<std::string> after = before ? edit(*before) : std::nullopt;
    if (!after) {
        prompts_.toast(QStringLiteral("Couldn\u2019t change the pages."));
        return;
    }
    if (!restore(*after, page)) return;
    undo_->push(new PagesCommand(this, name, *before, shown, std::move(*after), page, redoable,
                                 &dropRedo_));
    refresh();
}

void PdfEditorModel::dropRedo() {
    dropRedo_ = false;
    if (!undo_->canRedo()) return;
    // Steps above an undone change of pages name pages as they were after it: a push takes
    // them off the stack, and the pushed step goes again on its own undo.
    undo_->push(new NothingCommand);
    undo_->undo();
}

void PdfEditorModel::rotate(const std::vector<int>& pages, int degrees) {
    if (pages.empty()) return;
    const std::string password = doc_->password().toStdString();
    changePages(
        QStringLiteral("Rotate"),
        [&](const std::string& bytes) { return pdf::rotatePages(bytes, password, pages, degrees); },
        view_->currentPage(), true);
}

void PdfEditorModel::deletePages() {
    const std::vector<int> pages = targetPages();
    const int count = pagesNow();
    // The last page is never deleted.
    if (pages.empty() || static_cast<int>(pages.size()) >= count) return;
    const std::string password = doc_->password().toStdString();
    const int remaining = count - static_cast<int>(pages.size());
    const int shown = std::min(view_->currentPage(), remaining - 1);
    changePages(
        pages.size() == 1 ? QStringLiteral("Delete Page") : QStringLiteral("Delete Pages"),
        [&](const std::string& bytes) { return pdf::removePages(bytes, password, pages); }, shown,
        false);
}

void PdfEditorModel::move(int delta) {
    if (pagesNow() == 0) return;
    const int i = view_->currentPage();
    const int j = i + delta;
    if (j < 0 || j >= pagesNow()) return;
    const std::string password = doc_->password().toStdString();
    changePages(
        QStringLiteral("Move Page"),
        [&](const std::string& bytes) { return pdf::swapPages(bytes, password, i, j); }, j, true);
}

void PdfEditorModel::insertBlank() {
    if (pagesNow() == 0) return;
    const int i = view_->currentPage();
    const std::string password = doc_->password().toStdString();
    changePages(
        QStringLiteral("Insert Page"),
        [&](const std::string& bytes) { return pdf::insertBlankPage(bytes, password, i); }, i + 1,
        false);
}

// ---------------------------------------------------------------------------------------------
// Toolbar

void PdfEditorModel::undo() {
    undo_->undo();
    setDirty(true);
    refresh();
}

void PdfEditorModel::redo() {
    undo_->redo();
    setDirty(true);
    refresh();
}

void PdfEditorModel::zoomIn() {
    command(QStringLiteral("+"));
}

void PdfEditorModel::zoomOut() {
    command(QStringLiteral("-"));
}

void PdfEditorModel::fitWidth() {
    command(QStringLiteral("0"));
}

void PdfEditorModel::actualSize() {
    command(QStringLiteral("1"));
}

void PdfEditorModel::setZoomPercent(int percent) {
    view_->setAutoScales(false);
    view_->setScaleFactor(percent / 100.0);
    refresh();
}

std::optional<std::int64_t> PdfEditorModel::pageNumber(const QString& text) {
    std::string s = text.toStdString();
    // from_chars takes a minus sign but not a plus sign.
    if (!s.empty() && s.front() == '+') {
        s.erase(0, 1);
        if (s.empty() || s.front() == '-') return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

void PdfEditorModel::submitPageField(const QString& text) {
    const std::optional<std::int64_t> n = pageNumber(text);
    if (!n) {
        goToPage(pageIndex_);
        return;
    }
    const std::int64_t count = std::max(1, pagesNow());
    goToPage(static_cast<int>(std::clamp<std::int64_t>(*n, 1, count)));
}

void PdfEditorModel::goToPage(int n) {
    const int count = pagesNow();
    if (count == 0) return;
    view_->goToPage(std::clamp(n, 1, count) - 1);
    refresh();
}

QString PdfEditorModel::suggestedName(const QString& url) {
    const Path path = OutputNaming::url(Path(url.toStdString()), "edited");
    return QString::fromStdString(path.filename().string());
}

bool PdfEditorModel::writeCopy(const QString& file, const std::string& bytes) {
    // The rename swaps the name only: a document being read under the old name keeps its file.
    return files::writeAtomically(
        QFile::encodeName(QFileInfo(file).absoluteFilePath()).toStdString(), bytes, nullptr,
        files::newFileMode());
}

bool PdfEditorModel::save() {
    view_->commitText();
    const QString suggested = QFileInfo(url_).absoluteDir().filePath(suggestedName(url_));
    if (!prompts_.savePath) return false;
    const auto chosen = prompts_.savePath(view_->dialogParent(), suggested);
    if (!chosen || chosen->isEmpty()) return false;
    std::optional<std::string> bytes = doc_->savedWithChanges();
    if (bytes && doc_->holdsImageStamp()) {
        // A signed copy is flattened: every annotation drawn into its page. The drawing goes into
        // the document's own pages, so that its outline, destinations, labels, links and
        // protection stay.
        const std::string password = doc_->password().toStdString();
        const std::optional<std::string> drawing = pdf::flattenPdf(*bytes, password);
        bytes = drawing ? pdf::takePageDrawings(*bytes, password, *drawing) : std::nullopt;
    }
    if (!bytes || !writeCopy(*chosen, *bytes)) {
        prompts_.toast(QStringLiteral("Couldn\u2019t save the PDF."));
        return false;
    }
    setDirty(false);
    prompts_.toast(QStringLiteral("Saved ") + QFileInfo(*chosen).fileName());
    if (prompts_.reveal) prompts_.reveal(*chosen);
    return true;
}

void PdfEditorModel::drawSignature() {
    const std::optional<QImage> image =
        prompts_.signature ? prompts_.signature(view_->dialogParent()) : std::nullopt;
    if (image && !image->isNull()) {
        view_->setSignature(*image);
    } else if (view_->signature().isNull()) {
        setTool(PDFEditTool::select);
    }
    emit changed();
}

}  // namespace quorvant::app::pdfedit
